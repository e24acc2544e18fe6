// The study file of the study document: File Save As writes it, File Open reads it.

#include "zave/document/mervane_doc.h"

#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/widgets/progress_dialog.h"

#include <algorithm>
#include <climits>

namespace sf = zave::study_file;

namespace {
constexpr UINT kStudyFileSavedText = 2146;  // "Data saved"
constexpr UINT kOpenFailedText = 6418;       // %s file, %s why
constexpr UINT kSaveFailedText = 6419;       // %s file, %s why
constexpr UINT kRecordingText = 6420;
constexpr UINT kNoStudyText = 6421;

int ProgressRange(std::uint64_t frames) { return int(std::min<std::uint64_t>(frames, INT_MAX)); }
}  // namespace

BOOL CMervaneDoc::CopyRecordedFrames(DWORD first, DWORD count, SHORT* words)
{
    zave::com::ComPtr<ISampler> sampler = GetSampler();
    UINT recorded = 0;
    if (!sampler || FAILED(sampler->GetSize(&recorded)))
        return FALSE;
    const std::uint64_t end = std::uint64_t(first) + count;
    if (end > recorded || end * sf::kWordsPerFrame > std::uint64_t(INT_MAX))
        return FALSE;
    return SUCCEEDED(sampler->GetRTBlock(INT(first * sf::kWordsPerFrame), words, count * sf::kWordsPerFrame));
}

sf::StudyWriteSource CMervaneDoc::BuildStudyWriteSource()
{
    sf::StudyWriteSource source;
    source.header.patientName = m_PatientName;
    source.header.attendantName = m_AttendantName;
    source.header.speedEntry = WORD(m_Speeds[5]);
    source.header.gainEntry = WORD(m_Gains[5]);
    source.header.leadListIndex = WORD(m_LeadProtocolIndex);
    source.header.currentPosition = m_CurrentPosition;
    source.header.interpretation = m_Interpretation;
    source.leadProtocols = m_LeadProtocols;
    // A zone still open (its store command not pressed again) is written up to the last
    // recorded frame; the document keeps it open.
    const DWORD recorded = GetRecordedFrames();
    for (const CStoreZone* zone : m_StoreZones) {
        CStoreZone written = *zone;
        if (written.IsOpen())
            written.SetRange(zone->GetStart(), std::max(zone->GetStart(), recorded));
        source.zones.push_back(written);
    }
    // Only the tags inside a written zone; the document keeps them all.
    source.captures = m_Captures;
    for (int i = int(source.captures.size()) - 1; i >= 0; --i) {
        const DWORD position = source.captures[std::size_t(i)]->GetPosition();
        if (std::none_of(source.zones.begin(), source.zones.end(),
                         [&](const CStoreZone& zone) { return zone.Contains(position); }))
            source.captures.erase(source.captures.begin() + i);
    }
    source.bookmarks = GetBookMarks();
    // The file carries the review screen's changes and exercise events.
    if (m_MonitoringProtocol && m_ReviewProtocol)
        m_MonitoringProtocol->ReplaceChanges(m_ReviewProtocol->GetChanges());
    source.monitoring = m_MonitoringProtocol.get();
    source.frames = [this](DWORD first, DWORD count, SHORT* words) {
        return CopyRecordedFrames(first, count, words) != FALSE;
    };
    return source;
}

int CMervaneDoc::SerializeStudyBody(zave::CArchive& ar, CProgressDlg* progress)
{
    if (ar.IsStoring()) {
        sf::StudyWriteSource source = BuildStudyWriteSource();
        if (progress)
            source.progress = [progress](std::uint64_t frames) { progress->SetPos(ProgressRange(frames)); };
        sf::WriteStudyBody(ar, source);
    } else {
        sf::StudyContents contents;
        sf::ReadStudyBody(ar, contents);
        TakeStudyContents(contents);
    }
    return 1;
}

void CMervaneDoc::Serialize(zave::CArchive& ar)
{
    if (ar.IsStoring()) {
        SerializeStudyBody(ar, nullptr);
        ar << DWORD(0);  // embedded items
        return;
    }
    sf::StudyContents contents = sf::ReadStudyArchive(ar);
    TakeStudyContents(contents);
}

