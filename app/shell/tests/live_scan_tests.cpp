// The program scanning for real: the document's sampler records the acquisition's frames
// (played faster than real time), the sweep view draws them, and the heart rate reaches the
// rate bar.
#include "fast_signal_fixture.h"

#include "zave/views/mervane_view.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/database/zave_database.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/sim/bonte_device.h"
#include "zave/devices/sim/kip_device.h"
#include "zave/devices/sim/track_master_device.h"
#include "zave/docview/command.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/document_device_control.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/print/config_names.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/resource_ids.h"
#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace shell_test;

namespace {

constexpr UINT kScanStart = 32771;
constexpr UINT kScanPause = 32772;

class LiveScan : public FastSignalFixture {
protected:
    LiveScan() { previous_ = zave::sound::SetPlayer(std::make_shared<zave::sound::RecordingPlayer>()); }
    ~LiveScan() override
    {
        if (document && document->IsScanning())
            document->OnScanStop();
        Stop();
        zave::sound::SetPlayer(previous_);
    }
    // A patient of the database (a man of 50), made the study's patient as New Study does.
    void ChoosePatient()
    {
        QSqlQuery patient(document->GetDatabase().Handle());
        ASSERT_TRUE(patient.exec(QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni, sexo, nacimiento) "
                                                "VALUES ('Rui', 'Sousa', 'PT-5', 'Male', '1976-03-02') RETURNING ID")));
        ASSERT_TRUE(patient.next());
        TStudyActors actors;
        actors.patientId = patient.value(0).toInt();
        document->TakeStudyActors(actors);
    }
    // Start Test with the protocol of that name, once the sweep has moved on; the basal
    // pressures are accepted.
    void StartTestWith(const QString& name)
    {
        answerDialogs->stop();
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            if (auto* names = zave::docview::FindControl<QComboBox>(shown, 1190))
                names->setCurrentIndex(names->findText(name));
            shown->accept();
        });
        chooser.start(5);
        frame->SendCommand(zave::exercise::ergo_bar::kStartButton);
        chooser.stop();
        answerDialogs->start(50);
    }
    std::string RateText() const
    {
        auto* field = zave::docview::FindControl<CDisplayWnd>(frame->GetRateBar()->GetBody(), 2001);
        return field ? field->text().toStdString() : std::string();
    }

private:
    std::shared_ptr<zave::sound::Player> previous_;
};

// Pixels that are neither the paper nor its grid: the traces and the sweep head.
int TracePixels(const QImage& image, QRgb paper)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            const QColor p = QColor::fromRgb(paper);
            if (std::abs(c.red() - p.red()) + std::abs(c.green() - p.green()) + std::abs(c.blue() - p.blue()) > 120)
                ++count;
        }
    return count;
}

}  // namespace

TEST_F(LiveScan, ScanStartSweepsTheEcgAndShowsTheHeartRate)
{
    Start();
    ASSERT_TRUE(document->HasSampler());
    CScanView* view = frame->GetScanView();
    ASSERT_NE(view, nullptr);
    const QImage before = view->grab().toImage();
    const QRgb paper = before.pixel(before.width() / 2, 5);

    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(document->IsScanning());

    // Three seconds of frames, and the averaged rate of the first beats.
    ASSERT_TRUE(WaitFor([&] { return document->GetRecordedFrames() >= 3000; }, 60000));
    ASSERT_TRUE(WaitFor([&] { return document->GetHeartRate() > 0 && RateText() != "000"; }, 60000));
    const int rate = std::stoi(RateText());
    EXPECT_GT(rate, 30);
    EXPECT_LT(rate, 250);

    // Start is disabled once the sampler holds frames; Pause is offered while scanning.
    CCmdUI start(kScanStart), pause(kScanPause);
    frame->OnCmdMsg(kScanStart, CommandPhase::Update, &start);
    frame->OnCmdMsg(kScanPause, CommandPhase::Update, &pause);
    EXPECT_FALSE(start.IsEnabled());
    EXPECT_TRUE(pause.IsEnabled());

    const QImage during = view->grab().toImage();
    EXPECT_GT(TracePixels(during, paper), TracePixels(before, paper) + 200);
    Grab("live_scan");

    // File > Exit while scanning keeps the program and the recording, and says so once.
    const std::size_t told = app->messages.size();
    EXPECT_TRUE(frame->SendCommand(ID_APP_EXIT));
    EXPECT_EQ(app->GetMainWnd(), frame);
    EXPECT_TRUE(document->IsScanning());
    ASSERT_EQ(app->messages.size(), told + 1);
    EXPECT_EQ(app->messages.back(), "Stop the scan before closing the program. The recording goes on.");

    document->OnScanStop();
    EXPECT_FALSE(document->IsScanning());
}

