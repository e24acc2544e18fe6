// Real-time detection of the study document: the per-frame hook, R waves, the heart rate and
// its alarm. Everything but the Prepare/Load/Apply steps runs on the sampler's worker thread;
// the scan lock is taken only around the counters it guards and never while calling out.

#include "zave/document/mervane_doc.h"

#include "zave/database/recordset.h"
#include "zave/database/ui/people_records.h"
#include "zave/core/frame_messages.h"
#include "zave/analysis/ergo_plot_rules.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/log.h"
#include "zave/sound.h"

#include <QDate>

#include <array>

namespace {

// The beat analyser measures beats only after the first two seconds.
constexpr DWORD kFirstAnalysedBeat = 2000;

}  // namespace

// ---- the detector and the averager --------------------------------------------------------

void CRWave::OnSample(UINT frame)
{
    m_pDocument->SetLastAnalysedFrame(frame);
    if (Detect(frame))
        m_pDocument->OnQrsDetected(frame);
    if (CPulseRate* rate = m_pDocument->GetPulseRate())
        rate->OnFrame(frame, m_pDocument->GetAlarmBrady());
}

BOOL CRWave::Detect(UINT frame)
{
    if (!zave::detect::IsExaminedFrame(frame) || m_Channel < 0 || m_Channel > 15)
        return FALSE;
    zave::com::ComPtr<ISampler> sampler = m_pDocument->GetSampler();
    if (!sampler)
        return FALSE;
    std::array<SHORT, 16> words{};
    if (FAILED(sampler->GetRTBlock(INT(frame) * 16, words.data(), UINT(words.size()))))
        return FALSE;
    const SHORT word = words[std::size_t(m_Channel)];
    if (!zave::detect::RWaveStep(m_State, frame, double(word) - kSampleOffset))
        return FALSE;
    m_Detected.emplace_back(frame, word);
    return TRUE;
}

void CPulseRate::OnBeat(UINT frame)
{
    if (std::optional<int> mean = m_Watch.OnBeat(frame))
        m_pDocument->OnHeartRate(*mean);
}

void CPulseRate::OnFrame(UINT frame, int bradycardiaLimit)
{
    if (std::optional<zave::detect::ShownRate> shown = m_Watch.OnFrame(frame, bradycardiaLimit))
        m_pDocument->OnBeatsStopped(*shown);
}

// ---- the document's part -------------------------------------------------------------------

void CMervaneDoc::OnSamplePending(UINT frame)
{
    if (!IsScanning())
        return;
    if (frame < kMaxScanFrames) {
        m_ScanTimeLimitHit.store(false, std::memory_order_relaxed);
        if (m_RWave)
            m_RWave->OnSample(frame);
        if (DocumentHost* host = m_Host.load())
            if (CDataAnalizer* bar = host->GetTestBarAnalizer())
                bar->OnSample(frame);
        return;
    }
    // Later frames of the same block find the scan stopped; the flag keeps the message to one
    // even where the stop leaves the scanning flag set.
    if (m_ScanTimeLimitHit.exchange(true))
        return;
    OnScanStop();
    // On the sampler's worker, which the main thread may be waiting for: told without waiting.
    PostMessageBox(FormatResourceString(kMaxScanTimeText), MB_OK);
    {
        std::lock_guard lock(m_ScanLock);
        m_RecordingFinished = TRUE;
    }
    // Still on the sampler's worker: the bars get the trends on the main thread.
    ComputeTendencies();
}

void CMervaneDoc::OnQrsDetected(DWORD frame)
{
    {
        std::lock_guard lock(m_ScanLock);
        m_LastQrsFrame = frame;
        if (m_Ptv.IsPtvRecording())
            ++m_PtvBeatCount;
    }
    SignalQrs();
    SetBarField(zave::frame::kBeatAnimationField, 0);
    if (m_PulseRate)
        m_PulseRate->OnBeat(frame);
    SetBarField(zave::frame::kPlotBeatField, frame > 400 ? LPARAM(frame - 400) : 0);
    if (m_SignalAnalizer) {
        if (m_MonitoringProtocol)
            m_SignalAnalizer->SetChannel(m_MonitoringProtocol->GetLeadInput("D2"));
        if (frame > kFirstAnalysedBeat)
            m_SignalAnalizer->OnSample(frame);
    }
}

void CMervaneDoc::SignalQrs()
{
    if (m_QrsBeepOn.load() && !m_TriggerMode && !IsAlarmActive()) {
        if (m_PcSpeaker.load())
            zave::sound::PlaySpeakerBeep();
        else
            m_QrsBeeper.Beep();
    }
    if (zave::com::ComPtr<ISampler> sampler = GetSampler())
        sampler->QRSDetected();
}

