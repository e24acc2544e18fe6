// The scan commands: their rules on their own, then the document running them on a sampler
// that only counts what it is asked.
#include "zave/testing/document/document_fixture.h"
#include "zave/testing/document/recording_host.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/scan_rules.h"
#include "zave/core/frame_messages.h"
#include "zave/core/settings.h"
#include "zave/testing/fake_sampler.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace document_test {
namespace {

using zave::scan::ScanCommandState;
using zave::testing::FakeSampler;

// ---- rules -------------------------------------------------------------------------------

TEST(ScanRules, SpeedStepsStopAtTheEndsOfTheTable)
{
    // Seven ascending speeds; each case gives the index StepSpeedIndex lands on, and -1 means no
    // step is taken. For 30, which is not in the table, +1 goes to 50 at index 2 and -1 goes to 25
    // at index 1. For 900, above the top, -1 goes to 800 at index 6. For 5, below the bottom, +1
    // goes to 10 at index 0.
    const SHORT speeds[7] = {10, 25, 50, 100, 200, 400, 800};
    const struct {
        SHORT current;
        int direction;
        int index;
    } cases[] = {{25, +1, 2},  {25, -1, 0},  {800, +1, -1}, {10, -1, -1}, {400, +1, 6},
                 {30, +1, 2},  {30, -1, 1},  {900, +1, -1}, {900, -1, 6}, {5, -1, -1}, {5, +1, 0}};
    // The streamed current speed and direction identify which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(zave::scan::StepSpeedIndex(speeds, c.current, c.direction), c.index)
            << c.current << " " << c.direction;
}

// Pause takes two presses to settle. The first press only requests it, the second makes it take
// effect, and the third clears both flags, so the cycle starts over.
TEST(ScanRules, PauseRunsThroughItsTwoStagesAndBack)
{
    // A default PauseState has neither flag set, which is where the first press starts from.
    zave::scan::PauseState state;
    state = zave::scan::PressPause(state);
    EXPECT_EQ(std::tie(state.requested, state.paused), std::tuple(1, 0));
    state = zave::scan::PressPause(state);
    EXPECT_EQ(std::tie(state.requested, state.paused), std::tuple(1, 1));
    state = zave::scan::PressPause(state);
    EXPECT_EQ(std::tie(state.requested, state.paused), std::tuple(0, 0));
}

// The enabling rules read only the ScanCommandState fields. Fields left out of each designated
// initializer keep their defaults.
TEST(ScanRules, EnablingOfTheScanAndFileCommands)
{
    // Idle with a sampler: Start is offered, and nothing is recorded yet to stop or save.
    ScanCommandState idle{.hasSampler = true};
    EXPECT_TRUE(zave::scan::CanStart(idle));
    EXPECT_FALSE(zave::scan::CanStop(idle));
    EXPECT_FALSE(zave::scan::CanSave(idle));
    EXPECT_FALSE(zave::scan::CanSaveAs(idle));
    EXPECT_FALSE(zave::scan::CanStart(ScanCommandState{}));  // no sampler
    // A stored study opened without its signal: its empty recording is not for a new scan.
    EXPECT_FALSE(zave::scan::CanStart(ScanCommandState{.hasSampler = true, .storedStudy = true}));

    // A running scan can be stopped or paused, but neither a new study nor Save As is offered
    // while it records.
    ScanCommandState scanning{.hasSampler = true, .recordedFrames = 100, .scanning = true};
    EXPECT_FALSE(zave::scan::CanStart(scanning));
    EXPECT_TRUE(zave::scan::CanStop(scanning));
    EXPECT_TRUE(zave::scan::CanPause(scanning));
    EXPECT_FALSE(zave::scan::CanStartNewStudy(scanning));
    EXPECT_FALSE(zave::scan::CanSaveAs(scanning));
    // Showing the channels frame takes Stop away even though the scan still runs.
    scanning.channelsFrameVisible = true;
    EXPECT_FALSE(zave::scan::CanStop(scanning));

    // Stopped with frames kept, Start is no longer offered because a recording already exists.
    // Save As is offered, while Save needs a started test, a change or a stored study.
    ScanCommandState stopped{.hasSampler = true, .recordedFrames = 100};
    EXPECT_FALSE(zave::scan::CanStart(stopped));
    EXPECT_TRUE(zave::scan::CanSaveAs(stopped));
    EXPECT_FALSE(zave::scan::CanSave(stopped));
    stopped.testStarted = true;
    EXPECT_TRUE(zave::scan::CanSave(stopped));
    // Save is enabled by changed or storedStudy alone, even with no sampler and no frames.
    EXPECT_TRUE(zave::scan::CanSave(ScanCommandState{.changed = true}));
    EXPECT_TRUE(zave::scan::CanSave(ScanCommandState{.storedStudy = true}));
}

TEST(ScanRules, GainsReviewMovesAndTheShownStoredTime)
{
    // A step that would overshoot lands on the value given instead. Up from 15.9 gives 16, not
    // 16.15, and down from 0.1 gives 0, not -0.15.
    EXPECT_FLOAT_EQ(zave::scan::StepGain(15.9f, 0.25f), 16.0f);
    EXPECT_FLOAT_EQ(zave::scan::StepGain(0.1f, -0.25f), 0.0f);
    // ReviewEnd goes 1000 frames back from the size, floored at zero: 5000 gives 4000 and 700
    // gives 0. ReviewBack steps 250 back, again floored at zero.
    EXPECT_EQ(zave::scan::ReviewEnd(700), 0u);
    EXPECT_EQ(zave::scan::ReviewEnd(5000), 4000u);
    EXPECT_EQ(zave::scan::ReviewBack(100), 0u);
    EXPECT_EQ(zave::scan::ReviewBack(1000), 750u);
    // A line filter that is off turns on at the given default (0 to 2), and one that is on turns
    // off (1 to 0).
    EXPECT_EQ(zave::scan::ToggleLineFilter(0, 2), 2);
    EXPECT_EQ(zave::scan::ToggleLineFilter(1, 2), 0);
    // DWORD(-1000) wraps to a huge unsigned value, which is shown as 0 instead of a huge time.
    EXPECT_EQ(zave::scan::ShownStoredTime(DWORD(-1000)), 0);
    EXPECT_EQ(zave::scan::ShownStoredTime(3000), 3000);
    // The packed value carries the gain in the high word and the speed in the low word: 150 << 16
    // | 25.
    EXPECT_EQ(zave::scan::SpeedGainValue(25, 150.0f), LPARAM(150 << 16 | 25));
}

// ComputeMaxMets takes the largest mets of the inner events only. The stored 72 reads as 7.2, so
// mets are kept in tenths. VO2 is mets times 3.5, and an empty list gives zero.
TEST(ScanRules, MaxMetsLeavesOutTheFirstAndLastEvent)
{
    std::vector<TErgoEvent> events(4);
    events[0].mets = 200;  // left out
    events[1].mets = 45;
    events[2].mets = 72;
    events[3].mets = 300;  // left out
    const zave::scan::MaxMets best = zave::scan::ComputeMaxMets(events);
    EXPECT_FLOAT_EQ(best.mets, 7.2f);
    EXPECT_FLOAT_EQ(best.vo2, 7.2f * 3.5f);
    EXPECT_FLOAT_EQ(zave::scan::ComputeMaxMets({}).mets, 0.0f);
}

// ---- the document ------------------------------------------------------------------------

class ScanDocument : public TestDocument {
public:
    // The recording host is attached for the document's whole life and detached before the base
    // destructor runs.
    ScanDocument() { SetHost(&host); }
    ~ScanDocument() override { SetHost(nullptr); }