TEST_F(LiveScan, StartTestRunsTheChosenProtocolAndNextMovesItsStage)
{
    Start();
    CErgoBar* bar = frame->GetStressTestBar();
    ASSERT_NE(bar, nullptr);
    CCmdUI start(zave::exercise::ergo_bar::kStartButton);
    frame->OnCmdMsg(start.m_nID, CommandPhase::Update, &start);
    EXPECT_FALSE(start.IsEnabled());  // no test before the scan runs

    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(WaitFor([&] { return document->GetRecordedFrames() >= 500; }, 60000));
    // The protocol choice and the basal pressures are answered with their first choices.
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));
    ASSERT_TRUE(bar->IsTestRunning());
    EXPECT_TRUE(document->IsTestStarted());
    CErgoProtocol* protocol = bar->GetProtocol();
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(document->GetDeviceType(), protocol->GetType());
    // A first test of the protocol gets a print configuration made for it.
    EXPECT_EQ(document->GetLastUsedProtocol(), protocol->GetName());
    EXPECT_EQ(document->GetLastUsedConfigPrint(), zave::print::PrintConfigNames::MakeConfigName(protocol->GetName()));

    const int stage = protocol->GetCurrentStageIndex();
    ASSERT_TRUE(frame->SendCommand(1184));
    EXPECT_EQ(protocol->GetCurrentStageIndex(), stage + 1);
    document->OnScanStop();
}

// Start Test offers the ramp after the protocols and runs the ramp built for the patient; the
// test starts when the protocol is chosen, not when the choice opened. Go to Recovery then
// gives every protocol the recovery duration of the settings, not only the running one.
TEST_F(LiveScan, StartTestRunsTheRampProtocolFromTheMomentItIsChosen)
{
    SetSetting("RecoveryDuration1", DWORD(321));
    Start();
    ChoosePatient();
    CErgoBar* bar = frame->GetStressTestBar();
    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(WaitFor([&] { return document->GetDisplayedSamples() > 0; }, 60000));

    answerDialogs->stop();
    QStringList offered;
    int shownAt = -1;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        auto* names = zave::docview::FindControl<QComboBox>(shown, 1190);
        if (!names) {
            shown->accept();  // the basal pressures
            return;
        }
        if (shownAt < 0) {
            shownAt = document->GetDisplayedSamples();
            for (int i = 0; i < names->count(); ++i)
                offered << names->itemText(i);
        }
        // The choice stays open until the sweep has moved on.
        if (document->GetDisplayedSamples() <= shownAt)
            return;
        names->setCurrentIndex(names->findText(QStringLiteral("Ramp protocol")));
        shown->accept();
    });
    chooser.start(5);
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));
    chooser.stop();
    answerDialogs->start(50);

    EXPECT_TRUE(offered.contains(QStringLiteral("Ramp protocol")));
    EXPECT_GE(offered.size(), int(frame->GetErgoProtocols().size()) + 1);
    ASSERT_TRUE(bar->IsTestRunning());
    CErgoProtocol* ramp = bar->GetProtocol();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp, frame->GetRampProtocol());
    EXPECT_EQ(ramp->GetName(), "Protocolo de Rampa");
    EXPECT_EQ(ramp->GetType(), "Treadmill_Rampa");
    EXPECT_EQ(document->GetDeviceType(), "Treadmill_Rampa");
    EXPECT_GE(ramp->GetStageCount(), 3);
    EXPECT_GT(bar->GetTestStartTime(), shownAt);

    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));  // Go to Recovery
    for (const auto& protocol : frame->GetErgoProtocols())
        EXPECT_EQ(protocol->GetStage(protocol->GetStageCount() - 1)->GetDuration(), 321) << protocol->GetName();
    EXPECT_EQ(ramp->GetStage(ramp->GetStageCount() - 1)->GetDuration(), 321);
    document->OnScanStop();
}

