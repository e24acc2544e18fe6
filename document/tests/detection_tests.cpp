// The document's real-time detection: R waves from the study's sampler through the pulse rate
// to the heart rate, the heart-rate alarm, the QRS beep and the patient's age.
#include "zave/testing/document/document_fixture.h"

#include "zave/testing/signal/library_recording.h"
#include "zave/testing/document/recording_host.h"
#include "zave/core/frame_messages.h"
#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <mutex>

using namespace document_test;

namespace {

// A document whose new studies sample from frames in memory.
class SamplingDocument : public TestDocument {
public:
    std::vector<beat_testing::Frame> frames;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        auto sampler = zave::testing::FakeSampler::Make(frames);
        return zave::com::ComPtr<ISampler>(sampler.Get());
    }
};

// The rate bar's values, kept apart from the alarm's blinks that come from a thread of their own.
class RateFieldHost : public RecordingHost {
public:
    void SendFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != zave::frame::WM_SET_BAR_FIELD || wParam != zave::frame::kRateField)
            return;
        std::lock_guard lock(mutex);
        rates.push_back(int(lParam));
    }
    std::vector<int> Rates()
    {
        std::lock_guard lock(mutex);
        return rates;
    }

private:
    std::mutex mutex;
    std::vector<int> rates;  // the R-R intervals the bar is to show, 0 for no number
};

class Detection : public DocumentFixture {
protected:
    Detection() { previous_ = zave::sound::SetPlayer(player); }
    ~Detection() override
    {
        document.reset();
        zave::sound::SetPlayer(previous_);
    }

    SamplingDocument& Doc()
    {
        if (!document)
            document = std::make_unique<SamplingDocument>();
        return static_cast<SamplingDocument&>(*document);
    }
    // The speaker tones asked for so far: the QRS beep played on the caller's own thread.
    std::size_t Tones() const
    {
        std::size_t n = 0;
        for (const auto& played : player->Sounds())
            n += played.tone;
        return n;
    }
    void SetLimits(DWORD tachy, DWORD brady)
    {
        SetSetting("AlarmTachy", tachy);
        SetSetting("AlarmBrady", brady);
        Doc().LoadAlarmLimits();
    }

    std::shared_ptr<zave::sound::RecordingPlayer> player = std::make_shared<zave::sound::RecordingPlayer>();
    RateFieldHost host;  // outlives the document and its alarm thread

private:
    std::shared_ptr<zave::sound::Player> previous_;
};

}  // namespace

// Ten seconds of the acquisition library's ECG, frame by frame through the study's detector:
// the R waves reach the document and the averaged rate is the recording's 80 a minute.
TEST_F(Detection, FramesOfTheStudysSamplerBecomeTheHeartRate)
{
    constexpr int kFrames = 10000;
    Doc().frames = beat_testing::LibraryRecording(kFrames);
    NewStudy();
    Doc().SetRateLead(1);  // lead II
    for (UINT f = 0; f < UINT(kFrames); ++f)
        Doc().GetRWave()->OnSample(f);
    EXPECT_EQ(Doc().GetLastAnalysedFrame(), DWORD(kFrames - 1));
    const auto& detected = Doc().GetRWave()->GetDetected();
    ASSERT_GE(detected.size(), 12u);
    EXPECT_EQ(Doc().GetLastQrsFrame(), detected.back().first);
    EXPECT_EQ(detected.back().second, Doc().frames[detected.back().first][1]);
    EXPECT_NEAR(Doc().GetHeartRate(), 80, 1);

    // A new study starts the list again.
    NewStudy();
    EXPECT_EQ(Doc().GetRWave()->GetDetectedCount(), 0);
}

