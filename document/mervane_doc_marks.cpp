// The study's marks: the space bar's mark during a scan, the review's steps from mark to mark
// and from event to event, and the marks file.

#include "zave/document/mervane_doc.h"

#include "zave/document/confirm_mark_dlg.h"
#include "zave/document/study_marks.h"

#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"
#include "zave/log.h"
#include "zave/paths.h"

#include <fstream>
#include <iterator>

UINT MarkThreadProc(CMervaneDoc* document)
{
    if (document)
        document->AddMark();
    return 0;
}

int CMervaneDoc::RunMarkConfirmDialog()
{
    return zave::docview::RunOnMainThread([] { return CConfirmMarca().DoModal(); });
}

DWORD CMervaneDoc::CaptureMarkPosition()
{
    // The sampler's count is the recording at this very moment; the acquisition clock only
    // moves at the end of each sweep.
    const UINT recorded = GetRecordedFrames();
    return recorded > 0 ? DWORD(recorded) : GetCurrentTime();
}

void CMervaneDoc::AddMark()
{
    // The main frame runs one mark thread at a time; a press that still overlaps one is
    // dropped rather than waiting with a lock held across the question.
    if (m_MarkTaking.exchange(true))
        return;
    const DWORD position = CaptureMarkPosition();
    bool ask = false;
    {
        std::lock_guard lock(m_MarksLock);
        ask = m_Marks.empty() || zave::marks::IsFarEnough(m_Marks.back(), position);
    }
    if (ask && RunMarkConfirmDialog() == IDOK) {
        std::lock_guard lock(m_MarksLock);
        // A new study may have emptied the list meanwhile; the mark still follows the rule.
        if (m_Marks.empty() || zave::marks::IsFarEnough(m_Marks.back(), position)) {
            m_Marks.push_back(position);
            ++m_MarkCount;
        }
    }
    m_MarkTaking = false;
}

std::vector<UINT> CMervaneDoc::GetMarks()
{
    std::lock_guard lock(m_MarksLock);
    std::vector<UINT> marks;
    for (UINT mark : m_Marks) {
        if (int(marks.size()) >= m_MarkCount)
            break;
        marks.push_back(mark);
    }
    return marks;
}

namespace {
std::vector<DWORD> EventStops(const std::vector<TErgoEvent>& events)
{
    std::vector<DWORD> stops;
    for (const TErgoEvent& e : events)
        stops.push_back(DWORD(e.time < 0 ? 0 : e.time));  // ms of the clock are frames
    return stops;
}
}  // namespace

void CMervaneDoc::GoToNextMark()
{
    const std::vector<UINT> marks = GetMarks();
    if (auto stop = zave::marks::NextStop({marks.begin(), marks.end()}, m_CurrentPosition))
        SetCurrentPosition(*stop);
}

void CMervaneDoc::GoToPreviousMark()
{
    const std::vector<UINT> marks = GetMarks();
    if (auto stop = zave::marks::PreviousStop({marks.begin(), marks.end()}, m_CurrentPosition))
        SetCurrentPosition(*stop);
}

void CMervaneDoc::GoToNextEvent()
{
    if (auto stop = zave::marks::NextStop(EventStops(GetErgoEventArray()), m_CurrentPosition))
        SetCurrentPosition(*stop);
}

void CMervaneDoc::GoToPreviousEvent()
{
    if (auto stop = zave::marks::PreviousStop(EventStops(GetErgoEventArray()), m_CurrentPosition))
        SetCurrentPosition(*stop);
}

std::filesystem::path CMervaneDoc::GetMarksFilePath(int studyId)
{
    CRegKey key;
    OpenSettingsKey(key);
    std::string folder;
    key.QueryStringValue("Marcas", folder);
    if (folder.size() > 260)
        folder.resize(260);
    return zave::marks::MarksFilePath(folder, studyId);
}

void CMervaneDoc::SaveMarks(int studyId)
{
    // The working copy of what the save stored: a copy that cannot be written is told with the
    // save's message.
    const std::filesystem::path file = GetMarksFilePath(studyId);
    try {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        zave::paths::WriteFileAtomically(file, zave::marks::EncodeMarks(GetMarks()));
    } catch (const std::exception& error) {
        TellNotWritten(file, error.what());
    }
}

void CMervaneDoc::LoadMarks(int studyId)
{
    const std::filesystem::path file = GetMarksFilePath(studyId);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    const std::optional<std::vector<UINT>> marks = zave::marks::DecodeMarks(bytes, &error);
    if (!marks) {
        zave::log::Warning("the marks file " + file.string() + " is not read: " + error);
        return;
    }
    std::lock_guard lock(m_MarksLock);
    m_Marks.assign(marks->begin(), marks->end());
    m_MarkCount = int(m_Marks.size());
}
