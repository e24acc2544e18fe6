// Store zones, tags and bookmarks of the study document.

#include "zave/document/mervane_doc.h"

#include "zave/core/frame_messages.h"
#include "zave/docview/app.h"

#include <utility>

// ---- store zones -------------------------------------------------------------------------

void CMervaneDoc::DropStoreZone(std::size_t index)
{
    // The vector owns each zone through a raw pointer, so it is deleted before its slot is erased;
    // index must name an existing zone, as it is not checked here.
    delete m_StoreZones[index];
    m_StoreZones.erase(m_StoreZones.begin() + std::ptrdiff_t(index));
    // The recording-zone index keeps naming the zone being recorded.
    if (m_RecordingZone == int(index))
        m_RecordingZone = -1;
    else if (m_RecordingZone > int(index))
        --m_RecordingZone;
}

void CMervaneDoc::AddStoreZone(DWORD a, DWORD b)
{
    if (b < a)
        std::swap(a, b);
    // The new stretch is first counted whole, and each zone merged below takes back what it
    // shares: with 100 stored in [50,150], adding [100,200] gives 200, minus 150-100 for the
    // shared part, so 150 for the merged [50,200].
    DWORD total = m_StoredSamples + (b - a);
    bool tookRecordingZone = false;
    // Walking from the back lets DropStoreZone erase index i without shifting the zones still to
    // visit; a and b widen to take in each zone that overlaps only one end.
    for (int i = int(m_StoreZones.size()) - 1; i >= 0; --i) {
        const CStoreZone& zone = *m_StoreZones[std::size_t(i)];
        const DWORD start = zone.GetStart();
        const DWORD end = zone.GetEnd();
        if (zone.Contains(a) && zone.Contains(b))
            return;  // already stored
        if (a <= start && end <= b) {
            total -= end - start;
        } else if (zone.Contains(a)) {
            total -= end - a;
            a = start;
        } else if (zone.Contains(b)) {
            total -= b - start;
            b = end;
        } else {
            continue;
        }
        // DropStoreZone clears the recording index when its zone goes, so that is noted first and
        // handed to the merged zone pushed at the end.
        if (i == m_RecordingZone)
            tookRecordingZone = true;
        DropStoreZone(std::size_t(i));
    }
    m_StoreZones.push_back(new CStoreZone(a, b));
    if (tookRecordingZone)
        m_RecordingZone = int(m_StoreZones.size()) - 1;
    m_StoredSamples = total;
    SendFrameMessage(zave::frame::WM_STORED_TIME, 0, LPARAM(total));
}

void CMervaneDoc::RemoveStoreZone(DWORD a, DWORD b)
{
    if (b < a)
        std::swap(a, b);
    DWORD total = m_StoredSamples;
    // Zones that overlap only one end of the erased stretch are trimmed to their part outside it,
    // and those wholly inside are dropped, each taking what it loses from the total.
    for (int i = int(m_StoreZones.size()) - 1; i >= 0; --i) {
        CStoreZone& zone = *m_StoreZones[std::size_t(i)];
        const DWORD start = zone.GetStart();
        const DWORD end = zone.GetEnd();
        if (zone.Contains(a) && zone.Contains(b)) {
            // The erased stretch lies inside this zone: what follows it becomes a zone of its
            // own, what precedes it stays.
            if (b < end) {
                m_StoreZones.push_back(new CStoreZone(b, end));
                // The recording zone follows its tail; if the head is then dropped,
                // DropStoreZone's shift of higher indices keeps the index on that tail.
                if (i == m_RecordingZone)
                    m_RecordingZone = int(m_StoreZones.size()) - 1;
            }
            if (start < a)
                zone.SetEnd(a);
            else
                DropStoreZone(std::size_t(i));
            total = m_StoredSamples - (b - a);
            break;
        }
        if (a <= start && end <= b) {
            DropStoreZone(std::size_t(i));
            total -= end - start;
        } else if (zone.Contains(a)) {
            total -= end - a;
            zone.SetEnd(a);
        } else if (zone.Contains(b)) {
            total -= b - start;
            zone.SetStart(b);
        }
    }
    m_StoredSamples = total;
    SendFrameMessage(zave::frame::WM_STORED_TIME, 0, LPARAM(total));
}

BOOL CMervaneDoc::IsCaptureInStoreZone(DWORD position) const
{
    for (const CStoreZone* zone : m_StoreZones)
        if (zone->Contains(position))
            return TRUE;
    return FALSE;
}

// ---- tags --------------------------------------------------------------------------------

void CMervaneDoc::AddCapture(const std::string& description, DWORD position)
{
    // Tags are appended, so each row of the list shown by RefillCaptureList keeps the tag's array
    // index.
    m_Captures.push_back(std::make_shared<CCapture>(description, position));
}

void CMervaneDoc::DeleteCapture(int index)
{
    if (index >= 0 && index < int(m_Captures.size()))
        m_Captures.erase(m_Captures.begin() + index);
}

void CMervaneDoc::SetCaptureDescription(int index, const std::string& description)
{
    // An index outside the array is ignored, and only a real change of text marks the study
    // modified.
    if (index < 0 || index >= int(m_Captures.size()) || m_Captures[std::size_t(index)]->GetDescription() == description)
        return;
    m_Captures[std::size_t(index)]->SetDescription(description);
    SetModifiedFlag(TRUE);
}

void CMervaneDoc::GoToCapture(int index)
{
    if (index >= 0 && index < int(m_Captures.size()))
        SetCurrentPosition(m_Captures[std::size_t(index)]->GetPosition());
}

void CMervaneDoc::RefillCaptureList()
{
    // The rows follow the array, so a row's index is the tag's.
    if (DocumentHost* host = GetHost())
        host->ShowCaptures(m_Captures);
}

// ---- bookmarks ---------------------------------------------------------------------------

// The sweep view's sink, where the sampler reported lost data.
void CMervaneDoc::AddBookMark(int kind, DWORD position)
{
    AddBookMark(std::make_shared<CBookMark>(position, BYTE(kind)));
}

void CMervaneDoc::AddBookMark(std::shared_ptr<CBookMark> bookmark)
{
    // A null bookmark is ignored; the lock keeps this append from overlapping a GetBookMarks copy
    // made by another caller.
    if (!bookmark)
        return;
    std::lock_guard lock(m_BookMarksLock);
    m_BookMarks.push_back(std::move(bookmark));
}

std::vector<std::shared_ptr<CBookMark>> CMervaneDoc::GetBookMarks() const
{
    // The vector is copied under the lock, so callers walk their copy without holding it.
    std::lock_guard lock(m_BookMarksLock);
    return m_BookMarks;
}