// Beats that stop: the recording's ECG, then a flat line. The rate shown falls below the
// bradycardia limit as the time since the last R wave grows, the alarm sounds, and ten seconds
// after the last beat the bar shows no number. Beats coming back take the display back.
TEST_F(Detection, WhenBeatsStopTheRateFallsWithTheAlarmAndThenShowsNoNumber)
{
    constexpr int kBeating = 10000;
    constexpr int kFlat = 12000;
    Doc().frames = beat_testing::LibraryRecording(kBeating);
    beat_testing::Frame flat;
    flat.fill(kSampleOffset);
    Doc().frames.insert(Doc().frames.end(), kFlat, flat);
    const std::vector<beat_testing::Frame> again = beat_testing::LibraryRecording(kBeating);
    Doc().frames.insert(Doc().frames.end(), again.begin(), again.end());
    Doc().SetHost(&host);
    SetLimits(180, 40);
    NewStudy();
    Doc().SetRateLead(1);

    UINT f = 0;
    for (; f < UINT(kBeating); ++f)
        Doc().GetRWave()->OnSample(f);
    EXPECT_NEAR(Doc().GetHeartRate(), 80, 1);
    EXPECT_FALSE(Doc().IsAlarmActive());
    const std::size_t beating = host.Rates().size();
    const DWORD lastBeat = Doc().GetLastQrsFrame();

    for (; f < UINT(kBeating + kFlat); ++f)
        Doc().GetRWave()->OnSample(f);
    EXPECT_EQ(Doc().GetLastQrsFrame(), lastBeat);  // the flat line has no R wave
    const std::vector<int> rates = host.Rates();
    ASSERT_GT(rates.size(), beating + 2);
    // Each shown rate lies below the limit of 40 a minute and below the one before it.
    for (std::size_t i = beating; i + 1 < rates.size(); ++i) {
        EXPECT_GT(rates[i], 1500) << i;
        if (i > beating) {
            EXPECT_GT(rates[i], rates[i - 1]) << i;
        }
    }
    EXPECT_EQ(rates.back(), 0);
    EXPECT_EQ(Doc().GetHeartRate(), 0);
    EXPECT_TRUE(Doc().IsAlarmActive());

    for (; f < Doc().frames.size(); ++f)
        Doc().GetRWave()->OnSample(f);
    EXPECT_NEAR(Doc().GetHeartRate(), 80, 1);
    EXPECT_FALSE(Doc().IsAlarmActive());
}

TEST_F(Detection, TheAlarmStartsOnlyBeyondTheLimitAndEndsOnlyInsideIt)
{
    SetLimits(120, 40);
    Doc().OnHeartRate(500);
    EXPECT_EQ(Doc().GetHeartRate(), 120);
    EXPECT_FALSE(Doc().IsAlarmActive());
    SetLimits(119, 40);
    Doc().OnHeartRate(500);
    EXPECT_TRUE(Doc().IsAlarmActive());
    Doc().OnHeartRate(504);  // 119: on the limit, the alarm goes on
    EXPECT_TRUE(Doc().IsAlarmActive());
    Doc().OnHeartRate(600);
    EXPECT_FALSE(Doc().IsAlarmActive());
    Doc().OnHeartRate(2000);  // 30, below the bradycardia limit
    EXPECT_TRUE(Doc().IsAlarmActive());
    Doc().EndAlarm();
    EXPECT_FALSE(Doc().IsAlarmActive());
}

// With the PC speaker chosen the beep is played on the detecting thread, so the test sees it
// at once.
TEST_F(Detection, RWavesBeepUnlessAnAlarmIsActiveOrTheBeepIsOff)
{
    SetSetting("MervaneScan_UsePCSpeaker", DWORD(1));
    SetSetting("alarmBeep", DWORD(1));  // alarm sound off
    Doc().LoadSettings();
    Doc().ApplySoundPreferences();
    SetLimits(180, 40);
    Doc().OnQrsDetected(5000);
    EXPECT_EQ(Tones(), 1u);

    Doc().OnHeartRate(300);  // 200 a minute
    ASSERT_TRUE(Doc().IsAlarmActive());
    Doc().OnQrsDetected(5300);
    Doc().TriggerBeep();
    EXPECT_EQ(Tones(), 1u);

    Doc().EndAlarm();
    Doc().OnQrsDetected(5600);
    EXPECT_EQ(Tones(), 2u);
    SetSetting("beepOn", DWORD(1));  // QRS beep off
    Doc().LoadSettings();
    Doc().ApplySoundPreferences();
    Doc().OnQrsDetected(5900);
    EXPECT_EQ(Tones(), 2u);
    EXPECT_EQ(Doc().GetLastQrsFrame(), 5900u);
    for (const auto& played : player->Sounds())
        EXPECT_NE(played.wave, zave::sound::kAlarmWave);
}