    // Every sampler the document asks for is this one fake, so tests can read what it was told.
    zave::com::ComPtr<FakeSampler> fake = FakeSampler::Make();
    RecordingHost host;
    // Refers to the host's notice list, so posted frame notices can be read off the document.
    std::vector<Notice>& notices = host.notices;
    // The save dialog returns this answer; it defaults to IDOK so saves go ahead unless a test
    // says otherwise.
    int saveDialogAnswer = IDOK;
    int saveDialogs = 0;
    BOOL saveSucceeds = TRUE;
    int saves = 0;
    // The value the position dialog hands back to the review position command.
    DWORD positionChosen = 0;
    int stimulationEnabled = 0;
    int stimulationChannel = 0;

    using CMervaneDoc::SetLastQrsFrame;

protected:
    // Counts each sampler created and gives out the fake through its ISampler interface.
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        ++samplersCreated;
        zave::com::ComPtr<ISampler> sampler;
        fake.As(sampler);
        return sampler;
    }
    int RunSavePreferenceDialog(CSavePreference_Dlg&) override
    {
        ++saveDialogs;
        return saveDialogAnswer;
    }
    // Stands in for the real store: it only counts the attempt and reports success or failure as
    // saveSucceeds says.
    SaveOutcome SaveStudyOnStop(bool) override
    {
        ++saves;
        return saveSucceeds ? SaveOutcome::Stored : SaveOutcome::Failed;
    }
    // Always accepts, and fills in positionChosen as the position the user picked.
    BOOL RunPositionDialog(DWORD& position) override
    {
        position = positionChosen;
        return TRUE;
    }
    // Always accepts, and returns the configured enable flag and channel.
    BOOL RunStimulationDialog(int& enabled, int& channel) override
    {
        enabled = stimulationEnabled;
        channel = stimulationChannel;
        return TRUE;
    }
};

class ScanFixture : public DocumentFixture {
protected:
    // Builds the document on first use and starts a new study on it once. The fixture's document
    // member owns it through the base type, so a typed pointer is kept alongside.
    ScanDocument& Doc()
    {
        if (!document) {
            auto made = std::make_unique<ScanDocument>();
            doc_ = made.get();
            document = std::move(made);
            NewStudy();
        }
        return *doc_;
    }
    // The fake behind the document's sampler, used to set the recorded size and read back configs
    // and call counts.
    FakeSampler& Sampler() { return *Doc().fake.Get(); }
    // Runs a command through the document's command routing and fails the test if no handler takes
    // it.
    void Run(UINT id) { EXPECT_TRUE(Doc().OnCmdMsg(id, CommandPhase::Execute, nullptr)) << id; }
    CCmdUI State(UINT id) { return zave::docview::QueryCommandState(Doc(), id); }
    // Reads a DWORD from the general settings key. It starts at 0xDEAD, a value none of the tests
    // expects.
    static DWORD Setting(const char* name)
    {
        CRegKey key;
        key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ);
        DWORD value = 0xDEAD;
        key.QueryDWORDValue(name, value);
        return value;
    }
    // Gains of the active monitoring channels only; inactive channels are skipped.
    std::vector<float> MonitoringGains()
    {
        std::vector<float> gains;
        CGlobalProtocol* protocol = Doc().GetMonitoringProtocol();
        for (int i = 0; i < protocol->GetChannelCount(); ++i)
            if (protocol->GetChannelDescriptor(i)->IsActive())
                gains.push_back(protocol->GetChannelDescriptor(i)->GetGain());
        return gains;
    }

private:
    ScanDocument* doc_ = nullptr;
};

