#include "zave/shell/message_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::shell;

TEST(BarFieldTexts, AreFormattedAsTheBarsShowThem)
{
    EXPECT_EQ(HeartRateText(750), " 080");
    EXPECT_EQ(HeartRateText(300), " 200");
    EXPECT_EQ(HeartRateText(0x10000 | 750), " 080");  // only the low word is the interval
    EXPECT_EQ(HeartRateText(0), " ---");              // no beat for too long
    EXPECT_EQ(SpeedGainText(25 | (150 << 16)), "25 mm/s  -  x 1.50 ");
    EXPECT_EQ(ReviewTimeText(65'000), "01:05 ");
    EXPECT_EQ(PercentOfMaximumText(87), " 87%");
    EXPECT_EQ(PercentOfMaximumText(0), " 0%");     // an age the rule cannot use
    EXPECT_EQ(PercentOfMaximumText(-1), " ---");   // the rate shows no number
}

TEST(StList, AveragesThreeOrMoreValues)
{
    StList list;
    double mean = 0;
    list.Add(1);
    list.Add(2);
    EXPECT_FALSE(list.TakeMean(mean));
    EXPECT_EQ(list.Count(), 2u);
    list.Add(6);
    ASSERT_TRUE(list.TakeMean(mean));
    EXPECT_DOUBLE_EQ(mean, 3.0);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ReviewScaleTime, MapsStageSegmentsOntoTheRecording)
{
    const std::vector<DWORD> ends{10'000, 20'000, 30'000};
    const std::vector<int> events{0, 100'000, 200'000, 300'000};
    EXPECT_EQ(ReviewScaleTime(5'000, false, 1, ends, events), 5'000);  // no stage review
    EXPECT_EQ(ReviewScaleTime(5'000, true, 0, ends, events), 5'000);   // mode 0
    EXPECT_EQ(ReviewScaleTime(5'000, true, 1, ends, events), 95'000);
    EXPECT_EQ(ReviewScaleTime(15'000, true, 1, ends, events), 195'000);
    EXPECT_EQ(ReviewScaleTime(25'000, true, 1, ends, events), 295'000);
    // Past the segments the walk stops at the second-to-last event.
    EXPECT_EQ(ReviewScaleTime(35'000, true, 1, ends, events), 305'000);
    EXPECT_EQ(ReviewScaleTime(5'000, true, 1, ends, {0}), 5'000);  // too few events to map onto
}

}  // namespace
