// The editing rules without a dialog: placing switched-on waves, the limits of a dragged point,
// gains, picks, the table rows under the mouse and the layout of the measurement markers.

#include "beat_fixture.h"
#include "markers.h"
#include "measurement_layout.h"
#include "point_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace zave::measure {
namespace {

using namespace ::peltrix;
using fixtures::HandMadeBeat;

// Indices of all eleven points, 0 where absent.
std::array<int, kPointCount> Indices(const SLeadInformation& lead)
{
    std::array<int, kPointCount> indices{};
    for (int point = 0; point < kPointCount; ++point) {
        indices[point] = lead.present[point] ? PointIndex(lead, point) : 0;
    }
    return indices;
}

TEST(WaveSwitch, PlacesAWaveHalfwayBetweenItsPresentNeighboursPeakFirst)
{
    HandMadeBeat beat = HandMadeBeat::Complete();
    SLeadInformation& lead = beat.Lead(kII);
    for (int point : {kPi, kP, kPf}) {
        beat.Absent(kII, point);
    }
    // Qi at 290 and nothing before: P at 145, then Pi between 0 and P, Pf between P and Qi.
    SwitchWave(lead, kP, true, 1000);
    EXPECT_TRUE(lead.present[kPi] && lead.present[kP] && lead.present[kPf]);
    EXPECT_EQ(lead.P, 145);
    EXPECT_EQ(lead.Pi, 72);
    EXPECT_EQ(lead.Pf, 217);

    // T off takes its onset and end with it; on again places all three anew, the last point
    // before the buffer's end standing in for the missing next one.
    SwitchWave(lead, kT, false, 1000);
    EXPECT_FALSE(lead.present[kTi] || lead.present[kT] || lead.present[kTf]);
    SwitchWave(lead, kT, true, 1000);
    EXPECT_EQ(lead.T, (370 + 999) / 2);
    EXPECT_EQ(lead.Ti, (370 + lead.T) / 2);
    EXPECT_EQ(lead.Tf, (lead.T + 999) / 2);

    // Any other point comes alone.
    beat.Absent(kII, kJ);
    SwitchWave(lead, kJ, true, 1000);
    EXPECT_EQ(lead.J, (342 + lead.Ti) / 2);
    SwitchWave(lead, kQ, false, 1000);
    EXPECT_FALSE(lead.present[kQ]);
    EXPECT_TRUE(lead.present[kQi] && lead.present[kR]);
}

TEST(PointDrag, StopsShortOfThePresentNeighboursAndTheBufferEnds)
{
    struct Case {
        const char* what;
        int point;
        int index;
        std::vector<int> absent;
        bool moves;
    };
    const Case cases[] = {
        {"R between Q and S", kR, 310, {}, true},
        {"R onto Q", kR, 300, {}, false},
        {"R left of Q", kR, 295, {}, false},
        {"R onto S", kR, 342, {}, false},
        {"R with Q absent passes Q's place", kR, 291, {kQ}, true},
        {"R with Q absent onto Qi", kR, 290, {kQ}, false},
        {"Pi before everything", kPi, 0, {}, true},
        {"Pi outside the buffer", kPi, -1, {}, false},
        {"Tf at the last sample", kTf, 999, {}, true},
        {"Tf past the buffer", kTf, 1000, {}, false},
        {"an absent point still keeps to its neighbours", kJ, 350, {kJ}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandMadeBeat beat = HandMadeBeat::Complete();
        for (int point : c.absent) {
            beat.Absent(kV2, point);
        }
        SLeadInformation& lead = beat.Lead(kV2);
        std::array<int, kPointCount> expected = Indices(lead);
        if (c.moves) {
            expected[c.point] = c.index;
        }
        EXPECT_EQ(MovePoint(lead, c.point, c.index, 1000), c.moves);
        if (lead.present[c.point] || !c.moves) {
            EXPECT_EQ(Indices(lead), expected);  // no other point ever moves
        } else {
            EXPECT_EQ(PointIndex(lead, c.point), c.index);
        }
    }
}

TEST(Zoom, GainStepsBetweenHalfAndDouble)
{
    EXPECT_EQ(ZoomedGain(ZoomedGain(0.5f, true), true), 2.0f);
    EXPECT_EQ(ZoomedGain(2.0f, true), 2.0f);
    EXPECT_EQ(ZoomedGain(2.0f, false), 1.0f);
    EXPECT_EQ(ZoomedGain(1.0f, false), 0.5f);
    EXPECT_EQ(ZoomedGain(0.5f, false), 0.5f);
}

TEST(Pick, TakesTheNearestCandidateCloserThanFourPixelsAndTheEarlierOnATie)
{
    // The baseline (first) at 240, a point at 246.
    const std::optional<int> xs[] = {240, std::nullopt, 246};
    EXPECT_EQ(PickNearest(xs, 243), 0);
    EXPECT_EQ(PickNearest(xs, 244), 2);
    EXPECT_EQ(PickNearest(xs, 236), -1);
    EXPECT_EQ(PickNearest(xs, 237), 0);
    EXPECT_EQ(PickNearest(xs, 250), -1);
    const std::optional<int> none[] = {std::nullopt, std::nullopt};
    EXPECT_EQ(PickNearest(none, 0), -1);
}

TEST(Pick, MouseXBecomesTheSampleUnderIt)
{
    // The measurement screen's large view at 1 ms a sample, the beat shifted by 100 samples.
    const float scale = 351.0f / 1200.0f;
    EXPECT_EQ(SampleAtX(237, 208, 100, scale, 1.0f / scale), 0);  // 237 - 237.25 truncates to 0
    EXPECT_EQ(SampleAtX(330, 208, 100, scale, 1.0f / scale), 317);
    EXPECT_LT(SampleAtX(236, 208, 100, scale, 1.0f / scale), 0);
}

TEST(TableRows, RowUnderTheMouseIsFoundByItsNameBoxHeightAlone)
{
    EXPECT_EQ(TableRowAt(146), 1);                     // P amplitude, top 145
    EXPECT_EQ(TableRowAt(145), -1);                    // on the top edge
    EXPECT_EQ(TableRowAt(163), -1);                    // on the bottom edge (145 + 18)
    EXPECT_EQ(TableRowAt(162), 1);
    EXPECT_EQ(TableRowAt(310), 6);                     // QRS, 17 high
    EXPECT_EQ(TableRowAt(326), -1);
    EXPECT_EQ(TableRowAt(446), kSlotQrsDuration + 1);  // the third group is not in slot order
    EXPECT_EQ(TableRowAt(640), kSlotPrInterval + 1);
    EXPECT_EQ(TableRowAt(110), -1);                    // the header row
}

TEST(Markers, IntervalArrowOverhangsCloseEndsAndCentresItsTextBetweenFarOnes)
{
    const RECT view = kLargeView;  // bottom 564
    // Both ends well above the bottom: the arrow halfway between the lower end and the bottom.
    MarkerShape close = IntervalMarkerShape({300, 300, 320, 310, "Qi", "J", "QRSd"}, view);
    const int m = (564 + 310) / 2;
    ASSERT_FALSE(close.arrow.empty());
    EXPECT_EQ(close.arrow[0], (MarkerLine{{285, m}, {335, m}}));
    // Heads point inwards onto the ends.
    EXPECT_EQ(close.arrow[1], (MarkerLine{{300, m}, {295, m - 5}}));
    EXPECT_EQ(close.arrow[3], (MarkerLine{{320, m}, {325, m - 5}}));
    EXPECT_EQ(close.guides[0], (MarkerLine{{300, 285}, {300, m + 15}}));
    EXPECT_EQ(close.textBox.left, 325);  // beside the right end, left-aligned
    EXPECT_TRUE(close.textFormat & DT_SINGLELINE);
    EXPECT_EQ(close.labelBoxes[0].top, 300 - 35);

    MarkerShape far = IntervalMarkerShape({300, 300, 390, 300, "Qi", "Tf", "QT"}, view);
    EXPECT_EQ(far.arrow[0], (MarkerLine{{300, (564 + 300) / 2}, {390, (564 + 300) / 2}}));
    EXPECT_EQ(far.arrow[1].to.x, 305);  // outward heads
    EXPECT_EQ(far.textBox.left, 300);
    EXPECT_EQ(far.textBox.right, 390);
    EXPECT_TRUE(far.textFormat & DT_CENTER);

    // Near the right edge and low in the view: text on the left, arrow above the higher end.
    MarkerShape low = IntervalMarkerShape({500, 500, 540, 520, "", "", "t"}, view);
    EXPECT_EQ(low.arrow[0].from.y, (500 + 94) / 2);
    EXPECT_EQ(low.textBox.right, 495);
    EXPECT_TRUE(low.textFormat & DT_RIGHT);
    EXPECT_EQ(low.labelBoxes[1].top, 520 + 15);
}

TEST(Markers, AmplitudeArrowStandsBesideTheEndsWhereThereIsRoom)
{
    const RECT view = kLargeView;  // 208 to 559
    // Room on the right: the arrow halfway between the right end and the view's edge.
    MarkerShape right = AmplitudeMarkerShape({300, 200, 320, 330, "", "", "R"}, view);
    const int x = (320 + 559) / 2;
    EXPECT_EQ(right.arrow[0], (MarkerLine{{x, 200}, {x, 330}}));
    EXPECT_EQ(right.guides[0], (MarkerLine{{285, 200}, {x + 15, 200}}));
    EXPECT_EQ(right.textBox.top, 200);  // 130 apart: centred between the levels
    EXPECT_EQ(right.textBox.bottom, 330);

    // No room on the right but on the left; levels 20 apart: overhanging shaft, inward heads,
    // text in a band below the lower level (more room there).
    MarkerShape left = AmplitudeMarkerShape({450, 300, 500, 320, "", "", "P"}, view);
    const int xl = (208 + 450) / 2;
    EXPECT_EQ(left.arrow[0], (MarkerLine{{xl, 285}, {xl, 335}}));
    EXPECT_EQ(left.arrow[1], (MarkerLine{{xl, 300}, {xl - 5, 295}}));
    EXPECT_EQ(left.textBox.right, xl - 5);
    EXPECT_TRUE(left.textFormat & DT_RIGHT);
    EXPECT_EQ(left.textBox.top, 320);
    EXPECT_EQ(left.textBox.bottom, 340);

    // No room on either side: between the ends; close to the bottom the text goes above.
    MarkerShape middle = AmplitudeMarkerShape({300, 520, 460, 540, "", "", "S"}, view);
    EXPECT_EQ(middle.arrow[0].from.x, 380);
    EXPECT_EQ(middle.textBox.bottom, 520);
}

}  // namespace
}  // namespace zave::measure