// Start is offered only before any recording exists. After Stop, Save As replaces it.
TEST_F(ScanFixture, StartRunsTheSamplerAndIsNotOfferedAgainAfterStop)
{
    ScanDocument& doc = Doc();
    EXPECT_TRUE(State(CMervaneDoc::kScanStartCommand).IsEnabled());
    EXPECT_FALSE(State(CMervaneDoc::kScanStopCommand).IsEnabled());
    EXPECT_FALSE(State(CMervaneDoc::kScanPauseCommand).IsEnabled());

    Run(CMervaneDoc::kScanStartCommand);
    EXPECT_TRUE(doc.IsScanning());
    EXPECT_TRUE(doc.IsScanStarted());
    EXPECT_EQ(Sampler().Begins(), 1);
    ASSERT_FALSE(Sampler().Configs().empty());
    // ScanCloseOK reads 0 while the scan runs and 1 once Stop has ended it.
    EXPECT_EQ(Setting("ScanCloseOK"), 0u);
    EXPECT_FALSE(State(CMervaneDoc::kScanStartCommand).IsEnabled());
    EXPECT_TRUE(State(CMervaneDoc::kScanStopCommand).IsEnabled());
    EXPECT_FALSE(State(ID_FILE_NEW).IsEnabled());

    // 5000 frames recorded, with the last QRS never set, so no R wave falls beyond the first
    // minute.
    Sampler().SetSize(5000);
    // Yes answers the stop confirmation.
    app.answer = IDYES;
    Run(CMervaneDoc::kScanStopCommand);
    EXPECT_FALSE(doc.IsScanning());
    EXPECT_EQ(Sampler().Ends(), 1);
    // A blood-pressure prompt still open belongs to no running stage any more.
    EXPECT_EQ(std::count(doc.host.calls.begin(), doc.host.calls.end(), "EndStagePrompts"), 1);
    EXPECT_EQ(Setting("ScanCloseOK"), 1u);
    EXPECT_FALSE(State(CMervaneDoc::kScanStartCommand).IsEnabled());
    EXPECT_TRUE(State(ID_FILE_SAVE_AS).IsEnabled());
    // No R wave beyond the first minute: nothing was saved.
    EXPECT_EQ(doc.saves, 0);
    // Without a save, the recording is not marked finished.
    EXPECT_FALSE(doc.IsRecordingFinished());
}

// While the scan runs no study replaces the recording and no beat is measured: each says why, once.
TEST_F(ScanFixture, OpenStudyAndMeasuringWhileScanningSayWhyAndKeepTheRecording)
{
    // Open Study and beat measurement both refuse while the scan runs, and each gives a single
    // message.
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kScanStartCommand);
    app.messages.clear();
    // The search would succeed, but it must not even be shown.
    doc.searchResult = IDOK;
    Run(CMervaneDoc::kOpenStudyCommand);
    // The study search was never shown, and the sampler was not ended.
    EXPECT_EQ(doc.searches, 0);
    EXPECT_TRUE(doc.IsScanning());
    EXPECT_EQ(Sampler().Ends(), 0);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], "Stop the scan before opening a study. The recording goes on.");

    // The measurement tool's click on the recording being made says why no beat is measured.
    app.messages.clear();
    // A refused measurement returns FALSE.
    EXPECT_FALSE(doc.OpenBeatMeasurementsAt(1000));
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], "Stop the scan before measuring a beat. The recording goes on.");
}

// Once the scan has ended no rate is measured: the rate panel is asked for no number.
TEST_F(ScanFixture, TheRatePanelShowsNoRateOnceTheScanEnds)
{
    // After the scan ends, the rate field gets 0 and the percent field gets kNoRatePercent.
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kScanStartCommand);
    doc.OnHeartRate(740);
    // Returns the lParam of the last bar-field notice posted for the given field, or nothing if
    // there was none.
    const auto lastShown = [&doc](zave::frame::BarField field) {
        std::optional<LPARAM> value;
        for (const Notice& notice : doc.notices)
            if (notice.message == zave::frame::WM_SET_BAR_FIELD && notice.wParam == WPARAM(field))
                value = notice.lParam;
        return value;
    };
    // OnHeartRate posts the rate as it is.
    ASSERT_EQ(lastShown(zave::frame::kRateField), LPARAM(740));
    Run(CMervaneDoc::kScanEndCommand);
    EXPECT_EQ(lastShown(zave::frame::kRateField), LPARAM(0));
    EXPECT_EQ(lastShown(zave::frame::kRatePercentField), zave::frame::kNoRatePercent);
}

// The per-frame hook feeds the frame's test-control bar while a scan runs, from the first study
// of the run on.
TEST_F(ScanFixture, FramesReachTheTestControlBarWhileScanning)
{
    // Records every frame number the document forwards to the test-control bar.
    struct CountingBar : CDataAnalizer {
        std::vector<UINT> frames;
        void OnSample(UINT frame) override { frames.push_back(frame); }
    } bar;
    ScanDocument& doc = Doc();
    doc.host.testBar = &bar;
    // Frame 10 arrives before Start and frame 13 after End; neither reaches the bar.
    doc.OnSamplePending(10);
    Run(CMervaneDoc::kScanStartCommand);
    doc.OnSamplePending(11);
    doc.OnSamplePending(12);
    Run(CMervaneDoc::kScanEndCommand);
    doc.OnSamplePending(13);
    EXPECT_EQ(bar.frames, (std::vector<UINT>{11, 12}));
    doc.host.testBar = nullptr;
}

