// The stored waveform against its description in <zave/waveform_truth.h>, and R-wave
// detection on the pipeline's output.

#include "zave/zanthe/ecg_pipeline.h"
#include "zave/zanthe/waveform.h"

#include <zave/waveform_truth.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zave::acquisition;
namespace truth = zave::waveform_truth;

namespace {

// A lead as the table holds it (a channel or the difference of two).
double LeadAt(int lead, int row)
{
    // Channels are searched in table order and the first match wins. A channel with no minus lead
    // holds the lead itself. A channel whose minus lead is this one holds plus minus lead, so the
    // lead is recovered as its plus lead minus the stored value, recursively.
    for (int c = 0; c < truth::kChannels; ++c) {
        if (truth::kChannelPlus[c] == lead && truth::kChannelMinus[c] < 0)
            return kWaveform[row][c];
        if (truth::kChannelMinus[c] == lead)
            return LeadAt(truth::kChannelPlus[c], row) - kWaveform[row][c];
    }
    // Reached only when no channel names the lead. This is a non-fatal failure, and returning 0
    // lets the caller's own checks fail as well.
    ADD_FAILURE() << "lead " << lead << " is not in the table";
    return 0;
}

// Row of the extreme value of a lead within [from, to]: the maximum, or the minimum.
int ExtremeRow(int lead, int from, int to, bool maximum)
{
    int best = from;
    for (int row = from; row <= to; ++row) {
        const double v = LeadAt(lead, row), b = LeadAt(lead, best);
        // The comparison is strict, so ties keep the earliest row. For example, equal maxima at
        // rows 5 and 7 give 5.
        if (maximum ? v > b : v < b)
            best = row;
    }
    return best;
}

// R positions found by slope energy with a refractory period, each placed on the signal's
// maximum near the steep stretch.
std::vector<int> DetectR(const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> energy(n, 0.0);
    double running = 0;
    std::vector<double> slope(n, 0.0);
    // This is the squared central difference. The first and last samples keep slope 0.
    for (int i = 1; i + 1 < n; ++i)
        slope[i] = (x[i + 1] - x[i - 1]) * (x[i + 1] - x[i - 1]);
    for (int i = 0; i < n; ++i) {
        // This is a moving sum over the last 40 slopes. From i = 40 onward, the slope that leaves
        // the window is subtracted: at i = 40, slope[0] leaves.
        running += slope[i] - (i >= 40 ? slope[i - 40] : 0.0);
        energy[i] = running;
    }
    // A sample counts as a beat candidate only when its window energy exceeds 30% of the largest
    // window energy in the whole signal.
    const double threshold = 0.3 * *std::max_element(energy.begin(), energy.end());
    std::vector<int> peaks;
    // Starting far below 0 lets the first crossing pass the 250-sample refractory check.
    int last = -1000;
    for (int i = 0; i < n; ++i) {
        if (energy[i] <= threshold || i - last < 250)
            continue;
        last = i;
        // The R position is the first maximum of x within ±60 samples of the accepted crossing,
        // clamped to the signal's ends.
        const int from = std::max(0, i - 60), to = std::min(n - 1, i + 60);
        peaks.push_back(static_cast<int>(std::max_element(x.begin() + from, x.begin() + to + 1) - x.begin()));
    }
    return peaks;
}

}  // namespace

TEST(Waveform, FixedRowsHoldTheirValuesExactly)
{
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < kWaveformChannels; ++c)
            EXPECT_EQ(kWaveform[truth::kFixedRow[i]][c], truth::kFixedValues[i][c]) << "row " << truth::kFixedRow[i];
    // EXPECT_EQ on doubles needs the stored value to equal the literal exactly, not merely to
    // round to it.
    EXPECT_EQ(kWaveform[298][0], 0.599739);
    EXPECT_EQ(kWaveform[2999][7], -0.017500);
}