void CMervaneDoc::TriggerBeep()
{
    if (!m_QrsBeepOn.load() || !m_TriggerMode || IsAlarmActive())
        return;
    if (m_PcSpeaker.load())
        zave::sound::PlaySpeakerBeep();
    else
        m_QrsBeeper.Beep();
}

void CMervaneDoc::OnHeartRate(int rr)
{
    if (rr <= 0)
        return;
    const int rate = zave::detect::HeartRateFromInterval(rr);
    {
        std::lock_guard lock(m_ScanLock);
        m_HeartRate = rate;
    }
    switch (zave::detect::DecideAlarm(IsAlarmActive(), rate, m_AlarmTachy, m_AlarmBrady)) {
    case zave::detect::AlarmChange::Start: StartRateAlarm(); break;
    case zave::detect::AlarmChange::End: m_HeartRateAlarm.End(); break;
    case zave::detect::AlarmChange::None: break;
    }
    SetBarField(zave::frame::kRrIntervalField, rr);
    SetBarField(zave::frame::kRateField, rr);
    SetBarField(zave::frame::kRatePercentField, PercentOfMaximumRate(rate));
    SetBarField(zave::frame::kPlotHeartRateField, rate);
}

// The shown rate follows the time since the last R wave; the trends plot keeps only averaged
// rates. The next averaged rate (OnHeartRate) takes the display back and ends the alarm.
void CMervaneDoc::OnBeatsStopped(const zave::detect::ShownRate& shown)
{
    const int rate = shown.hasNumber ? shown.rate : 0;
    {
        std::lock_guard lock(m_ScanLock);
        m_HeartRate = rate;
    }
    if (shown.bradycardia && !IsAlarmActive())
        StartRateAlarm();
    // The interval whose rate is the one shown; 0 asks the bar for no number.
    const int rr = rate > 0 ? 60000 / rate : 0;
    SetBarField(zave::frame::kRrIntervalField, rr);
    SetBarField(zave::frame::kRateField, rr);
    SetBarField(zave::frame::kRatePercentField, rate > 0 ? PercentOfMaximumRate(rate) : zave::frame::kNoRatePercent);
}

void CMervaneDoc::ClearShownRate()
{
    SetBarField(zave::frame::kRateField, 0);
    SetBarField(zave::frame::kRatePercentField, zave::frame::kNoRatePercent);
}

int CMervaneDoc::PercentOfMaximumRate(int rate) const
{
    return zave::detect::PercentOfPredictedMaximum(rate, m_PatientAge.load());
}

void CMervaneDoc::StartRateAlarm()
{
    // The blinks go to the window of this study, not to the document, which may be gone by the
    // time the alarm thread ends.
    DocumentHost* host = m_Host.load();
    m_HeartRateAlarm.Start([host](int state) {
        if (host)
            host->SetBarField(zave::frame::kRateAlarmField, state);
    });
}

void CMervaneDoc::SetLastAnalysedFrame(DWORD frame)
{
    std::lock_guard lock(m_ScanLock);
    m_LastAnalysedFrame = frame;
}

DWORD CMervaneDoc::GetLastAnalysedFrame()
{
    std::lock_guard lock(m_ScanLock);
    return m_LastAnalysedFrame;
}

DWORD CMervaneDoc::GetLastQrsFrame()
{
    std::lock_guard lock(m_ScanLock);
    return m_LastQrsFrame;
}

DWORD CMervaneDoc::GetPtvBeatCount()
{
    std::lock_guard lock(m_ScanLock);
    return m_PtvBeatCount;
}

// ---- main thread ---------------------------------------------------------------------------

void CMervaneDoc::PrepareDetectionForScan()
{
    LoadPatientAge();
    ApplySoundPreferences();
    m_ScanTimeLimitHit.store(false);
}

void CMervaneDoc::ApplySoundPreferences()
{
    m_QrsBeepOn.store(m_Preferences.beepOn);
    m_PcSpeaker.store(!m_Preferences.systemBeep);
    m_HeartRateAlarm.SetSound(m_Preferences.alarmBeep);
}

// The age the rate bar's percentage is counted from: whole years as a calendar counts them. A
// patient without a record or with the stored zero date (no birth date given) has no known age.
void CMervaneDoc::LoadPatientAge()
{
    int age = 0;
    if (const std::optional<QDate> birth = GetPatientBirthDate()) {
        const QDate today = QDate::currentDate();
        if (*birth <= today)
            age = zave::analysis::CalendarAge(*birth, today);
    }
    SetPatientAge(age);
}

std::optional<QDate> CMervaneDoc::GetPatientBirthDate()
{
    try {
        TPatientData patient;
        if (ReadPatientData(patient)) {
            const QDate birth = patient.birthDate.date();
            if (birth.isValid() && birth.year() > 1899)
                return birth;
        }
    } catch (const std::exception& error) {
        zave::log::Error(std::string("the patient's birth date cannot be read: ") + error.what());
    }
    return std::nullopt;
}
