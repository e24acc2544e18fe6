#include "beat_fixture.h"
#include "wave_measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

namespace zave::measure {
namespace {

using namespace ::peltrix;
using fixtures::HandMadeBeat;

struct SlotCase {
    int slot;
    float expected;
    const char* text;
};

// Every slot of the complete fixture beat, lead V2 (any lead: they are all alike).
TEST(WaveMeasurements, MeasuresEverySlotOfACompleteBeat)
{
    HandMadeBeat beat = HandMadeBeat::Complete();
    // Raise the ST point (J + 80) and its slope end (J + 100) so ST level and slope differ from 0.
    for (int lead = 0; lead < kLeadCount; ++lead) {
        beat.Sample(lead, 450, 100);
        beat.Sample(lead, 470, 120);
    }
    WaveMeasurements results;
    results.MeasureAll(beat.Context(1.0f, 2.0f));

    const SlotCase cases[] = {
        {kSlotPAmplitude, 0.2f, "0.20 mV"},
        {kSlotQAmplitude, -0.1f, "-0.10 mV"},
        {kSlotRAmplitude, 1.6f, "1.60 mV"},
        {kSlotSAmplitude, -0.4f, "-0.40 mV"},
        {kSlotTAmplitude, 0.5f, "0.50 mV"},
        {kSlotQrsAmplitude, 2.0f, "2.00 mV"},       // R to the deeper S
        {kSlotStLevel, 0.2f, "0.20 mV"},
        {kSlotStSlope, 2.0f, "2.00 mV/s"},         // 40 µV over 20 ms
        {kSlotPDuration, 100.0f, "100 ms"},
        {kSlotRr, 820.0f, "820 ms"},
        {kSlotPrSegment, 40.0f, "40 ms"},
        {kSlotPrInterval, 140.0f, "140 ms"},
        {kSlotQt, 400.0f, "400 ms"},
        {kSlotQtc, 441.726f, "442 ms"},            // 400 x sqrt(1000 / 820)
        {kSlotQrsDuration, 80.0f, "80 ms"},
        {kSlotTDuration, 240.0f, "240 ms"},
        {kSlotPAxis, 44.99989f, "45.00 \u00B0"},
        {kSlotQrsAxis, 44.99989f, "45.00 \u00B0"},
        {kSlotTAxis, 44.99989f, "45.00 \u00B0"},
        {kSlotReserved1, kNotAvailable, "-"},
        {kSlotReserved2, kNotAvailable, "-"},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_NEAR(results.Result(kV2, c.slot), c.expected, 1e-3 * std::abs(c.expected));
        EXPECT_EQ(FormatSlot(c.slot, results.Result(kV2, c.slot)), c.text);
    }
}

struct MissingCase {
    const char* name;
    std::vector<int> absent;       // points switched off in lead II
    std::vector<int> unavailable;  // slots that must then read 1e20
    std::vector<int> available;    // slots that must keep a value
};

TEST(WaveMeasurements, SlotsWithoutTheirPointsAreNotAvailable)
{
    const MissingCase cases[] = {
        {"no P", {kP}, {kSlotPAmplitude, kSlotPDuration}, {kSlotPrSegment, kSlotPrInterval}},
        // Pd reads Pi and Pf under the flag of P alone.
        {"no P onset or end", {kPi, kPf}, {kSlotPrSegment, kSlotPrInterval}, {kSlotPDuration}},
        {"no Q", {kQ}, {kSlotQAmplitude}, {kSlotQrsAmplitude, kSlotRr}},
        {"no R", {kR}, {kSlotRAmplitude, kSlotQrsAmplitude}, {kSlotRr}},
        {"no Q, R or S", {kQ, kR, kS}, {kSlotRr, kSlotQtc, kSlotQrsAmplitude}, {kSlotQt}},
        {"no Qi", {kQi}, {kSlotPrSegment, kSlotPrInterval, kSlotQt, kSlotQtc, kSlotQrsDuration}, {kSlotRr}},
        {"no J", {kJ}, {kSlotStLevel, kSlotStSlope, kSlotQrsDuration}, {kSlotQt}},
        {"no T", {kT}, {kSlotTAmplitude, kSlotTDuration}, {kSlotQt}},
        // Td reads Ti and Tf under the flag of T alone; QT needs Tf itself.
        {"no T end", {kTf}, {kSlotQt, kSlotQtc}, {kSlotTDuration}},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandMadeBeat beat = HandMadeBeat::Complete();
        for (int point : c.absent) {
            beat.Absent(kII, point);
        }
        WaveMeasurements results;
        results.MeasureAll(beat.Context());
        for (int slot : c.unavailable) {
            EXPECT_EQ(results.Result(kII, slot), kNotAvailable) << "slot " << slot;
            EXPECT_EQ(FormatSlot(slot, results.Result(kII, slot)), "-");
        }
        for (int slot : c.available) {
            EXPECT_NE(results.Result(kII, slot), kNotAvailable) << "slot " << slot;
        }
    }
}

TEST(WaveMeasurements, QrsAmplitudeTakesTheLargerSwingFromR)
{
    struct Case {
        bool q, s;
        float qValue, sValue;
        float expected;
    };
    const Case cases[] = {
        {false, false, 0, 0, kNotAvailable},
        {false, true, 0, -300, 1.1f},   // R 800 to S -300
        {true, false, -100, 0, 0.9f},
        {true, true, -400, -300, 1.2f},  // Q deeper than S
        {true, true, -300, -300, 1.1f},  // a tie takes S, the same swing
    };
    for (const Case& c : cases) {
        HandMadeBeat beat = HandMadeBeat::Complete();
        beat.Point(kI, kQ, 300, c.qValue).Point(kI, kS, 342, c.sValue);
        if (!c.q) beat.Absent(kI, kQ);
        if (!c.s) beat.Absent(kI, kS);
        WaveMeasurements results;
        EXPECT_FLOAT_EQ(results.Measure(beat.Context(), kI, kSlotQrsAmplitude), c.expected);
    }
}

TEST(WaveMeasurements, StLevelAndSlopeNeedTheirSamplesInsideTheBuffer)
{
    // n 1000, d 80, e 20.
    struct Case {
        int j;
        bool level, slope;
    };
    const Case cases[] = {
        {920, false, false},  // J at n - d
        {919, true, false},   // J at n - d - 1; J + d + e = n + 19
        {900, true, false},   // J + d + e = n
        {899, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.j);
        HandMadeBeat beat = HandMadeBeat::Complete();
        beat.Point(kI, kJ, c.j, 0);
        WaveMeasurements results;
        EXPECT_EQ(results.Measure(beat.Context(), kI, kSlotStLevel) != kNotAvailable, c.level);
        EXPECT_EQ(results.Measure(beat.Context(), kI, kSlotStSlope) != kNotAvailable, c.slope);
    }

    HandMadeBeat beat = HandMadeBeat::Complete();
    beat.Sample(kI, 450, 100);
    beat.Sample(kI, 470, 120);
    WaveMeasurements results;
    const float slope = results.Measure(beat.Context(), kI, kSlotStSlope);
    EXPECT_FLOAT_EQ(slope, 1.0f);
    EXPECT_EQ(FormatMillivoltsPerSecond(slope), "1.00 mV/s");
}

TEST(WaveMeasurements, RrFallsBackFromRToTheMiddleOfQAndS)
{
    HandMadeBeat beat = HandMadeBeat::Complete();
    WaveMeasurements results;
    EXPECT_FLOAT_EQ(results.Measure(beat.Context(), kI, kSlotRr), 820.0f);

    beat.Absent(kI, kR);
    const float rr = results.Measure(beat.Context(), kI, kSlotRr);
    EXPECT_FLOAT_EQ(rr, 821.0f);  // (300 + 342) x 0.5 + 500
    EXPECT_EQ(FormatMilliseconds(rr), "821 ms");

    beat.Absent(kI, kS);
    EXPECT_FLOAT_EQ(results.Measure(beat.Context(), kI, kSlotRr), 800.0f);
    beat.Point(kI, kS, 342, -200);
    beat.Absent(kI, kQ);
    EXPECT_FLOAT_EQ(results.Measure(beat.Context(), kI, kSlotRr), 842.0f);
    EXPECT_FLOAT_EQ(results.Measure(beat.Context(0.5f), kI, kSlotRr), 421.0f);
}

TEST(WaveMeasurements, QtcIsBazettOfQtAndRrAndNeedsBoth)
{
    struct Case {
        int previousR;  // R at 320
        int tf;         // Qi at 290
        float expected;
    };
    const Case cases[] = {
        {-680, 690, 400.0f},          // QT 400, RR 1000
        {-320, 690, 500.0f},          // QT 400, RR 640
        {320, 690, kNotAvailable},    // RR 0
        {400, 690, kNotAvailable},    // RR negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previousR);
        HandMadeBeat beat = HandMadeBeat::Complete();
        beat.Lead(kI).previousR = c.previousR;
        beat.Point(kI, kTf, c.tf, 0);
        WaveMeasurements results;
        EXPECT_FLOAT_EQ(results.Measure(beat.Context(), kI, kSlotQtc), c.expected);
    }

    // QTc recomputes QT and RR itself and is not available without either.
    HandMadeBeat beat = HandMadeBeat::Complete();
    WaveMeasurements results;
    beat.Absent(kI, kTf);
    EXPECT_EQ(results.Measure(beat.Context(), kI, kSlotQtc), kNotAvailable);
    EXPECT_EQ(results.Result(kI, kSlotQt), kNotAvailable);
    beat.Point(kI, kTf, 690, 0);
    for (int point : {kQ, kR, kS}) {
        beat.Absent(kI, point);
    }
    EXPECT_EQ(results.Measure(beat.Context(), kI, kSlotQtc), kNotAvailable);
    EXPECT_EQ(results.Result(kI, kSlotRr), kNotAvailable);
    EXPECT_FLOAT_EQ(results.Result(kI, kSlotQt), 400.0f);
}

TEST(WaveMeasurements, AxesComeFromLeadsIAndAvfWithTheOldDegreeFactor)
{
    struct Case {
        float x, y;
        float expected;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 44.99989f, "45.00 \u00B0"},
        {0, 1, 89.99979f, "90.00 \u00B0"},
        {-1, 0, 179.99958f, "180.00 \u00B0"},
        {0, -1, -89.99979f, "-90.00 \u00B0"},
    };
    for (const Case& c : cases) {
        HandMadeBeat beat = HandMadeBeat::Complete();
        beat.Point(kI, kP, 200, c.x).Point(kAVF, kP, 200, c.y);
        beat.Point(kI, kT, 600, c.x * 3).Point(kAVF, kT, 600, c.y * 3);
        // QRS: the sum of Q, R and S of each lead.
        beat.Point(kI, kQ, 300, 0).Point(kI, kR, 320, c.x).Point(kI, kS, 342, 0);
        beat.Point(kAVF, kQ, 300, c.y).Point(kAVF, kR, 320, 0).Absent(kAVF, kS);
        WaveMeasurements results;
        results.MeasureAll(beat.Context(1.0f, 7.0f));  // QStep does not scale the axes
        for (int lead = 0; lead < kLeadCount; ++lead) {
            EXPECT_FLOAT_EQ(results.Result(lead, kSlotPAxis), c.expected);
            EXPECT_FLOAT_EQ(results.Result(lead, kSlotQrsAxis), c.expected);
            EXPECT_FLOAT_EQ(results.Result(lead, kSlotTAxis), c.expected);
        }
        EXPECT_EQ(FormatDegrees(results.Result(kV3, kSlotPAxis)), c.text);
    }