void CMervaneDoc::WriteDocumentFile(const std::string& pathName)
{
    if (IsScanning())
        throw sf::StudyFileError(FormatResourceString(kRecordingText));
    if (!m_MonitoringProtocol)
        throw sf::StudyFileError(FormatResourceString(kNoStudyText));
    sf::StudyWriteSource source = BuildStudyWriteSource();
    CProgressDlg progress;
    progress.Create(DialogParent());
    progress.SetRange(0, ProgressRange(sf::TotalFrames(source.zones)));
    source.progress = [&progress](std::uint64_t frames) { progress.SetPos(ProgressRange(frames)); };
    try {
        sf::WriteStudyFile(pathName, source);
    } catch (...) {
        progress.DestroyWindow();
        throw;
    }
    progress.DestroyWindow();
    AfxMessageBox(FormatResourceString(kStudyFileSavedText), MB_OK | MB_ICONINFORMATION);
}

void CMervaneDoc::ReportSaveLoadException(const std::string& pathName, const std::string& error, BOOL saving)
{
    const std::string text = FormatResourceString(saving ? kSaveFailedText : kOpenFailedText, pathName.c_str(), error.c_str());
    // Without the language library the text is empty: the document's own words stand in.
    if (text.empty())
        CDocument::ReportSaveLoadException(pathName, error, saving);
    else
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

BOOL CMervaneDoc::OpenStudyFile(const std::string& pathName)
{
    // The read shows its progress as the save does; it cannot stop half-way, so no Cancel.
    CProgressDlg progress(CProgressDlg::kOpeningStudyText, FALSE);
    progress.Create(DialogParent());
    const sf::ReadProgressSink moved = [&progress](std::uint64_t frames, std::uint64_t total) {
        if (frames == 0)
            progress.SetRange(0, ProgressRange(total));
        progress.SetPos(ProgressRange(frames));
    };
    sf::StudyContents contents;
    try {
        contents = sf::ReadStudyFile(pathName, moved);
    } catch (const std::exception& e) {
        progress.DestroyWindow();
        // Nothing of the open study has changed.
        ReportSaveLoadException(pathName, e.what(), FALSE);
        return FALSE;
    }
    progress.DestroyWindow();
    DeleteContents();
    TakeStudyContents(contents);
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CMervaneDoc::TakeStudyContents(sf::StudyContents& contents)
{
    if (contents.hasBody) {
        const sf::StudyHeader& h = contents.header;
        m_PatientName = h.patientName;
        m_AttendantName = h.attendantName;
        m_Speeds[5] = SHORT(h.speedEntry);
        m_Gains[5] = SHORT(h.gainEntry);
        m_LeadProtocolIndex = SHORT(h.leadListIndex);
        m_CurrentPosition = h.currentPosition;
        m_Interpretation = h.interpretation;
        m_LeadProtocols = std::move(contents.leadProtocols);
        m_Captures = std::move(contents.captures);
        {
            std::lock_guard lock(m_BookMarksLock);
            m_BookMarks = std::move(contents.bookmarks);
        }
        if (!m_MonitoringProtocol) {
            m_MonitoringProtocol = std::make_unique<CGlobalProtocol>();
            m_MonitoringProtocol->SetDocument(this);
            m_MonitoringProtocol->SetSweepLock(m_SweepLock);
        }
        m_MonitoringProtocol->TakeArchivedFields(*contents.monitoring);
        // The screens show the file's channels now, whatever START PTV switched them from.
        m_ChannelsBeforePtv.clear();
        for (CStoreZone* zone : m_StoreZones)
            delete zone;
        m_StoreZones.clear();
        for (const CStoreZone& zone : contents.zones)
            m_StoreZones.push_back(new CStoreZone(zone));
        m_RecordingZone = -1;
        m_ZoneRecording = 0;
        // The total follows the zones read, so the status bar shows what the file keeps.
        m_StoredSamples = DWORD(sf::TotalFrames(contents.zones));
        SendFrameMessage(zave::frame::WM_STORED_TIME, 0, LPARAM(m_StoredSamples));
    }
    RefillCaptureList();
    UpdateAllViews(nullptr);
}
