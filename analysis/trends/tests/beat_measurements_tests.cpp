/*
 * Checks the measurements that CBeatPoints derives from its stored points against a beat built by
 * hand. FullBeat places every entry of kFullLead on one lead at kRPos plus its offset, so each
 * expected value is a simple difference of that table's offsets or words. The first test runs a
 * table of cases: each case starts from a fresh full beat, marks the listed points of lead 0 as
 * not found, and calls its getter through a member pointer. The other two tests cover the Has
 * predicates, out-of-table leads, and the whole-number ST slope.
 */
#include "zave/signal/beat_points.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quenvar::beatPoints;

constexpr DWORD kRPos = 5000;
constexpr float kNo = CBeatPoints::kNotMeasured;

// A lead with every point found: offsets from R and stored words (the 1024 offset included,
// which every difference cancels).
struct Point {
    int offset;
    int value;
};
// Worked values for the cases below: P duration is -100 minus -160, which is 60. QRS duration is J
// 45 minus onset -40, which is 85. PR interval is -40 minus -160, which is 120. QT is T end 340
// minus onset -40, which is 380. ST level is 924 minus 1024, which is -100.
const Point kFullLead[kPointCount] = {
    {-160, 1024 + 10},  // P onset
    {-130, 1024 + 120}, // P peak
    {-100, 1024 + 5},   // P end
    {-60, 1024},        // reference
    {-40, 1024 - 2},    // QRS onset
    {-20, 1024 - 300},  // Q
    {0, 1024 + 900},    // R
    {20, 1024 - 400},   // S
    {45, 1024 - 30},    // J
    {105, 1024 - 100},  // ST point
    {125, 1024 - 50},   // end of the ST slope
    {180, 1024 + 20},   // T onset
    {260, 1024 + 350},  // T peak
    {340, 1024 + 8},    // T end
};

CBeatPoints FullBeat(int lead = 0)
{
    // R at kRPos with the previous and next R 800 frames away on either side. Every point offset
    // in kFullLead falls inside that span.
    CBeatPoints beat(kRPos, kRPos - 800, kRPos + 800);
    for (int k = 0; k < kPointCount; ++k)
        beat.SetPoint(lead, k, kRPos + kFullLead[k].offset, static_cast<SHORT>(kFullLead[k].value));
    return beat;
}

using Getter = float (CBeatPoints::*)(int) const;

struct Case {
    std::string name;
    std::vector<int> cleared;  // points of lead 0 marked not found
    Getter getter;
    float expected;
};

TEST(BeatMeasurements, FormulasOverHandMadeBeats)
{
    const std::vector<Case> cases = {
        {"P amplitude", {}, &CBeatPoints::GetPAmplitude, 120},
        {"Q amplitude", {}, &CBeatPoints::GetQAmplitude, -300},
        {"R amplitude", {}, &CBeatPoints::GetRAmplitude, 900},
        {"S amplitude", {}, &CBeatPoints::GetSAmplitude, -400},
        {"T amplitude", {}, &CBeatPoints::GetTAmplitude, 350},
        // Q 1200 below R, S 1300 below R: the larger drop.
        {"QRS amplitude", {}, &CBeatPoints::GetQRSAmplitude, 1300},
        {"QRS amplitude without S", {kS}, &CBeatPoints::GetQRSAmplitude, 1200},
        {"QRS amplitude without Q and S is the R amplitude", {kQ, kS}, &CBeatPoints::GetQRSAmplitude, 900},
        {"QRS amplitude without R", {kR}, &CBeatPoints::GetQRSAmplitude, kNo},
        {"ST level 100 below the reference", {}, &CBeatPoints::GetSTLevel, -100},
        // 50 units over 20 frames: the whole quotient 2, times 1000.
        {"ST slope", {}, &CBeatPoints::GetSTSlope, 2000},
        {"ST slope without its end", {kST2}, &CBeatPoints::GetSTSlope, kNo},
        {"P duration", {}, &CBeatPoints::GetPDuration, 60},
        {"QRS duration", {}, &CBeatPoints::GetQRSDuration, 85},
        {"T duration", {}, &CBeatPoints::GetTDuration, 160},
        {"PR segment", {}, &CBeatPoints::GetPRSegment, 60},
        {"PR interval", {}, &CBeatPoints::GetPRInterval, 120},
        {"QT interval", {}, &CBeatPoints::GetQTInterval, 380},
        {"T amplitude without T end", {kTEnd}, &CBeatPoints::GetTAmplitude, kNo},
        {"T duration without T end", {kTEnd}, &CBeatPoints::GetTDuration, kNo},
        {"QT without T end", {kTEnd}, &CBeatPoints::GetQTInterval, kNo},
        {"P duration without QRS onset", {kQrsOnset}, &CBeatPoints::GetPDuration, 60},
        {"PR segment without QRS onset", {kQrsOnset}, &CBeatPoints::GetPRSegment, kNo},
        {"PR interval without QRS onset", {kQrsOnset}, &CBeatPoints::GetPRInterval, kNo},
        {"QRS duration without J", {kJ}, &CBeatPoints::GetQRSDuration, kNo},
        {"P amplitude without P onset", {kPOnset}, &CBeatPoints::GetPAmplitude, kNo},
        // Without its reference an amplitude means nothing; durations do not need it, nor
        // does the QRS amplitude measured from Q and S.
        {"R amplitude without reference", {kIsoelectric}, &CBeatPoints::GetRAmplitude, kNo},
        {"ST level without reference", {kIsoelectric}, &CBeatPoints::GetSTLevel, kNo},
        {"QRS amplitude from Q and S without reference", {kIsoelectric}, &CBeatPoints::GetQRSAmplitude, 1300},
        {"QRS duration without reference", {kIsoelectric}, &CBeatPoints::GetQRSDuration, 85},
    };
    for (const Case& c : cases) {
        // A new beat for each case keeps a point cleared by one case from leaking into the next.
        CBeatPoints beat = FullBeat();
        for (int point : c.cleared)
            beat.ClearPoint(0, point);
        // Exact float equality holds because every expected value is a whole number or the kNo
        // sentinel.
        EXPECT_EQ((beat.*c.getter)(0), c.expected) << c.name;
    }
}