// Answering No to the stop question leaves the sampler running, though the study is flagged
// stopped.
TEST_F(ScanFixture, StopAnsweredNoKeepsScanningAndNoIsTheDefault)
{
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kScanStartCommand);
    app.answer = IDNO;
    Run(CMervaneDoc::kScanStopCommand);
    EXPECT_TRUE(doc.IsScanning());
    EXPECT_TRUE(doc.IsStudyStopped());
    EXPECT_EQ(Sampler().Ends(), 0);
    ASSERT_FALSE(app.types.empty());
    EXPECT_EQ(app.messages.back(), "Are you sure you want\nto stop the scanning process?");
    // MB_DEFBUTTON2 makes No the default answer.
    EXPECT_EQ(app.types.back(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

// A treadmill held for the scan is let go at Stop, whether the study is kept or not, so that
// the next test searches for it again.
TEST_F(ScanFixture, StopLetsTheTreadmillGoWithoutASave)
{
    // Each serial port points at a path that does not exist, so no treadmill is found. The driver
    // is still held, and Stop must release it.
    ScanDocument& doc = Doc();
    CRegKey ports;
    ASSERT_EQ(ports.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\SerialPorts"), ERROR_SUCCESS);
    for (const char* port : {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"})
        ports.SetStringValue(port, (root.path() / "no-such-port").c_str());
    Run(CMervaneDoc::kScanStartCommand);
    // Set after Start, so it takes effect only for the later StartTreadmill.
    SetSetting("SearchTreadmillOnStartup", DWORD(1));
    doc.SetDeviceType("Treadmill");
    doc.GetDocumentDeviceControl().StartTreadmill(300, 0);
    ASSERT_TRUE(doc.GetDocumentDeviceControl().HasTreadmillDriver());  // held though not found
    app.answer = IDYES;
    Run(CMervaneDoc::kScanStopCommand);
    // No test was started, so Stop saves nothing and still lets the driver go.
    EXPECT_EQ(doc.saves, 0);
    EXPECT_FALSE(doc.GetDocumentDeviceControl().HasTreadmillDriver());
}

// A QRS at frame 60001 lies past the first minute of 60000 frames, so Stop with a started test
// saves once and finishes the recording.
TEST_F(ScanFixture, StopAfterATestSavesTheStudy)
{
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kScanStartCommand);
    doc.SetTestStarted();
    doc.SetLastQrsFrame(60001);
    app.answer = IDYES;
    Run(CMervaneDoc::kScanStopCommand);
    EXPECT_EQ(doc.saves, 1);
    EXPECT_TRUE(doc.IsRecordingFinished());
}

// Three presses return to running. The fourth only requests a pause, which takes effect when the
// sweep view calls OnScanPause at its sweep end.
TEST_F(ScanFixture, PauseTakesEffectAtTheSweepEndAndAThirdPressRunsOn)
{
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kScanStartCommand);
    for (int i = 0; i < 3; ++i)
        Run(CMervaneDoc::kScanPauseCommand);
    EXPECT_FALSE(doc.IsPaused());
    EXPECT_FALSE(doc.IsPauseRequested());

    Run(CMervaneDoc::kScanPauseCommand);
    EXPECT_TRUE(doc.IsPauseRequested());
    EXPECT_FALSE(doc.IsPaused());
    // 1000 frames swept before the pause holds.
    doc.OnSweepEnd(1000);
    doc.OnScanPause();  // the sweep view at the end of its sweep
    EXPECT_TRUE(doc.IsPaused());
    EXPECT_EQ(State(CMervaneDoc::kScanPauseCommand).GetCheck(), 1);
    doc.OnSweepEnd(500);  // frames of the pause
    // Time runs on through the pause to 1500, while the displayed samples stay at the 1000 shown
    // before it.
    EXPECT_EQ(doc.GetCurrentTime(), 1500u);
    EXPECT_EQ(doc.GetDisplayedSamples(), 1000);
}

// Review moves follow ReviewEnd and ReviewBack on the fake's size. 700 frames give an end of 0;
// 5000 give 4000, forward adds 250, and two steps back give 3750.
TEST_F(ScanFixture, ReviewMovesStayWithinTheRecording)
{
    ScanDocument& doc = Doc();
    Sampler().SetSize(700);
    Run(CMervaneDoc::kReviewEndCommand);
    EXPECT_EQ(doc.GetCurrentPosition(), 0u);
    Sampler().SetSize(5000);
    Run(CMervaneDoc::kReviewEndCommand);
    EXPECT_EQ(doc.GetCurrentPosition(), 4000u);
    Run(CMervaneDoc::kReviewForwardCommand);
    EXPECT_EQ(doc.GetCurrentPosition(), 4250u);
    Run(CMervaneDoc::kReviewBackCommand);
    Run(CMervaneDoc::kReviewBackCommand);
    EXPECT_EQ(doc.GetCurrentPosition(), 3750u);
    Run(CMervaneDoc::kReviewBeginCommand);
    EXPECT_EQ(doc.GetCurrentPosition(), 0u);
    // The position dialog's answer is taken as the position without any check against the recorded
    // size.
    doc.positionChosen = 61000;
    Run(CMervaneDoc::kReviewPositionCommand);
    EXPECT_EQ(doc.GetCurrentPosition(), 61000u);
}

// The line filter starts off with a default of 2. Each filter command sends a new sampler config,
// records a CFilterChange in the review protocol, posts a bar-field notice and, for the line
// filter, stores FilterL.
TEST_F(ScanFixture, FilterCommandsSendTheConfigurationAndRecordTheChange)
{
    SetSetting("LineFilterDefault", DWORD(2));
    SetSetting("FilterL", DWORD(0));
    ScanDocument& doc = Doc();
    // The newest entry in the review protocol's change list, or null if it is not a filter change.
    const auto lastChange = [&doc] {
        return std::dynamic_pointer_cast<CFilterChange>(doc.GetReviewProtocol()->GetChanges().back());
    };

    Run(CMervaneDoc::kLineFilterCommand);
    ASSERT_FALSE(Sampler().Configs().empty());
    EXPECT_EQ(Sampler().Configs().back().LineFilter, 2);
    ASSERT_TRUE(lastChange());
    // Change kinds as the assertions show them: 1 for the line filter, 2 for muscle and 3 for
    // baseline.
    EXPECT_EQ(lastChange()->GetKind(), 1);
    EXPECT_EQ(lastChange()->GetFilterValue(), 2);
    EXPECT_EQ(doc.notices.back(), (Notice{zave::frame::WM_SET_BAR_FIELD, 32884, 2}));
    EXPECT_EQ(Setting("FilterL"), 2u);

    // A second press turns the filter off, and 0 is what is sent and posted.
    Run(CMervaneDoc::kLineFilterCommand);
    EXPECT_EQ(Sampler().Configs().back().LineFilter, 0);
    EXPECT_EQ(doc.notices.back(), (Notice{zave::frame::WM_SET_BAR_FIELD, 32884, 0}));

    Run(CMervaneDoc::kBaselineFilter030Command);
    EXPECT_EQ(Sampler().Configs().back().HighPass, 2);
    EXPECT_EQ(lastChange()->GetKind(), 3);
    EXPECT_EQ(lastChange()->GetFilterValue(), 2);
    EXPECT_EQ(doc.notices.back(), (Notice{zave::frame::WM_SET_BAR_FIELD, 32890, 2}));

    Run(CMervaneDoc::kMuscleFilterCommand);
    EXPECT_EQ(Sampler().Configs().back().Artifact, 1);
    EXPECT_EQ(lastChange()->GetKind(), 2);
}

// The printed filter legend is the filter bar's: from the start of the recording, and after a
// change from the change on.
TEST_F(ScanFixture, ThePrintedFilterCaptionIsWhatTheSamplerFiltered)
{
    // The settings read at Start set the sampler's filters. The print caption is looked up by
    // frame, so a change made later applies only from the change on.
    SetSetting("FilterL", DWORD(1));
    SetSetting("FilterBaseLine", DWORD(1));
    SetSetting("FilterM", DWORD(0));
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kScanStartCommand);
    ASSERT_FALSE(Sampler().Configs().empty());
    EXPECT_EQ(Sampler().Configs().back().LineFilter, 1);
    EXPECT_EQ(Sampler().Configs().back().HighPass, 1);
    zave::print::PrintStudy& study = doc.GetPrintStudy();
    // HighPass 1 is captioned as the 0.15 Hz baseline.
    EXPECT_EQ(study.GetFilterCaption(0), "B-0.15Hz L:on M:off");
    Run(CMervaneDoc::kMuscleFilterCommand);
    // The muscle filter turned on after Start leaves frame 0's caption unchanged.
    EXPECT_EQ(study.GetFilterCaption(0), "B-0.15Hz L:on M:off");
    EXPECT_EQ(study.GetFilterCaption(60000), "B-0.15Hz L:on M:on");
}

// The first press opens zone 0 at size 1000. The second, at 4000, closes it, posts its length of
// 3000, stores 3000 samples and resets the zone index to -1.
TEST_F(ScanFixture, AutoSaveKeepsTheZoneBetweenItsTwoPresses)
{
    ScanDocument& doc = Doc();
    Sampler().SetSize(1000);
    Run(CMervaneDoc::kAutoSaveCommand);
    EXPECT_TRUE(doc.IsZoneRecording());
    EXPECT_EQ(State(CMervaneDoc::kAutoSaveCommand).GetCheck(), 1);
    EXPECT_EQ(doc.notices.back(), (Notice{zave::frame::WM_AUTOSAVE_STATE, 1, 0}));
    EXPECT_EQ(doc.GetRecordingZone(), 0);

    Sampler().SetSize(4000);
    Run(CMervaneDoc::kAutoSaveCommand);
    EXPECT_FALSE(doc.IsZoneRecording());
    EXPECT_EQ(doc.notices.back(), (Notice{zave::frame::WM_AUTOSAVE_STATE, 0, 3000}));
    EXPECT_EQ(doc.GetStoredSamples(), 3000u);
    EXPECT_EQ(doc.GetRecordingZone(), -1);
    ASSERT_EQ(doc.GetStoreZones().size(), 1u);
    EXPECT_EQ(doc.GetStoreZones()[0]->GetStart(), 1000u);
    EXPECT_EQ(doc.GetStoreZones()[0]->GetEnd(), 4000u);
}

// Gain commands set every active monitoring channel. Stepping up from x16 stays at 16, stepping
// down from x0 stays at 0, and up from 0 gives 0.25.
TEST_F(ScanFixture, GainCommandsSetAndStepTheMonitoringChannels)
{
    Doc();
    Run(CMervaneDoc::kGain025Command);
    for (float gain : MonitoringGains())
        EXPECT_FLOAT_EQ(gain, 0.25f);
    // Offset 5 from the first gain command is x16, as the assertions confirm.
    Run(CMervaneDoc::kFirstGainCommand + 5);  // x 16
    Run(CMervaneDoc::kGainUpCommand);
    for (float gain : MonitoringGains())
        EXPECT_FLOAT_EQ(gain, 16.0f);
    Run(CMervaneDoc::kFirstGainCommand);  // x 0
    Doc().OnGainDown();
    for (float gain : MonitoringGains())
        EXPECT_FLOAT_EQ(gain, 0.0f);
    Run(CMervaneDoc::kGainUpCommand);
    for (float gain : MonitoringGains())
        EXPECT_FLOAT_EQ(gain, 0.25f);
}

// Speed commands index the same seven-speed table from the first speed command. Steps past either
// end change nothing.
TEST_F(ScanFixture, SpeedCommandsAndTheirStepsAtTheTableEnds)
{
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kGain150Command);
    Run(CMervaneDoc::kFirstSpeedCommand + 6);
    EXPECT_EQ(doc.GetMonitoringSpeed(), 800);
    EXPECT_EQ(doc.GetMonitoringProtocol()->GetSpeed(), 800);
    // The speed notice packs the gain set just before (150) with the speed (800).
    EXPECT_EQ(doc.notices.back(), (Notice{zave::frame::WM_SET_BAR_FIELD, 1004, LPARAM(150 << 16 | 800)}));
    EXPECT_EQ(State(CMervaneDoc::kFirstSpeedCommand + 6).GetCheck(), 1);
    EXPECT_EQ(State(CMervaneDoc::kFirstSpeedCommand).GetCheck(), 0);
    const std::size_t notices = doc.notices.size();
    doc.OnSpeedUp();
    EXPECT_EQ(doc.GetMonitoringSpeed(), 800);
    // No notice is posted when the speed cannot change.
    EXPECT_EQ(doc.notices.size(), notices);  // nothing to change
    doc.OnSpeedDown();
    EXPECT_EQ(doc.GetMonitoringSpeed(), 400);
    Run(CMervaneDoc::kFirstSpeedCommand);
    doc.OnSpeedDown();
    EXPECT_EQ(doc.GetMonitoringSpeed(), 10);
    doc.OnSpeedUp();
    EXPECT_EQ(doc.GetMonitoringSpeed(), 25);
}

// The study stays changed through a cancelled save dialog and through a failed save. Only the
// successful save from CanCloseFrame clears both flags.
TEST_F(ScanFixture, SaveKeepsTheChangedFlagUntilTheStudyIsSaved)
{
    ScanDocument& doc = Doc();
    doc.SetLastQrsFrame(70000);
    doc.SetStudyChanged(TRUE);
    app.answer = IDNO;  // the study is kept once its save did not go through

    doc.saveDialogAnswer = IDCANCEL;
    // The queued Yes is used by the save question before the fallback answer applies.
    app.questionAnswers = {IDYES};  // to the save question before another study
    EXPECT_FALSE(doc.SaveModified());
    // Closing the frame also refuses while the save does not go through.
    EXPECT_FALSE(doc.CanCloseFrame(nullptr));
    EXPECT_TRUE(doc.IsStudyChanged());
    EXPECT_EQ(doc.saves, 0);

    doc.saveDialogAnswer = IDOK;
    doc.saveSucceeds = FALSE;
    app.questionAnswers = {IDYES};
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_TRUE(doc.IsStudyChanged());
    // The failed save still counts as one attempt.
    EXPECT_EQ(doc.saves, 1);

    doc.saveSucceeds = TRUE;
    // With the store succeeding, closing the frame saves a second time and clears the changed and
    // modified flags.
    EXPECT_TRUE(doc.CanCloseFrame(nullptr));
    EXPECT_FALSE(doc.IsStudyChanged());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.saves, 2);
}