// The rate bar's percentage counts from 220 - age whoever the patient is, the remainder dropped:
// 136 a minute at 50 is 80 % for a woman too, 151 a minute at 40 is 83 % (83.9), with a sex
// recorded or not.
TEST_F(Detection, TheRateBarsPercentIsOfTwoHundredTwentyMinusTheAgeForEveryPatient)
{
    QSqlQuery insert(Doc().GetDatabase().Handle());
    const int year = QDate::currentDate().year();
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO Pacientes (ID, nombre, sexo, nacimiento) VALUES "
                                           "(7, 'Ana', 'F', '%1-01-01T00:00:00'), (8, 'Rui', 'M', '%2-01-01T00:00:00'), "
                                           "(9, 'Alex', '', '%2-01-01T00:00:00'), (10, 'Eva', 'F', '%2-01-01T00:00:00')")
                                .arg(year - 50)
                                .arg(year - 40)));
    RecordingHost bar;
    Doc().SetHost(&bar);
    const struct {
        int patient, rr, percent;
    } cases[] = {{7, 441, 80}, {8, 397, 83}, {9, 397, 83}, {10, 397, 83}};  // 136 and 151 a minute
    for (const auto& c : cases) {
        Doc().actors.patientId = c.patient;
        NewStudy();
        Doc().PrepareDetectionForScan();
        bar.notices.clear();
        Doc().OnHeartRate(c.rr);
        const Notice shown{zave::frame::WM_SET_BAR_FIELD, zave::frame::kRatePercentField, c.percent};
        EXPECT_NE(std::find(bar.notices.begin(), bar.notices.end(), shown), bar.notices.end()) << c.patient;
    }
    Doc().SetHost(nullptr);
}

TEST_F(Detection, ThePatientsAgeIsReadOnceFromTheRecord)
{
    QSqlQuery insert(Doc().GetDatabase().Handle());
    const int year = QDate::currentDate().year() - 40;
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO Pacientes (ID, nombre, nacimiento) VALUES (7, 'Ana', '%1-03-04T00:00:00')")
                                .arg(year)));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO Pacientes (ID, nombre, nacimiento) VALUES (8, 'Sin fecha', '1899-12-30T00:00:00')")));
    struct Case {
        int patient;
        int age;
    };
    for (Case c : {Case{7, 40}, Case{8, 0}, Case{99, 0}}) {
        Doc().actors.patientId = c.patient;
        NewStudy();
        Doc().PrepareDetectionForScan();
        EXPECT_EQ(Doc().GetPatientAge(), c.age) << c.patient;
    }
}

// Each measured beat gives the plot bar the ST level of the lead the analyser follows, in mV; a
// beat whose ST point of that lead was not found, or a lead the frames do not hold, gives none.
TEST_F(Detection, AMeasuredBeatGivesThePlotTheStLevelOfItsFollowedLeadInMillivolts)
{
    using namespace quenvar::beatPoints;
    Doc().SetHost(&host);
    CBeatPoints beat(5000, 4200, 5800);
    for (int lead : {1, 6}) {
        beat.SetPoint(lead, kIsoelectric, 4900, 1000);
        beat.SetPoint(lead, kJ, 5040, 1100);
    }
    beat.SetPoint(1, kST1, 5100, 850);  // 150 µV below the reference
    for (int channel : {1, 6, 0, 15, -1})
        Doc().OnBeatMeasured(beat, channel);
    EXPECT_EQ(host.stValues, (std::vector<double>{-0.15}));
}
