// The filters bar: its rules, then one look at its window.

#include "zave/docview/frame.h"
#include "zave/docview/wnd.h"
#include "zave/shell/filter_bar_rules.h"
#include "zave/shell/frame_bars.h"

#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using zave::docview::FindControl;

TEST(FilterBarRules, WhatTheBarTicksForEachValue)
{
    // Values 1 and 2 both tick the line filter and 0 does not, while the muscle filter ticks for 1
    // but not for 2.
    EXPECT_TRUE(zave::shell::LineFilterTicked(1));
    EXPECT_TRUE(zave::shell::LineFilterTicked(2));  // 60 Hz
    EXPECT_FALSE(zave::shell::LineFilterTicked(0));
    EXPECT_TRUE(zave::shell::MuscleFilterTicked(1));
    EXPECT_FALSE(zave::shell::MuscleFilterTicked(2));
    EXPECT_EQ(zave::shell::BaselineButton(2), 2);
    // A value outside the buttons, such as 3 or -1, maps to no button.
    EXPECT_EQ(zave::shell::BaselineButton(3), std::nullopt);
    EXPECT_EQ(zave::shell::BaselineButton(-1), std::nullopt);
    EXPECT_EQ(zave::shell::BaselineFromButtons({false, false, false}), 0);
    // No button ticked gives 0; with the second and third ticked the result is 1, the index of the
    // first ticked one.
    EXPECT_EQ(zave::shell::BaselineFromButtons({false, true, true}), 1);
}

TEST(FilterBar, ShowsTheFiltersItIsGiven)
{
    CFrameWnd frame;
    auto* bar = new CFilterBar();
    ASSERT_TRUE(bar->Create(&frame, 195, 0, 2010));
    EXPECT_EQ(bar->GetBaselineFilter(), 0);  // nothing ticked yet
    bar->SetLineFilter(2);
    bar->SetMuscleFilter(2);
    bar->SetBaselineFilter(1);
    bar->SetBaselineFilter(7);  // no such choice: unchanged
    EXPECT_TRUE(bar->IsLineFilterOn());
    EXPECT_FALSE(bar->IsMuscleFilterOn());
    EXPECT_EQ(bar->GetBaselineFilter(), 1);
    // After SetBaselineFilter(1), and with 7 ignored, the radio with id 32889 is the one checked.
    auto* choice = FindControl<QRadioButton>(bar->GetBody(), 32889);
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->isChecked());
    EXPECT_FALSE(FindControl<QRadioButton>(bar->GetBody(), 32888)->isChecked());
    delete bar;
}

}  // namespace