// A ramp test stopped with Scan > Stop ends its ramp: the next patient's test, after File > New,
// drives the treadmill with its own protocol's values only, never the old ramp's.
TEST_F(LiveScan, AStoppedRampTestLeavesTheNextTestsTreadmillAlone)
{
    SetSetting("SearchTreadmillOnStartup", DWORD(1));  // Kip
    zave::devices::sim::KipDevice kip(1);
    kip.MapAs("COM1");
    Start();
    ChoosePatient();
    CErgoBar* bar = frame->GetStressTestBar();
    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(WaitFor([&] { return document->GetDisplayedSamples() > 0; }, 60000));
    StartTestWith(QStringLiteral("Ramp protocol"));
    ASSERT_TRUE(bar->IsTestRunning());
    CErgoProtocol* ramp = frame->GetRampProtocol();
    ASSERT_NE(ramp, nullptr);
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kNextButton));  // the ramp runs
    ASSERT_TRUE(ramp->IsRampRunning());
    const rampa& row = ramp->GetRampRow();
    const std::string rampStart = zave::devices::KipFrame(1, zave::devices::KipValueCommand('V', row.startSpeed / 10.0f));
    EXPECT_TRUE(kip.WaitForFrame([&](const zave::devices::sim::Frame& f) { return f.bytes == rampStart; }));

    app->yesNoAnswer = IDYES;  // stop the test
    ASSERT_TRUE(frame->SendCommand(CMervaneDoc::kScanStopCommand));
    EXPECT_TRUE(WaitFor([&] { return !ramp->IsRampRunning(); }, 30000));

    app->yesNoAnswer = IDYES;  // the stopped study, too short to save, is let go
    frame->SendCommand(ID_FILE_NEW);
    ChoosePatient();
    zave::exercise::DocumentDeviceControl& control = document->GetDocumentDeviceControl();
    control.WaitForCommands();
    kip.ClearFrames();
    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(WaitFor([&] { return document->IsScanning(); }, 60000));
    StartTestWith(QStringLiteral("Bruce"));
    ASSERT_TRUE(bar->IsTestRunning());
    CErgoProtocol* bruce = bar->GetProtocol();
    ASSERT_NE(bruce, nullptr);
    ASSERT_EQ(bruce->GetName(), "Bruce");
    control.WaitForCommands();
    auto* first = dynamic_cast<CErgoProtocolStageTreadmill*>(bruce->GetStage(0));
    ASSERT_NE(first, nullptr);
    const std::vector<std::string> expected{
        zave::devices::KipFrame(1, ""), zave::devices::KipFrame(1, "GO"),
        zave::devices::KipFrame(1, zave::devices::KipValueCommand('E', first->GetGrade() / 100.0f)),
        zave::devices::KipFrame(1, zave::devices::KipValueCommand('V', first->GetSpeed() / 100.0f))};
    std::vector<std::string> heard;
    for (const auto& f : kip.ValidFrames())
        heard.push_back(f.bytes);
    EXPECT_EQ(heard, expected);
    document->OnScanStop();
}

// Scan > Stop while the recovery stage's pressure prompt is open and the treadmill is being set
// to the recovery speed (1.5 km/h; below the Track Master's minimum of 1.5 mph, which the user
// is told): stopping waits for the treadmill's commands, and those never wait for the window,
// so the stop returns, the treadmill stops and the study is saved, whatever the make.
class ScanStopDuringRecovery : public LiveScan, public ::testing::WithParamInterface<DWORD> {};