// Another study replacing one that was never stored asks first: Yes goes on to the save
// format, Cancel keeps it, and No lets it go only after the last warning that its recording is
// lost for good (No, the default there, keeps it).
TEST_F(ScanFixture, AStudyNeverStoredIsReplacedOnlyOnPurpose)
{
    // Both prompts come from resources; only their openings are checked before they serve as
    // expected messages.
    const std::string ask = FormatResourceString(CMervaneDoc::kSaveUnstoredBeforeReplacingText);
    const std::string loses = FormatResourceString(CMervaneDoc::kReplaceLosesRecordingText);
    ASSERT_EQ(ask.rfind("The current study is not stored in the database.", 0), 0u) << ask;
    ASSERT_EQ(loses.rfind("Replacing the study now loses its recording for good", 0), 0u) << loses;
    // Each case gives the queued answers, whether SaveModified lets the study go, how many save
    // dialogs were shown and the messages asked in order.
    const struct {
        std::deque<int> answers;
        BOOL replaced;
        int saveDialogs;
        std::vector<std::string> asked;
    } cases[] = {{{IDYES}, TRUE, 1, {ask}},
                 {{IDCANCEL}, FALSE, 0, {ask}},
                 {{IDNO, IDNO}, FALSE, 0, {ask, loses}},
                 {{IDNO, IDYES}, TRUE, 0, {ask, loses}}};
    // Study id -1 marks a study never stored, and a QRS at 70000 puts an R wave past the first
    // minute.
    ScanDocument& doc = Doc();
    ASSERT_EQ(doc.GetStudyId(), -1);
    doc.SetLastQrsFrame(70000);
    for (const auto& c : cases) {
        doc.SetStudyChanged(TRUE);
        doc.saveDialogs = 0;
        app.messages.clear();
        app.types.clear();
        app.questionAnswers = c.answers;
        // Any question beyond the queued answers gets Cancel, so an unexpected extra question
        // would keep the study.
        app.answer = IDCANCEL;
        EXPECT_EQ(doc.SaveModified(), c.replaced) << c.answers.size() << " " << c.answers.front();
        EXPECT_EQ(app.messages, c.asked);
        // Only the button bits of the first question are checked, which leaves its icon free.
        EXPECT_EQ(app.types[0] & 0xF, UINT(MB_YESNOCANCEL));
        if (app.types.size() > 1) {
            EXPECT_EQ(app.types[1], UINT(MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2));
        }
        EXPECT_EQ(doc.saveDialogs, c.saveDialogs);
        // Every queued answer was used, so no case asked fewer questions than planned.
        EXPECT_TRUE(app.questionAnswers.empty());
    }
}

