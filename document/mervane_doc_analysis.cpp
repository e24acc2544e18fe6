// The study document's side of the analysis: the measurement dialog on a beat of the study,
// and the per-second trends of its measured beats handed to the tendencies bar.

#include "zave/document/mervane_doc.h"

#include "zave/core/helpers.h"
#include "zave/docview/app.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Clamps a negative view position to frame 0 before it turns unsigned: -120 gives 0 and 3500 stays
// 3500, where a plain cast of -1 would become the largest DWORD.
DWORD ViewPosition(LONG position) { return DWORD(std::max<LONG>(position, 0)); }

}  // namespace

// ---- the measurement dialog ----------------------------------------------------------------

BOOL CMervaneDoc::ShowBeatMeasurements(LONG position, LONG printAllowed)
{
    // 0: no beat there, or its stretch of the recording could not be read; nothing opened. The
    // points the dialog hands back are the study's measured beats, which its save stores.
    const int result = m_PeltrixCaller.ShowBeatMeasurements(ViewPosition(position), printAllowed != 0);
    // Only an accepted dialog or a taken picture marks the study changed, so the next save stores
    // its measured beats; any other result leaves the changed flag as it was.
    if (result == peltrix::kResultAccepted || result == peltrix::kResultPicture)
        SetStudyChanged(TRUE);
    // Any nonzero result counts as the dialog having opened.
    return result != 0;
}

BOOL CMervaneDoc::OpenBeatMeasurementsAt(LONG position)
{
    // During acquisition the dialog is refused with a notice, before any beat is looked up.
    if (IsScanning()) {
        AfxMessageBox(FormatResourceString(kMeasureWhileScanningText), MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // The position must hold a measured beat; otherwise the notice names its time in minutes and
    // seconds and nothing opens.
    if (!GetBeatAt(ViewPosition(position))) {
        AfxMessageBox(FormatResourceString(kNoMeasuredBeatText, FormatMinutesSeconds(ViewPosition(position)).c_str()),
                      MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // Opened from here, the dialog always allows printing.
    return ShowBeatMeasurements(position, 1);
}

BOOL CMervaneDoc::ShowBeatMeasurementsClose(LONG position)
{
    // Like the other thin calls below, this clamps the position and leaves the work to the
    // measurement caller.
    return m_PeltrixCaller.ShowBeatMeasurementsClose(ViewPosition(position));
}

BOOL CMervaneDoc::PrintBeatMeasurements(LONG position, int screen, int lead)
{
    return m_PeltrixCaller.PrintBeatMeasurements(ViewPosition(position), screen, lead);
}

// The beat points hold amplitudes in microvolts; the plot bar's ST area is labelled in mV.
void CMervaneDoc::OnBeatMeasured(const quenvar::beatPoints::CBeatPoints& beat, int channel)
{
    // A channel outside the lead range or a beat without an ST level is dropped; a level of 150
    // microvolts reaches the bar as 0.15.
    if (channel < 0 || channel >= quenvar::beatPoints::kLeadCount || !beat.HasST(channel))
        return;
    // With no host attached the value is discarded.
    if (DocumentHost* host = m_Host.load())
        host->AddStValue(beat.GetSTLevel(channel) / 1000.0);
}

BOOL CMervaneDoc::SetBasalBeat(LONG position) { return m_PeltrixCaller.SetBasalBeatAt(ViewPosition(position)); }

quenvar::beatPoints::CBeatPoints* CMervaneDoc::GetBeatAt(DWORD position) { return m_PeltrixCaller.GetBeatAt(position); }

// Each provider method forwards to its document, so the measurement code reads recordings, beats
// and events only through it.
DWORD DocumentMeasurementProvider::GetRecordedFrames() { return m_Document.GetRecordedFrames(); }

bool DocumentMeasurementProvider::ReadFrames(DWORD first, DWORD count, SHORT* words)
{
    // The document's BOOL becomes a bool; false means the frames could not be copied.
    return m_Document.CopyRecordedFrames(first, count, words) != FALSE;
}

quenvar::beatPoints::CBeatPoints* DocumentMeasurementProvider::FindBeatPoints(DWORD position)
{
    CSignalAnalizer* analizer = m_Document.GetSignalAnalizer();
    // Between deleting and creating the detectors there is no analyser, and then no beat is found.
    return analizer ? analizer->FindBeatPoints(position) : nullptr;
}

bool DocumentMeasurementProvider::IsSegmentedStudy() { return m_Document.IsSegmentedStudy() != FALSE; }

std::vector<int> DocumentMeasurementProvider::GetFirstFrames() { return m_Document.GetFirstFrames(); }

std::vector<int> DocumentMeasurementProvider::GetEventTimes()
{
    // Only each event's time is handed over, in the order of the document's event array.
    std::vector<int> times;
    for (const TErgoEvent& event : m_Document.GetErgoEventArray())
        times.push_back(event.time);
    return times;
}

void DocumentMeasurementProvider::PreviewMeasurementPicture(const DMPrintInfo& picture)
{
    m_Document.PreviewMeasurementPicture(picture);
}

void DocumentMeasurementProvider::SetMeasurementPicture(const DMPrintInfo& picture)
{
    m_Document.SetMeasurementPicture(picture);
}

void DocumentMeasurementProvider::ShowMessage(const std::string& text) { m_Document.ShowMessage(text); }

// ---- the trends ----------------------------------------------------------------------------

void CMervaneDoc::ComputeTendencies()
{
    DocumentHost* host = GetHost();
    // Without a host or an analyser nothing is computed; the beat list goes with the analyser's
    // own lock so the trends can read it under that lock.
    if (!host || !m_SignalAnalizer)
        return;
    zave::analysis::ComputeTendencies(m_SignalAnalizer->GetBeatPointsList(), m_SignalAnalizer->GetLock(),
                                      m_TendenciesSource, host->GetTendenciesBars());
}

void CMervaneDoc::TellOpenedWithoutMeasurements(const std::string& why)
{
    // An empty reason means the measurements were never stored; a given reason is placed inside
    // the unread-measurements text.
    const std::string text = why.empty() ? FormatResourceString(kMeasurementsNotStoredText)
                                         : FormatResourceString(kMeasurementsUnreadText, why.c_str());
    AfxMessageBox(text + "\n\n" + FormatResourceString(kOpenedWithoutMeasurementsText), MB_OK | MB_ICONEXCLAMATION);
}

bool DocumentTendenciesSource::IsStoredStudy() { return m_Document.IsOpenedStudy() != FALSE; }

void DocumentTendenciesSource::SetRecordingLength(DWORD frames) { m_Document.SetRecordingLength(frames); }

DWORD DocumentTendenciesSource::GetCurrentPosition() { return m_Document.GetCurrentPosition(); }