TEST(Waveform, EveryBeatHasItsWavesWhereTheTruthPutsThem)
{
    for (int lead = 0; lead < truth::kLeadCount; ++lead) {
        const auto& h = truth::kLeadHeights[lead];
        for (int beat = 0; beat < truth::kBeats; ++beat) {
            SCOPED_TRACE(::testing::Message() << "lead " << lead << " beat " << beat);
            const int r = truth::kRPeakRow[beat];
            EXPECT_EQ(ExtremeRow(lead, r - 12, r + 12, true), r + truth::kRPeak);
            EXPECT_EQ(ExtremeRow(lead, r + 15, r + truth::kJPoint, false), r + truth::kSPeak);
            // The P and T extremes are maxima for leads with a positive wave height and minima
            // otherwise.
            EXPECT_EQ(ExtremeRow(lead, r + truth::kPOnset, r + truth::kPEnd, h.p > 0), r + truth::kPPeak);
            EXPECT_EQ(ExtremeRow(lead, r + truth::kTOnset, r + truth::kTEnd, h.t > 0), r + truth::kTPeak);
            // Q is checked only in leads where the truth gives it a negative height, and within
            // one row.
            if (h.q < 0) {
                EXPECT_NEAR(ExtremeRow(lead, r + truth::kQrsOnset, r - 10, false), r + truth::kQPeak, 1);
            }
            // The R height above the level before the P wave is the nominal one.
            const double level = LeadAt(lead, r + truth::kPOnset - 20);
            EXPECT_NEAR(LeadAt(lead, r) - level, h.r * truth::kBeatScale[beat], 0.015);
        }
    }
}

TEST(Waveform, SegmentsBetweenBeatsLieOnTheBaseline)
{
    for (int c = 0; c < kWaveformChannels; ++c) {
        // This is a straight line from the first fixed row's value at row 0 to the third's at row
        // 2999. Row 1500, for example, lies almost halfway between them.
        const auto baseline = [&](int row) {
            return truth::kFixedValues[0][c] + (truth::kFixedValues[2][c] - truth::kFixedValues[0][c]) * row / 2999.0;
        };
        for (int beat = 0; beat < truth::kBeats; ++beat) {
            const int r = truth::kRPeakRow[beat];
            // This covers from 40 rows after T ends until 20 rows before the P onset of a beat 750
            // rows later, cut at the table's end.
            for (int row = r + truth::kTEnd + 40; row < std::min(truth::kRows, r + 750 + truth::kPOnset - 20); ++row)
                ASSERT_NEAR(kWaveform[row][c], baseline(row), 0.005) << "channel " << c << " row " << row;
        }
    }
}

TEST(Waveform, PeaksReachAboutPointNineTwoMillivolts)
{
    // The starting values lie outside the expected range, so the first sample replaces both.
    double highest = -10, lowest = 10;
    for (const auto& row : kWaveform)
        for (double v : row) {
            highest = std::max(highest, v);
            lowest = std::min(lowest, v);
        }
    EXPECT_GT(highest, 0.90);
    EXPECT_LT(highest, 0.95);
    EXPECT_GT(lowest, -1.0);
}

TEST(Waveform, QrsDetectionFindsEveryBeatInTheFilteredFrames)
{
    EcgPipeline pipeline = CreateEcgPipeline();
    SetHighPass(pipeline, 1);
    SetMainsFilter(pipeline, 1);
    SetArtifactFilter(pipeline, 1);
    const int words[] = {0, 1, 5, 8, 10};  // I, II, aVF, V3, V5
    std::vector<std::vector<double>> leads(std::size(words));
    for (int n = 0; n < 12000; ++n) {
        Frame f;
        ProduceFrame(pipeline, f);
        // The first 3000 frames are dropped while the filters settle, leaving 9000 samples per
        // lead.
        if (n >= 3000)
            for (std::size_t i = 0; i < std::size(words); ++i)
                leads[i].push_back(f.words[words[i]]);
    }
    for (std::size_t i = 0; i < std::size(words); ++i) {
        SCOPED_TRACE(::testing::Message() << "word " << words[i]);
        const auto peaks = DetectR(leads[i]);
        ASSERT_EQ(peaks.size(), 12u);
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            // A sample index plus 3000 is the frame number; taken modulo kRows, it gives the table
            // row. Beats are matched cyclically, beat k against truth beat k % kBeats.
            const int row = (peaks[k] + 3000) % truth::kRows;
            EXPECT_NEAR(row, truth::kRPeakRow[k % truth::kBeats], 10) << "beat " << k;
        }
    }
}