// A recording without an R wave after its first minute is not saved, and is dropped only when
// the user says so; the message says what was found: a recording of a minute or less cannot
// have such a wave at all.
TEST_F(ScanFixture, ShortRecordingsAreNotSavedAndAreDroppedOnlyWhenTheUserSaysSo)
{
    // The recording size picks the reason given: 41000 and 60000 frames count as a minute or less,
    // while 90000 is longer but has no R wave past the minute.
    const struct {
        UINT recorded;  // frames
        const char* why;
    } cases[] = {
        {41000, "This recording lasts a minute or less: a study is saved only when an R wave is detected after "
                "the first minute of its recording."},
        {60000, "This recording lasts a minute or less: a study is saved only when an R wave is detected after "
                "the first minute of its recording."},
        {90000, "No R wave was detected after the first minute of the recording, so "},
    };
    ScanDocument& doc = Doc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        Sampler().SetSize(c.recorded);
        // The last QRS is placed 1000 frames before the recording's end or before frame 60000,
        // whichever comes first: 40000, 59000 and 59000.
        doc.SetLastQrsFrame(std::min<DWORD>(c.recorded, 60000) - 1000);
        doc.SetStudyChanged(TRUE);
        app.messages.clear();
        // Save refuses before any dialog and gives one message.
        Run(ID_FILE_SAVE);
        EXPECT_EQ(doc.saveDialogs, 0);
        EXPECT_EQ(doc.saves, 0);
        ASSERT_EQ(app.messages.size(), 1u);
        EXPECT_EQ(app.messages.back().rfind(c.why, 0), 0u) << app.messages.back();
        EXPECT_NE(app.messages.back().find("Nothing was saved; the recording stays open."), std::string::npos);
        EXPECT_TRUE(doc.IsStudyChanged());

        // Closing asks; No keeps the recording, Yes drops it.
        app.answer = IDNO;
        EXPECT_FALSE(doc.SaveModified());
        EXPECT_FALSE(doc.CanCloseFrame(nullptr));
        // One message from Save, and one each from SaveModified and CanCloseFrame.
        ASSERT_EQ(app.messages.size(), 3u);
        EXPECT_EQ(app.messages.back().rfind(c.why, 0), 0u) << app.messages.back();
        EXPECT_NE(app.messages.back().find("lose the recording?"), std::string::npos) << app.messages.back();
        app.answer = IDYES;
        // Yes drops the recording without storing it.
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_EQ(doc.saves, 0);
    }
}