    HandMadeBeat beat = HandMadeBeat::Complete();
    beat.Absent(kAVF, kP);
    for (int point : {kQ, kR, kS}) {
        beat.Absent(kI, point);
    }
    WaveMeasurements results;
    results.MeasureAll(beat.Context());
    EXPECT_EQ(results.Result(kV1, kSlotPAxis), kNotAvailable);
    EXPECT_EQ(results.Result(kV1, kSlotQrsAxis), kNotAvailable);
    EXPECT_NE(results.Result(kV1, kSlotTAxis), kNotAvailable);
}

TEST(WaveMeasurements, AChangedPointRecomputesOnlyItsSlotsOfItsLead)
{
    const std::vector<int> expected[kPointCount] = {
        {11, 8}, {11, 10, 8, 0, 16}, {10, 8}, {11, 10, 12, 13, 14}, {1, 5, 9, 13, 17}, {2, 5, 9, 13, 17},
        {3, 5, 9, 13, 17}, {14, 6, 7}, {15}, {15, 13, 12, 4, 18}, {15, 13, 12},
    };
    for (int point = 0; point < kPointCount; ++point) {
        SCOPED_TRACE(point);
        HandMadeBeat beat = HandMadeBeat::Complete();
        WaveMeasurements results;
        results.MeasureAll(beat.Context());
        const auto before = results.Results(kAVF);
        // Switch every point off: only the recomputed slots of lead aVF (whose points the axes read too) may change.
        for (int p = 0; p < kPointCount; ++p) {
            beat.Absent(kAVF, p);
        }
        EXPECT_EQ(results.RemeasureAfterPointChange(beat.Context(), kAVF, point), expected[point]);
        // QTc recomputes QT and RR on its way.
        std::vector<int> changed = expected[point];
        if (std::find(changed.begin(), changed.end(), kSlotQtc) != changed.end()) {
            changed.insert(changed.end(), {kSlotQt, kSlotRr});
        }
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const bool recomputed = std::find(changed.begin(), changed.end(), slot) != changed.end();
            EXPECT_EQ(results.Result(kAVF, slot) == before[slot], !recomputed || before[slot] == kNotAvailable)
                << "slot " << slot;
        }
        EXPECT_EQ(results.Results(kIII), before);
    }
    WaveMeasurements results;
    HandMadeBeat beat = HandMadeBeat::Complete();
    EXPECT_TRUE(results.RemeasureAfterPointChange(beat.Context(), kI, -1).empty());
    EXPECT_TRUE(results.RemeasureAfterPointChange(beat.Context(), kI, 11).empty());
}

