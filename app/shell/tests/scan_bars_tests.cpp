// The filters bar and the stimulation set-up dialog: their rules, then one look at each window.

#include "zave/docview/frame.h"
#include "zave/docview/wnd.h"
#include "zave/shell/filter_bar_rules.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/stim_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using zave::docview::FindControl;

TEST(FilterBarRules, WhatTheBarTicksForEachValue)
{
    EXPECT_TRUE(zave::shell::LineFilterTicked(1));
    EXPECT_TRUE(zave::shell::LineFilterTicked(2));  // 60 Hz
    EXPECT_FALSE(zave::shell::LineFilterTicked(0));
    EXPECT_TRUE(zave::shell::MuscleFilterTicked(1));
    EXPECT_FALSE(zave::shell::MuscleFilterTicked(2));
    EXPECT_EQ(zave::shell::BaselineButton(2), 2);
    EXPECT_EQ(zave::shell::BaselineButton(3), std::nullopt);
    EXPECT_EQ(zave::shell::BaselineButton(-1), std::nullopt);
    EXPECT_EQ(zave::shell::BaselineFromButtons({false, false, false}), 0);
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
    auto* choice = FindControl<QRadioButton>(bar->GetBody(), 32889);
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->isChecked());
    EXPECT_FALSE(FindControl<QRadioButton>(bar->GetBody(), 32888)->isChecked());
    delete bar;
}

TEST(StimDialog, ShowsTheChannelAndTakesTheChoiceOnlyOnOk)
{
    EXPECT_EQ(CStimDialog::ChannelText(0), QStringLiteral("i1"));
    CStimDialog stim;
    stim.m_Channel = 3;
    QDialog* window = stim.CreateDialogWindow();
    auto* combo = FindControl<QComboBox>(window, CStimDialog::kChannelCombo);
    auto* enabled = FindControl<QCheckBox>(window, CStimDialog::kEnabledCheck);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(combo->count(), 16);
    EXPECT_EQ(combo->currentText(), QStringLiteral("i4"));
    EXPECT_EQ(combo->itemText(15), QStringLiteral("i16"));

    combo->setCurrentIndex(15);
    enabled->setChecked(true);
    window->reject();
    EXPECT_EQ(stim.m_Channel, 3);
    EXPECT_EQ(stim.m_Enabled, 0);
    window->accept();
    EXPECT_EQ(stim.m_Channel, 15);
    EXPECT_EQ(stim.m_Enabled, 1);
    EXPECT_EQ(stim.m_ChannelText, "i16");
    delete window;
}

}  // namespace