// A recording in which no test was started is not saved as a study, and another study replaces
// it only when the user says so (No, the default, keeps it); a study search closed without a
// choice keeps it too. A study with nothing recorded gives way without a word, and a test too
// short to be saved is told as such.
TEST_F(ScanFixture, ARecordingWithoutATestIsReplacedOnlyWhenTheUserSaysSo)
{
    // With nothing recorded, SaveModified gives way silently. After a 15000-frame scan without a
    // test, replacing asks once with No as the default.
    ScanDocument& doc = Doc();
    app.messages.clear();
    EXPECT_TRUE(doc.SaveModified()) << "nothing recorded";
    EXPECT_TRUE(app.messages.empty());

    // After Stop saved nothing, IsModified is false, yet the unsaved recording is still guarded.
    Run(CMervaneDoc::kScanStartCommand);
    Sampler().SetSize(15000);
    app.answer = IDYES;
    Run(CMervaneDoc::kScanStopCommand);
    ASSERT_FALSE(doc.IsModified());
    app.messages.clear();
    app.types.clear();
    app.answer = IDNO;
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], "No stress test was started in this recording, so it is not saved as a study: a "
                               "study is saved when Stop ends a test begun with Start Test.\nReplace it with "
                               "another study and lose the recording?");
    EXPECT_EQ(app.types[0], UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));

    // A cancelled study search must leave the recording and the new-study dialog count unchanged.
    const int newStudies = doc.dialogsShown;
    doc.searchResult = IDCANCEL;
    Run(CMervaneDoc::kOpenStudyCommand);
    EXPECT_EQ(doc.dialogsShown, newStudies) << "the closed search keeps the recording";
    EXPECT_EQ(doc.GetRecordedFrames(), 15000u);
    app.answer = IDYES;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(doc.saves, 0);

    // With a test started but its last QRS at 14000, inside the first minute, the too-short
    // question is asked instead.
    doc.SetTestStarted();
    doc.SetLastQrsFrame(14000);
    app.messages.clear();
    app.answer = IDNO;
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].rfind("This recording lasts a minute or less", 0), 0u) << app.messages[0];
}

// File > Exit asks as File > New does before a recording no save keeps is lost: after "Do you
// want to close the current study?" (Yes its default), the loss question fitted to closing, whose
// No (the default) keeps the program open with the recording. A test too short to be saved asks
// its own question; a study with nothing recorded closes on the first question alone.
TEST_F(ScanFixture, ExitAsksBeforeARecordingNoSaveKeepsIsLost)
{
    // AskCloseStudy asks the close question first. After a Yes, the loss question applies only
    // when a recording would be lost without a save.
    ScanDocument& doc = Doc();
    const std::string close = "Do you want to close the current study?";
    const std::string untested = "No stress test was started in this recording, so it is not saved as a study: a "
                                 "study is saved when Stop ends a test begun with Start Test.\nClose the program "
                                 "and lose the recording?";
    const UINT closeType = MB_YESNO | MB_ICONQUESTION;
    const UINT lossType = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    // Runs one exit with queued answers and Cancel as the fallback, and checks that every queued
    // answer was used.
    const auto exit = [&](std::deque<int> answers) {
        app.messages.clear();
        app.types.clear();
        app.questionAnswers = std::move(answers);
        app.answer = IDCANCEL;
        const BOOL closed = doc.AskCloseStudy();
        EXPECT_TRUE(app.questionAnswers.empty());
        return closed;
    };
    Run(CMervaneDoc::kScanStartCommand);
    Sampler().SetSize(15000);
    app.answer = IDYES;
    Run(CMervaneDoc::kScanStopCommand);
    ASSERT_FALSE(doc.IsModified());
    ASSERT_FALSE(doc.IsTestStarted());
    // No to the close question ends there, with the recording kept.
    EXPECT_FALSE(exit({IDNO}));
    EXPECT_EQ(app.messages, std::vector<std::string>{close});
    EXPECT_FALSE(exit({IDYES, IDNO}));
    EXPECT_EQ(app.messages, (std::vector<std::string>{close, untested}));
    EXPECT_EQ(app.types, (std::vector<UINT>{closeType, lossType}));
    EXPECT_EQ(doc.GetRecordedFrames(), 15000u) << "No keeps the recording";

    // With a test too short to save, the second question is the short-recording one, fitted to
    // closing.
    doc.SetTestStarted();
    doc.SetLastQrsFrame(14000);
    EXPECT_FALSE(exit({IDYES, IDNO}));
    ASSERT_EQ(app.messages.size(), 2u);
    EXPECT_EQ(app.messages[1].rfind("This recording lasts a minute or less", 0), 0u) << app.messages[1];
    EXPECT_TRUE(app.messages[1].ends_with("Close it and lose the recording?")) << app.messages[1];
    EXPECT_EQ(app.types[1], lossType);

    // Yes to both closes without storing anything.
    EXPECT_TRUE(exit({IDYES, IDYES}));
    EXPECT_EQ(doc.saves, 0);

    // A fresh study with nothing recorded closes on the first question alone.
    NewStudy();
    Sampler().SetSize(0);
    EXPECT_TRUE(exit({IDYES})) << "nothing recorded";
    EXPECT_EQ(app.messages, std::vector<std::string>{close});
}