TEST_P(ScanStopDuringRecovery, StopsTheTreadmillAndSavesTheStudy)
{
    const DWORD make = GetParam();
    SetSetting("SearchTreadmillOnStartup", make);
    SetSetting("SerialPortNumber", DWORD(0));  // COM1, for the makes that do not search
    std::unique_ptr<zave::devices::sim::PtyDevice> treadmill;
    std::function<bool()> running;
    if (make == zave::exercise::kTrackMaster) {
        auto device = std::make_unique<zave::devices::sim::TrackMasterDevice>();
        running = [d = device.get()] { return d->Running(); };
        treadmill = std::move(device);
    } else if (make == zave::exercise::kBonte) {
        auto device = std::make_unique<zave::devices::sim::BonteDevice>();
        running = [d = device.get()] { return d->Running(); };
        treadmill = std::move(device);
    } else {
        auto device = std::make_unique<zave::devices::sim::KipDevice>(1);
        running = [d = device.get()] { return d->Running(); };
        treadmill = std::move(device);
    }
    treadmill->MapAs("COM1");
    Start();
    ChoosePatient();
    CErgoBar* bar = frame->GetStressTestBar();
    ASSERT_TRUE(frame->SendCommand(kScanStart));
    // A recording long enough to be saved, then Start Test and at once Recovery.
    ASSERT_TRUE(WaitFor([&] { return document->GetLastQrsFrame() > CMervaneDoc::kLeastSavedQrsFrame; }, 240000));
    StartTestWith(QStringLiteral("Bruce"));
    ASSERT_TRUE(bar->IsTestRunning());
    document->GetDocumentDeviceControl().WaitForCommands();
    ASSERT_TRUE(running());
    treadmill->ClearFrames();
    const auto studies = [&] {
        QSqlQuery query(document->GetDatabase().Handle());
        return query.exec(QStringLiteral("SELECT COUNT(*) FROM Estudios")) && query.next() ? query.value(0).toInt() : -1;
    };
    const int studiesBefore = studies();
    const std::string minimumText = "The Track Master minimum speed is 1.5 mph";
    const auto minimumNotices = [&] { return std::count(app->messages.begin(), app->messages.end(), minimumText); };
    ASSERT_EQ(minimumNotices(), 0);

    // Recovery, confirmed. Its pressure prompt stays open; the user stops the scan from there
    // once the treadmill has its recovery grade and speed, or a few seconds on if the speed
    // never comes.
    answerDialogs->stop();
    std::optional<std::chrono::steady_clock::time_point> promptSeen;
    bool promptOpen = false, stopped = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!dynamic_cast<CBloodPressure*>(modal)) {
            if (auto* question = qobject_cast<QDialog*>(modal))
                question->accept();  // "go to recovery?"
            return;
        }
        if (!promptSeen)
            promptSeen = std::chrono::steady_clock::now();
        const bool valuesSent = treadmill->ValidFrames().size() >= 2;
        if (!valuesSent && std::chrono::steady_clock::now() - *promptSeen < std::chrono::seconds(2))
            return;
        user.stop();
        promptOpen = true;
        answerDialogs->start(50);  // whatever the stop itself asks is answered
        app->yesNoAnswer = IDYES;
        frame->SendCommand(CMervaneDoc::kScanStopCommand);
        stopped = true;
    });
    user.start(5);
    frame->SendCommand(zave::exercise::ergo_bar::kStartButton);  // Recovery
    user.stop();
    answerDialogs->start(50);
    ASSERT_TRUE(promptOpen);
    ASSERT_TRUE(stopped);

    EXPECT_FALSE(document->IsScanning());
    EXPECT_TRUE(document->IsTestComplete());
    EXPECT_EQ(studies(), studiesBefore + 1);
    EXPECT_TRUE(WaitFor([&] { return !running(); }));
    if (make == zave::exercise::kTrackMaster) {
        // The minimum is told once, after the prompt it came under.
        EXPECT_TRUE(WaitFor([&] { return minimumNotices() > 0; }));
        EXPECT_EQ(minimumNotices(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Makes, ScanStopDuringRecovery,
                         ::testing::Values(DWORD(zave::exercise::kTrackMaster), DWORD(zave::exercise::kKipTreadmill),
                                           DWORD(zave::exercise::kBonte)),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return info.param == zave::exercise::kTrackMaster ? std::string("TrackMaster")
                                    : info.param == zave::exercise::kBonte     ? std::string("Bonte")
                                                                               : std::string("Kip");
                         });

// The ramp is chosen by the patient's age and sex: a study whose patient's record cannot be read
// gets no ramp (not one for age 0 and the women's table), and the user is told why.
TEST_F(LiveScan, TheRampIsNeverBuiltForAStudyWithoutItsPatient)
{
    Start();
    CErgoBar* bar = frame->GetStressTestBar();
    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(WaitFor([&] { return document->GetDisplayedSamples() > 0; }, 60000));
    const std::size_t before = app->messages.size();
    StartTestWith(QStringLiteral("Ramp protocol"));
    EXPECT_FALSE(bar->IsTestRunning());
    EXPECT_FALSE(document->IsTestStarted());
    EXPECT_EQ(frame->GetRampProtocol(), nullptr);
    ASSERT_EQ(app->messages.size(), before + 1);
    EXPECT_EQ(app->messages.back(), FormatResourceString(5000));
    EXPECT_NE(app->messages.back().find("patient's record could not be read"), std::string::npos);
    document->OnScanStop();
}

// A test stopped while the database refuses every new study: the study stays with the program
// through File > New, a study search closed without a study and the window's close, unless
// the user lets it go on purpose.
TEST_F(LiveScan, AStudyTheDatabaseRefusedStaysThroughEveryRoadThatWouldReplaceOrCloseIt)
{
    Start();
    ChoosePatient();
    ASSERT_EQ(document->GetDatabase().GetEngine(), DatabaseEngine::SQLite);
    {
        QSqlQuery refuse(document->GetDatabase().Handle());
        ASSERT_TRUE(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Estudios "
                                               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
    }
    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(WaitFor([&] { return document->GetLastQrsFrame() > CMervaneDoc::kLeastSavedQrsFrame; }, 240000));
    StartTestWith(QStringLiteral("Bruce"));
    ASSERT_TRUE(frame->GetStressTestBar()->IsTestRunning());
    app->yesNoAnswer = IDYES;  // the stop is confirmed
    ASSERT_TRUE(frame->SendCommand(CMervaneDoc::kScanStopCommand));
    ASSERT_FALSE(document->IsScanning());
    const std::string notSaved = "The study could not be saved: ";
    ASSERT_EQ(app->messages.back().rfind(notSaved, 0), 0u) << app->messages.back();

    const UINT frames = document->GetRecordedFrames();
    const std::size_t events = document->GetErgoEventArray().size();
    ASSERT_GT(events, 0u);
    app->yesNoAnswer = IDNO;  // any question beyond those answered below keeps the study
    // The road asked exactly these (each message begins so); TRUE when it left the study as it was.
    const auto keptAfter = [&](const char* road, std::size_t shown, const std::vector<std::string>& asked) {
        std::vector<std::string> shownNow(app->messages.begin() + std::ptrdiff_t(shown), app->messages.end());
        EXPECT_EQ(shownNow.size(), asked.size()) << road;
        for (std::size_t i = 0; i < std::min(asked.size(), shownNow.size()); ++i)
            EXPECT_EQ(shownNow[i].rfind(asked[i], 0), 0u) << road << ": " << shownNow[i];
        EXPECT_TRUE(app->questionAnswers.empty()) << road;
        return app->GetMainWnd() == frame && document->IsModified() && document->GetStudyId() == -1 &&
               document->GetRecordedFrames() == frames && document->GetErgoEventArray().size() == events;
    };
    const std::string ask = FormatResourceString(CMervaneDoc::kSaveUnstoredBeforeReplacingText);
    const std::string notStored = FormatResourceString(CMervaneDoc::kReplaceWithoutStudyText);
    const std::string loses = FormatResourceString(CMervaneDoc::kReplaceLosesRecordingText);

    // File > New: Cancel; No, then No at the last warning; Yes, the save refused again, Yes to
    // going on without the study, then No at the last warning.
    const struct {
        std::deque<int> answers;
        std::vector<std::string> asked;
    } fileNew[] = {{{IDCANCEL}, {ask}},
                   {{IDNO, IDNO}, {ask, loses}},
                   {{IDYES, IDYES, IDNO}, {ask, notSaved, notStored, loses}}};
    for (const auto& c : fileNew) {
        const std::size_t shown = app->messages.size();
        app->questionAnswers = c.answers;
        frame->SendCommand(ID_FILE_NEW);
        ASSERT_TRUE(keptAfter("File > New", shown, c.asked)) << c.answers.size() << " answers";
    }

    // File > Open Study, the search closed with Cancel, then left with OK and no study chosen.
    int searches = 0;
    seeDialog = [&searches](QWidget* modal) { searches += dynamic_cast<CSearchTest*>(modal) != nullptr; };
    for (const bool cancel : {true, false}) {
        const std::size_t shown = app->messages.size();
        QTimer closer;
        if (cancel) {
            answerDialogs->stop();
            QObject::connect(&closer, &QTimer::timeout, [&searches] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* search = dynamic_cast<CSearchTest*>(modal)) {
                    ++searches;
                    search->reject();
                } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                    other->done(QDialog::Accepted);  // a new study's dialog, were one to open
                }
            });
            closer.start(5);
        }
        frame->SendCommand(CMervaneDoc::kOpenStudyCommand);
        closer.stop();
        answerDialogs->start(50);
        ASSERT_TRUE(keptAfter(cancel ? "search cancelled" : "search left with OK", shown, {}));
    }
    seeDialog = nullptr;
    EXPECT_EQ(searches, 2);

    // The window's close: Yes to closing the study, the save refused again, Yes to closing the
    // program without it, then No at the last warning.
    const std::size_t shown = app->messages.size();
    app->questionAnswers = {IDYES, IDYES, IDNO};
    frame->close();
    EXPECT_TRUE(keptAfter("the window's close", shown,
                          {FormatResourceString(CMervaneDoc::kCloseStudyQuestionText), notSaved,
                           FormatResourceString(CMervaneDoc::kCloseWithoutStudyText),
                           FormatResourceString(CMervaneDoc::kLoseRecordingText)}));
}
