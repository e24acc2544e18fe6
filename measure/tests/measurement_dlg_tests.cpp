// The dialog object without its window: initialisation, texts, the coalesced repaint, keys
// and the picture capture, driven through a host that records what the window would do.

#include "beat_fixture.h"
#include "measurement_dlg.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <vector>

namespace zave::measure {
namespace {

using namespace ::peltrix;
using fixtures::HandMadeBeat;
using fixtures::RecordingHost;

// A dialog holding the complete hand-made beat.
class DialogTest : public ::testing::Test {
protected:
    // Each test copies the complete hand-made beat into all lead records and sets the length to
    // 1000 before any initialisation.
    void SetUp() override
    {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            dialog.GetLeadInformation()[lead] = beat.Lead(lead);
        }
        dialog.SetSignalLength(1000);
    }

    // SetMode has to come before OnInitDialog; the host records the caption, timers,
    // invalidations, copies and end codes the window would get.
    void Initialise(int screenCode = 0, int lead = 0, bool closeAtOnce = false)
    {
        dialog.SetMode(screenCode, lead, closeAtOnce);
        dialog.OnInitDialog(host);
    }

    HandMadeBeat beat = HandMadeBeat::Complete();
    CMeasurementDlg dialog;
    RecordingHost host;
};

// With the automatic distance (-1), 119.9 bpm gives 80 samples and 120 bpm gives 60. A stored 70
// is divided by the period and truncated: period 4 gives 17 (17.5) and 0.5 gives 140, whatever the
// heart rate. The slope step is 20 divided by the period.
TEST_F(DialogTest, AutomaticJstDistanceFollowsTheHeartRateAndAStoredOneTheSamplePeriod)
{
    struct Case {
        float heartRate;
        float distance;
        float period;
        int samples;
        int slopeStep;
    };
    const Case cases[] = {
        {119.9f, -1.0f, 1.0f, 80, 20},
        {120.0f, -1.0f, 1.0f, 60, 20},
        {60.0f, 70.0f, 1.0f, 70, 20},
        {60.0f, 70.0f, 4.0f, 17, 5},
        {150.0f, 70.0f, 0.5f, 140, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heartRate);
        // A fresh dialog for each case, so no setting carries over from the case before.
        CMeasurementDlg fresh;
        fresh.SetHeartRate(c.heartRate);
        fresh.SetJSTDistance(c.distance);
        fresh.SetPeriod(c.period);
        RecordingHost recorder;
        fresh.OnInitDialog(recorder);
        EXPECT_EQ(fresh.GetJstSamples(), c.samples);
        EXPECT_EQ(fresh.GetSlopeStep(), c.slopeStep);
        EXPECT_EQ(fresh.GetJSTDistance(), c.distance);  // the dialog never changes it
    }
}

// With 1000 samples the calipers fall at 333 and 666, a third and two thirds, and the beat cursor
// sits on the first. A basal length of 900 puts the basal cursor at 600. Every lead is measured,
// with a QT of 400, unit gain and one large-view y per sample, after exactly one render and one
// invalidation.
TEST_F(DialogTest, InitialisationMeasuresEveryLeadAndPlacesCalipersAndCursors)
{
    dialog.SetBasalSignalLength(900);
    dialog.SetTitle("Stage 2, 04:10");
    Initialise();
    EXPECT_TRUE(dialog.IsInitialised());
    EXPECT_TRUE(dialog.IsReady());
    EXPECT_EQ(host.caption, "Stage 2, 04:10");
    EXPECT_EQ(dialog.GetCalipers(), (std::array<int, 2>{333, 666}));
    EXPECT_EQ(dialog.GetBeatCursor(), 333);
    EXPECT_EQ(dialog.GetBasalCursor(), 600);
    EXPECT_EQ(dialog.GetBeatXOffset(), 100);  // (1200 - 1000) / 2
    for (int lead = 0; lead < kLeadCount; ++lead) {
        EXPECT_FLOAT_EQ(dialog.GetResults().Result(lead, kSlotQt), 400.0f);
        EXPECT_EQ(dialog.GetResults().Result(lead, kSlotReserved1), kNotAvailable);
        EXPECT_EQ(dialog.GetResults().Result(lead, kSlotReserved2), kNotAvailable);
        EXPECT_EQ(dialog.GetDisplay(lead).gain, 1.0f);
        EXPECT_EQ(dialog.GetDisplay(lead).largeY.size(), 1000u);
    }
    EXPECT_EQ(dialog.GetRenderCount(), 1);
    EXPECT_EQ(host.invalidated, 1);
    EXPECT_TRUE(host.ended.empty());
    EXPECT_TRUE(dialog.GetPrintInfo().picture.IsNull());
}

// The dialog ends only once the measurement is done: RR of V6 already holds 820 when it ends with
// kResultCancelled.
TEST_F(DialogTest, CloseModeEndsWithTwoAfterTheWholeInitialisation)
{
    Initialise(0, 0, true);
    EXPECT_EQ(host.ended, std::vector<int>{kResultCancelled});
    EXPECT_FLOAT_EQ(dialog.GetResults().Result(kV6, kSlotRr), 820.0f);
    EXPECT_TRUE(dialog.GetPrintInfo().picture.IsNull());
}

// Ten requests start a single timer; a foreign timer id renders nothing, and our own id kills the
// timer and renders once. The timer is therefore pending only between a request and its tick.
TEST_F(DialogTest, TenRepaintRequestsGiveOneRender)
{
    Initialise();
    const int rendered = dialog.GetRenderCount();
    for (int i = 0; i < 10; ++i) {
        dialog.RequestRepaint();
    }
    ASSERT_EQ(host.timers, (std::vector<std::pair<int, int>>{{kRepaintTimerId, kRepaintTimerMs}}));
    dialog.OnTimer(4000);  // not ours
    EXPECT_EQ(dialog.GetRenderCount(), rendered);
    dialog.OnTimer(kRepaintTimerId);
    EXPECT_EQ(host.killed, std::vector<int>{kRepaintTimerId});
    EXPECT_EQ(dialog.GetRenderCount(), rendered + 1);
    // The next request starts the timer again.
    dialog.RequestRepaint();
    EXPECT_EQ(host.timers.size(), 2u);
}

// With printing off, Ctrl+P, a plain C and a plain F1 do nothing. Ctrl+C and Ctrl+Keypad3 each
// copy the whole client frame, and Ctrl+F1 ends with a picture. Once printing is on, Ctrl+P
// records a second end.
TEST_F(DialogTest, CtrlKeysCaptureAndCopyTheFrame)
{
    dialog.SetPrintingState(false);
    Initialise();
    dialog.OnKeyDown(DialogKey::P, true);
    dialog.OnKeyDown(DialogKey::C, false);
    dialog.OnKeyDown(DialogKey::F1, false);
    EXPECT_TRUE(host.ended.empty());
    EXPECT_TRUE(host.copied.empty());
    EXPECT_TRUE(dialog.GetPrintInfo().picture.IsNull());

    dialog.OnKeyDown(DialogKey::C, true);
    dialog.OnKeyDown(DialogKey::Keypad3, true);
    ASSERT_EQ(host.copied.size(), 2u);
    EXPECT_EQ(host.copied[0].size(), QSize(kClientWidth, kClientHeight));

    dialog.OnKeyDown(DialogKey::F1, true);  // prints whatever the printing state
    EXPECT_EQ(host.ended, std::vector<int>{kResultPicture});
    EXPECT_FALSE(dialog.GetPrintInfo().picture.IsNull());

    dialog.SetPrintingState(true);
    dialog.OnKeyDown(DialogKey::P, true);
    EXPECT_EQ(host.ended, (std::vector<int>{kResultPicture, kResultPicture}));
}

// Screen code 1 ends at once with a picture of the measurement screen (screen 0). Pixels at the
// frame's first and last rows and columns equal those of the front buffer.
TEST_F(DialogTest, PictureIsTheLastFinishedFrameWithItsScreenAndSize)
{
    Initialise(1, kAVL);
    ASSERT_EQ(host.ended, std::vector<int>{kResultPicture});
    const DMPrintInfo& info = dialog.GetPrintInfo();
    EXPECT_EQ(info.screen, 0);
    EXPECT_EQ(info.clientRect.right, kClientWidth);
    EXPECT_EQ(info.clientRect.bottom, kClientHeight);
    ASSERT_EQ(info.picture.width, kClientWidth);
    ASSERT_EQ(info.picture.height, kClientHeight);
    ASSERT_EQ(info.picture.pixels.size(), std::size_t(kClientWidth) * kClientHeight);
    const QImage& frame = dialog.FrontBuffer();
    for (int y : {0, 120, 678}) {
        for (int x : {0, 300, 1020}) {
            EXPECT_EQ(info.picture.pixels[std::size_t(y) * kClientWidth + x], frame.pixel(x, y));
        }
    }
    EXPECT_EQ(dialog.GetCurrentLead(), kAVL);
}

// The text stays empty until a rate is set, even though the rate defaults to 60. 72.9 is truncated
// to 72, and the unit comes from the language in force when the rate is set: "bpm" stays after
// switching to language 1 until 130.2 gives "lpm". Refused languages keep language 1.
TEST(DialogTexts, HeartRateTextKeepsTheUnitOfItsTimeAndLanguagesOutsideTheThreeAreRefused)
{
    CMeasurementDlg dialog;
    EXPECT_EQ(dialog.GetHeartRateText(), "");
    EXPECT_EQ(dialog.GetHeartRate(), 60.0f);
    dialog.SetHeartRate(72.9f);
    EXPECT_EQ(dialog.GetHeartRateText(), "72 bpm");
    EXPECT_TRUE(dialog.SetLanguage(1));
    EXPECT_EQ(dialog.GetHeartRateText(), "72 bpm");
    EXPECT_EQ(dialog.GetTexts().heartRateCaption, "FC");
    dialog.SetHeartRate(130.2f);
    EXPECT_EQ(dialog.GetHeartRateText(), "130 lpm");

    EXPECT_FALSE(dialog.SetLanguage(3));
    EXPECT_FALSE(dialog.SetLanguage(-1));
    EXPECT_EQ(dialog.GetLanguage(), 1);
    EXPECT_EQ(dialog.GetTexts().stLabels[2], "Pend. ST");

    // Captions follow the language at the next initialisation.
    EXPECT_EQ(dialog.GetCaptions().stLabels[2], "ST slope");
    // Texts follow the language at once, but captions change only at the next OnInitDialog.
    EXPECT_TRUE(dialog.SetLanguage(2));
    RecordingHost host;
    dialog.OnInitDialog(host);
    EXPECT_EQ(dialog.GetCaptions().stLabels[2], "Der. ST");
    EXPECT_EQ(dialog.GetCaptions().leadNames[0], "D1");
    EXPECT_EQ(dialog.GetCaptions().tooltips[0], "Aceitar mudanças e sair");
}

// The reference points into the dialog's own records, so it still shows them after Reset. Reset
// clears the beat, heart rate, J-ST distance, basal analysis and initialised state, but keeps
// previousR, the length, title, language and printing state.
TEST(DialogReset, ClearsTheBeatButKeepsTheSettingsOfTheProgram)
{
    CMeasurementDlg dialog;
    std::vector<float> samples(1000, 0.0f);
    SLeadInformation& lead = dialog.GetLeadInformation()[3];
    lead.samples = samples.data();
    lead.R = 500;
    lead.present[kR] = true;
    lead.basalRPresent = true;
    lead.previousR = -300;
    dialog.SetHeartRate(130.0f);
    dialog.SetJSTDistance(70.0f);
    dialog.SetBasalAnalysis(true);
    dialog.SetSignalLength(1000);
    dialog.SetTitle("Recovery");
    dialog.SetLanguage(1);
    dialog.SetPrintingState(false);
    dialog.Reset();
    EXPECT_EQ(lead.samples, nullptr);
    EXPECT_EQ(lead.R, 0);
    EXPECT_FALSE(lead.present[kR]);
    EXPECT_FALSE(lead.basalRPresent);
    EXPECT_EQ(lead.previousR, -300);
    EXPECT_EQ(dialog.GetHeartRate(), 60.0f);
    EXPECT_EQ(dialog.GetJSTDistance(), -1.0f);
    EXPECT_FALSE(dialog.GetBasalAnalysis());
    EXPECT_FALSE(dialog.IsInitialised());
    EXPECT_EQ(dialog.GetSignalLength(), 1000);
    EXPECT_EQ(dialog.GetTitle(), "Recovery");
    EXPECT_EQ(dialog.GetLanguage(), 1);
    EXPECT_FALSE(dialog.GetPrintingState());
}

}  // namespace
}  // namespace zave::measure