TEST_F(ScanFixture, ARestartGoesOnWithTheRecordingAndTheShownFilters)
{
    // RestartScan resumes the fake without a second Begin and keeps its 12000 frames. The one
    // config it sends repeats the filters chosen during the scan.
    ScanDocument& doc = Doc();
    Run(CMervaneDoc::kScanStartCommand);
    Run(CMervaneDoc::kMuscleFilterCommand);
    Run(CMervaneDoc::kBaselineFilter005Command);
    Sampler().SetSize(12000);
    const std::size_t sent = Sampler().Configs().size();

    EXPECT_TRUE(doc.RestartScan());
    EXPECT_EQ(Sampler().Resumes(), 1);
    EXPECT_EQ(Sampler().Begins(), 1);  // only the Start
    EXPECT_EQ(Sampler().Size(), 12000u);
    ASSERT_EQ(Sampler().Configs().size(), sent + 1);
    EXPECT_EQ(Sampler().Configs().back().Artifact, 1);
    // Baseline filter 0.05 is HighPass 0.
    EXPECT_EQ(Sampler().Configs().back().HighPass, 0);
    // The line filter sent matches the document's ECG config.
    EXPECT_EQ(Sampler().Configs().back().LineFilter, doc.GetEcgConfig().LineFilter);
}

// Enabling stimulation puts its channel at slot 30 of the channel map. Disabling writes 16 there
// but keeps the value, and only Start clears it.
TEST_F(ScanFixture, StimulationPutsItsChannelIntoTheChannelMap)
{
    ScanDocument& doc = Doc();
    doc.stimulationEnabled = 1;
    doc.stimulationChannel = 3;
    Run(CMervaneDoc::kStimulationCommand);
    EXPECT_EQ(doc.GetChannelMap()[30], 3);
    EXPECT_EQ(doc.GetStimulationOn(), 1);
    doc.stimulationEnabled = 0;
    Run(CMervaneDoc::kStimulationCommand);
    EXPECT_EQ(doc.GetChannelMap()[30], 16);
    EXPECT_EQ(doc.GetStimulationValue(), 3);
    // Start clears the settings.
    Run(CMervaneDoc::kScanStartCommand);
    EXPECT_EQ(doc.GetStimulationValue(), 0);
}

TEST_F(ScanFixture, TogglesOfTriggerModeAndSounds)
{
    ScanDocument& doc = Doc();
    // The menu text names the mode the toggle switches to, so it reads Free Mode while in trigger
    // mode.
    EXPECT_EQ(State(CMervaneDoc::kTriggerModeCommand).GetText(), "&Trigger Mode\tCtrl+T");
    Run(CMervaneDoc::kTriggerModeCommand);
    EXPECT_TRUE(doc.IsTriggerMode());
    EXPECT_EQ(State(CMervaneDoc::kTriggerModeCommand).GetText(), "&Free Mode\tCtrl+T");
    // With a trigger channel the frame's trigger field is told the mode and the channel's input,
    // when the channel is chosen and at every toggle.
    CChannelDescriptor* channel = doc.GetMonitoringProtocol()->GetChannelDescriptor(0);
    // Choosing a trigger channel reports the current mode (still trigger), and the toggle then
    // reports free mode, each time with the channel's input.
    doc.SetTriggerDescriptor(channel);
    Run(CMervaneDoc::kTriggerModeCommand);
    EXPECT_EQ(doc.host.triggerShown,
              (std::vector<std::pair<BOOL, std::string>>{{TRUE, channel->GetInput()}, {FALSE, channel->GetInput()}}));

    const BOOL beep = doc.IsQrsBeepOn();
    Run(CMervaneDoc::kQrsBeepCommand);
    EXPECT_NE(doc.IsQrsBeepOn(), beep);
    // beepOn is stored inverted, so after the toggle it equals the state before it.
    EXPECT_EQ(Setting("beepOn"), beep ? 1u : 0u);  // stored inverted
    Run(CMervaneDoc::kPcSpeakerCommand);
    // The PC speaker's check mark and its stored setting both follow the toggled state.
    EXPECT_EQ(State(CMervaneDoc::kPcSpeakerCommand).GetCheck(), doc.IsPcSpeakerOn() ? 1 : 0);
    EXPECT_EQ(Setting("MervaneScan_UsePCSpeaker"), doc.IsPcSpeakerOn() ? 1u : 0u);
}

}  // namespace
}  // namespace document_test