TEST(BeatMeasurements, PresenceTestsFollowTheirPoints)
{
    CBeatPoints beat = FullBeat();
    EXPECT_TRUE(beat.HasP(0) && beat.HasQ(0) && beat.HasR(0) && beat.HasS(0) && beat.HasT(0) && beat.HasQRS(0) &&
                beat.HasST(0) && beat.HasSTSlope(0) && beat.HasPR(0) && beat.HasQRSDuration(0) &&
                beat.HasTDuration(0) && beat.HasQT(0));
    beat.ClearPoint(0, kQ);
    beat.ClearPoint(0, kS);
    EXPECT_FALSE(beat.HasQRS(0));
    // Without Q and S, HasQRS turns false, yet the amplitude still falls back to R, as the table
    // case expecting 900 shows.
    EXPECT_NE(beat.GetQRSAmplitude(0), kNo);
    beat.ClearPoint(0, kTEnd);
    EXPECT_FALSE(beat.HasT(0) || beat.HasTDuration(0) || beat.HasQT(0));

    // Clearing keeps the value; other leads and leads outside the table measure nothing.
    EXPECT_FALSE(beat.IsPointMeasured(0, kTEnd));
    // A cleared point reports kNotFound for its offset, while its stored word stays readable.
    EXPECT_EQ(beat.GetPointOffset(0, kTEnd), kNotFound);
    EXPECT_EQ(beat.GetValue(0, kTEnd), 1024 + 8);
    // Lead 1 was never filled, and the other three leads lie outside the point table. Each must
    // answer with kNo rather than fail.
    for (int lead : {1, 14, 15, -1}) {
        EXPECT_FALSE(beat.HasR(lead));
        EXPECT_EQ(beat.GetRAmplitude(lead), kNo);
        EXPECT_EQ(beat.GetQTInterval(lead), kNo);
    }
    // A beat built only from R positions reports a scale of 1 and a rate of 1, so the expected
    // frame counts equal the measured values.
    EXPECT_EQ(beat.GetQStep(), 1.0f);
    EXPECT_EQ(beat.GetSamplingRate(), 1.0f);
}

TEST(BeatMeasurements, StSlopeKeepsOnlyTheWholeQuotient)
{
    struct Slope {
        int run;
        int rise;
        float expected;
    };
    // Run and rise of ST2 against ST1. For example, -10 and 30 give -3, times 1000. A rise of 19
    // over 20 truncates to 0, and a run of 0 gives kNo instead of a division.
    for (const Slope& s : {Slope{20, 50, 2000}, Slope{20, -50, -2000}, Slope{20, 19, 0}, Slope{-10, 30, -3000},
                           Slope{1, 7, 7000}, Slope{0, 30, kNo}}) {
        CBeatPoints beat = FullBeat();
        // ST1 is rewritten with a raw word of 1000; only the difference to ST2 matters for the
        // slope.
        beat.SetPoint(0, kST1, kRPos + 100, 1000);
        beat.SetPoint(0, kST2, kRPos + 100 + s.run, static_cast<SHORT>(1000 + s.rise));
        EXPECT_EQ(beat.GetSTSlope(0), s.expected) << s.run << " " << s.rise;
    }
}

}  // namespace
