// The searcher over the acquisition library's own ECG: the points it finds lie on the waves
// where the waveform's description puts them, and every value is the recorded word.
#include "zave/signal/beat_points_searcher.h"
#include "zave/testing/signal/library_recording.h"

#include <gtest/gtest.h>

namespace {

using namespace beat_testing;
using namespace quenvar::beatPoints;
namespace truth = zave::waveform_truth;

constexpr int kFrames = 15000;
constexpr int kSettled = 3000;  // the high-pass settles within the first loop of the waveform

// The words whose leads the description gives: I, II and V1 to V6.
struct DescribedLead {
    int word;
    int lead;
};
constexpr DescribedLead kDescribedLeads[] = {
    {0, truth::kLeadI},   {1, truth::kLeadII},  {6, truth::kLeadV1},  {7, truth::kLeadV2},
    {8, truth::kLeadV3},  {9, truth::kLeadV4},  {10, truth::kLeadV5}, {11, truth::kLeadV6},
};

// Where each point may lie, as offsets from the R peak.
struct Range {
    int from, to;
};
Range Expected(int point)
{
    switch (point) {
    case kPOnset: return {truth::kPOnset - 15, truth::kPPeak - 1};
    case kPPeak: return {truth::kPPeak - 10, truth::kPPeak + 10};
    case kPEnd: return {truth::kPPeak + 1, truth::kPEnd + 15};
    case kIsoelectric: return {truth::kPEnd, truth::kQrsOnset};
    case kQrsOnset: return {truth::kQrsOnset - 5, truth::kROnset};
    case kQ: return {truth::kQPeak - 3, truth::kQPeak + 3};
    case kR: return {truth::kRPeak - 2, truth::kRPeak + 2};
    case kS: return {truth::kSPeak - 5, truth::kSPeak + 5};
    case kJ: return {truth::kSPeak, truth::kTPeak - 50};
    case kTOnset: return {truth::kTOnset - 10, truth::kTPeak - 1};
    case kTPeak: return {truth::kTPeak - 10, truth::kTPeak + 10};
    case kTEnd: return {truth::kTPeak + 1, truth::kTEnd + 15};
    default: return {-1000, 1000};  // the ST points follow the J point by fixed steps
    }
}

class LibraryBeats : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        frames_ = new std::vector<Frame>(LibraryRecording(kFrames));
        const std::vector<int> peaks = LibraryRPeaks(kFrames);
        auto sampler = FakeSampler::Make(*frames_);
        FakeDocument document{zave::com::ComPtr<ISampler>(sampler.Get())};
        CBeatPointsSearcher searcher(document);
        beats_ = new std::vector<std::unique_ptr<CBeatPoints>>;
        for (std::size_t i = 1; i + 1 < peaks.size(); ++i)
            if (peaks[i - 1] >= kSettled)
                beats_->push_back(searcher.Search(peaks[i], peaks[i - 1], peaks[i + 1]));
    }
    static void TearDownTestSuite()
    {
        delete frames_;
        delete beats_;
    }

    static std::vector<Frame>* frames_;
    static std::vector<std::unique_ptr<CBeatPoints>>* beats_;
};
std::vector<Frame>* LibraryBeats::frames_ = nullptr;
std::vector<std::unique_ptr<CBeatPoints>>* LibraryBeats::beats_ = nullptr;

TEST_F(LibraryBeats, PointsLieOnTheWavesOfTheDescribedLeads)
{
    ASSERT_EQ(beats_->size(), 14u);
    for (const auto& beat : *beats_) {
        for (const DescribedLead& described : kDescribedLeads) {
            SCOPED_TRACE(::testing::Message() << "beat at " << beat->GetR() << ", word " << described.word);
            const auto& heights = truth::kLeadHeights[described.lead];
            // Every beat has its QRS onset, R and J; the P wave is required in I and II, whose
            // P waves stand well above the wander (the chest leads' 0.07 mV are not always
            // found), and the T wave wherever it is upright. Q and S dips are checked where
            // they are found.
            std::vector<int> required = {kIsoelectric, kQrsOnset, kR, kJ, kST1, kST2};
            if (described.lead == truth::kLeadI || described.lead == truth::kLeadII)
                required.insert(required.end(), {kPOnset, kPPeak, kPEnd});
            if (heights.t > 0.2)
                required.insert(required.end(), {kTOnset, kTPeak, kTEnd});
            for (int point : required)
                EXPECT_TRUE(beat->IsFound(described.word, point)) << "point " << point;

            const bool pChecked = described.lead == truth::kLeadI || described.lead == truth::kLeadII;
            const bool tChecked = heights.t > 0.2;
            for (int point = 0; point < kPointCount; ++point) {
                if (!beat->IsFound(described.word, point))
                    continue;
                if (!pChecked && (point == kPOnset || point == kPPeak || point == kPEnd))
                    continue;
                if (!tChecked && (point == kTOnset || point == kTPeak || point == kTEnd))
                    continue;
                const Range range = Expected(point);
                const int offset = beat->GetOffset(described.word, point);
                EXPECT_GE(offset, range.from) << "point " << point;
                EXPECT_LE(offset, range.to) << "point " << point;
            }
            EXPECT_EQ(beat->GetOffset(described.word, kST1) - beat->GetOffset(described.word, kJ), 80);
        }
    }
}

TEST_F(LibraryBeats, EveryFoundValueIsTheRecordedWordAtItsPosition)
{
    for (const auto& beat : *beats_)
        for (int lead = 0; lead < kLeadCount; ++lead)
            for (int point = 0; point < kPointCount; ++point) {
                if (!beat->IsFound(lead, point))
                    continue;
                const std::int64_t frame = std::int64_t(beat->GetR()) + beat->GetOffset(lead, point);
                ASSERT_GE(frame, 0);
                ASSERT_LT(frame, kFrames);
                ASSERT_EQ(beat->GetValue(lead, point), (*frames_)[frame][lead])
                    << "beat " << beat->GetR() << " lead " << lead << " point " << point;
            }
}

}  // namespace
