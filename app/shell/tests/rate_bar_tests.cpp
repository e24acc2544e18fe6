// The heart-rate bar in the running program: its lead list, the beating heart, and the
// document's heart rate and alarm reaching it from other threads.
#include "shell_fixture.h"

#include "zave/analysis/ergo_plot.h"
#include "zave/core/frame_messages.h"
#include "zave/docview/wnd.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/own_controls.h"
#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <QComboBox>

#include <atomic>
#include <thread>

using namespace shell_test;
using zave::frame::WM_SET_BAR_FIELD;

namespace {

class RateBar : public ShellFixture {
protected:
    RateBar() { previous_ = zave::sound::SetPlayer(std::make_shared<zave::sound::RecordingPlayer>()); }
    ~RateBar() override
    {
        Stop();
        zave::sound::SetPlayer(previous_);
    }
    QComboBox* Leads() const { return zave::docview::FindControl<QComboBox>(frame->GetRateBar()->GetBody(), 2000); }
    CDisplayWnd* Field(int id) const
    {
        return zave::docview::FindControl<CDisplayWnd>(frame->GetRateBar()->GetBody(), id);
    }

private:
    std::shared_ptr<zave::sound::Player> previous_;
};

}  // namespace

TEST_F(RateBar, TheLeadListNamesTheLeadsAndAChoiceBecomesTheRateLead)
{
    Start();
    QComboBox* leads = Leads();
    ASSERT_NE(leads, nullptr);
    CGlobalProtocol* protocol = document->GetMonitoringProtocol();
    ASSERT_EQ(leads->count(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(leads->itemText(i).toStdString(), protocol->GetLeadName(i));
    EXPECT_EQ(leads->currentIndex(), document->GetLeadFrecuency());

    // The first channel shows a lead from further down the table, so a channel's index and a
    // lead's place differ.
    protocol->SetChannelInput(protocol->GetLeadName(10), 0);
    // Each lead chosen makes that lead's frame word the detector's lead and its place in the
    // lead table the stored preference, which a new study's list shows again. A lead no frame
    // word carries (X, Y and Z) gives the first word and is stored as 0: the next study lists
    // the lead its rate comes from.
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const int word = protocol->GetLeadInput(protocol->GetLeadName(i));
        const bool carried = word < CGlobalProtocol::kNoInput;
        leads->setCurrentIndex(i);
        emit leads->activated(i);
        EXPECT_EQ(document->GetRWave()->GetChannel(), carried ? word : 0);
        EXPECT_EQ(document->GetLeadFrecuency(), carried ? i : 0);
        frame->FillLeadCombos(protocol, document->GetLeadFrecuency());
        EXPECT_EQ(leads->currentIndex(), carried ? i : 0);
        const int firstWord = protocol->GetLeadInput(protocol->GetLeadName(0));
        EXPECT_EQ(document->GetRWave()->GetChannel(), carried ? word : firstWord);
    }
    EXPECT_EQ(protocol->GetLeadName(12), "X");
    // The plot bar's list keeps a choice the same way: the next study's lists show the lead
    // chosen there, not the lead of the channel that shows it, and 0 for X.
    auto* plotLeads = zave::docview::FindControl<QComboBox>(frame->GetErgoPlot(), CErgoPlot::kLeadCombo);
    ASSERT_NE(plotLeads, nullptr);
    for (const auto& [chosen, stored] : {std::pair{10, 10}, std::pair{12, 0}}) {
        plotLeads->setCurrentIndex(chosen);
        emit plotLeads->activated(chosen);
        EXPECT_EQ(document->GetLeadFrecuency(), stored) << chosen;
        frame->FillLeadCombos(protocol, document->GetLeadFrecuency());
        EXPECT_EQ(leads->currentIndex(), stored) << chosen;
        EXPECT_EQ(plotLeads->currentIndex(), stored) << chosen;
    }
    // Selecting by label leaves the list alone.
    const int shown = leads->currentIndex();
    frame->GetRateBar()->SelectLead("no such lead");
    EXPECT_EQ(document->GetRWave()->GetChannel(), 0);
    EXPECT_EQ(leads->currentIndex(), shown);
    frame->GetRateBar()->SelectLead(protocol->GetLeadName(7));
    EXPECT_EQ(document->GetRWave()->GetChannel(), protocol->GetLeadInput(protocol->GetLeadName(7)));
    EXPECT_EQ(leads->currentIndex(), shown);
}

TEST_F(RateBar, EveryRWavePlaysTheHeartOnce)
{
    Start();
    CHeartAnimation* heart = frame->GetRateBar()->GetAnimation();
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->GetFrame(), 0);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 1247, 0);
    EXPECT_EQ(heart->GetPlayCount(), 1);
    EXPECT_TRUE(heart->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return !heart->IsPlaying(); }));
    EXPECT_EQ(heart->GetFrame(), 0);
}

// The heart rate is computed on the sampler's thread; the alarm blinks from a thread of its own.
// Both wait for the main thread to handle each notice, so the test serves it while it waits.
TEST_F(RateBar, TheHeartRateAndItsAlarmReachTheBar)
{
    Start();
    document->SetPatientAge(40);
    auto heartRateOnWorker = [this](int rr) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            document->OnHeartRate(rr);
            done = true;
        });
        const bool finished = WaitFor([&] { return done.load(); });
        worker.join();
        return finished;
    };
    auto beatsStoppedOnWorker = [this](zave::detect::ShownRate shown) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            document->OnBeatsStopped(shown);
            done = true;
        });
        const bool finished = WaitFor([&] { return done.load(); });
        worker.join();
        return finished;
    };
    ASSERT_TRUE(heartRateOnWorker(400));  // 150 a minute
    EXPECT_EQ(Field(1340)->text(), QStringLiteral(" 83%"));
    EXPECT_EQ(Field(2001)->text(), QStringLiteral(" 150"));
    EXPECT_EQ(Field(2001)->GetAlarm(), 0);

    SetSetting("AlarmTachy", DWORD(140));
    document->LoadAlarmLimits();
    ASSERT_TRUE(heartRateOnWorker(400));
    ASSERT_TRUE(WaitFor([&] { return Field(2001)->GetAlarm() == 1; }));
    document->EndAlarm();
    ASSERT_TRUE(WaitFor([&] { return Field(2001)->GetAlarm() == 0; }));

    // Beats stop: the rate falls with the alarm, then the bar shows no number.
    ASSERT_TRUE(beatsStoppedOnWorker({true, 20, true}));
    EXPECT_EQ(Field(2001)->text(), QStringLiteral(" 020"));
    EXPECT_EQ(Field(1340)->text(), QStringLiteral(" 11%"));
    ASSERT_TRUE(WaitFor([&] { return Field(2001)->GetAlarm() == 1; }));
    ASSERT_TRUE(beatsStoppedOnWorker({false, 0, true}));
    EXPECT_EQ(Field(2001)->text(), QStringLiteral(" ---"));
    EXPECT_EQ(Field(1340)->text(), QStringLiteral(" ---"));
    EXPECT_TRUE(document->IsAlarmActive());
    document->EndAlarm();
    ASSERT_TRUE(WaitFor([&] { return Field(2001)->GetAlarm() == 0; }));
}