TEST(WaveMeasurements, AMovedBaselineRecomputesAmplitudesAndAxesOnly)
{
    HandMadeBeat beat = HandMadeBeat::Complete();
    WaveMeasurements results;
    results.MeasureAll(beat.Context());
    beat.Sample(kI, 20, 100);
    beat.Lead(kI).baseline = 20;
    beat.Sample(kI, 690, 100);  // moves nothing: Tf is an index, not an amplitude
    results.RemeasureAmplitudes(beat.Context(), kI);
    EXPECT_FLOAT_EQ(results.Result(kI, kSlotPAmplitude), 0.0f);
    EXPECT_FLOAT_EQ(results.Result(kI, kSlotRAmplitude), 0.7f);
    EXPECT_FLOAT_EQ(results.Result(kI, kSlotStLevel), -0.1f);
    EXPECT_FLOAT_EQ(results.Result(kI, kSlotStSlope), 0.0f);  // not re-measured
    // Lead I's P deflection is now 0: the P axis points down the aVF lead.
    EXPECT_FLOAT_EQ(results.Result(kI, kSlotPAxis), 89.99979f);
    EXPECT_FLOAT_EQ(results.Result(kAVF, kSlotPAxis), 44.99989f);  // only the lead re-measured changes
}

TEST(WaveMeasurements, TextsUseTheCLocaleAndADashForNotAvailable)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A comma locale, when the machine has one, must not reach the texts.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatMillivolts(0.153f), "0.15 mV");
    EXPECT_EQ(FormatMillivolts(-0.006f), "-0.01 mV");
    EXPECT_EQ(FormatMillivolts(0.0f), "0.00 mV");
    EXPECT_EQ(FormatMilliseconds(399.5f), "400 ms");
    EXPECT_EQ(FormatMilliseconds(kNotAvailable), "-");
    EXPECT_EQ(FormatDegrees(kNotAvailable), "-");
    EXPECT_EQ(FormatFixed(400.0, 1), "400.0");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace zave::measure
