/*
 * Looks up the stage row behind each printed stage page. Each page kind has a page list whose
 * entries carry an EventIndex into that kind's row list, and PageEventRow follows page index, then
 * entry, then row. Every lookup checks its bounds and yields null for a negative or too-large
 * index, so a caller tests one pointer. The const overloads cast const away only to reuse the
 * non-const switches and change nothing.
 */
#include "zave/print/stage_tables.h"

namespace {

// Both overloads return &rows[i], a TStageRow pointer, so Row is always given as TStageRow; index
// -1 or rows.size() yields nullptr rather than reading outside the vector.
template <typename Row>
Row* At(std::vector<TStageRow>& rows, int index)
{
    return index >= 0 && static_cast<size_t>(index) < rows.size() ? &rows[static_cast<size_t>(index)] : nullptr;
}

template <typename Row>
const Row* At(const std::vector<TStageRow>& rows, int index)
{
    return index >= 0 && static_cast<size_t>(index) < rows.size() ? &rows[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

// A kind other than the three named ones lands on the ECG lists, here and in Rows.
std::vector<TStageRow>& TStageTables::Pages(StagePageKind kind)
{
    switch (kind) {
    case StagePageKind::Beat: return BeatPages;
    case StagePageKind::Table: return TablePages;
    case StagePageKind::Compare: return ComparePages;
    case StagePageKind::Ecg: break;
    }
    return EcgPages;
}

const std::vector<TStageRow>& TStageTables::Pages(StagePageKind kind) const
{
    return const_cast<TStageTables*>(this)->Pages(kind);
}

std::vector<TStageRow>& TStageTables::Rows(StagePageKind kind)
{
    switch (kind) {
    case StagePageKind::Beat: return BeatRows;
    case StagePageKind::Table: return TableRows;
    case StagePageKind::Compare: return CompareRows;
    case StagePageKind::Ecg: break;
    }
    return EcgRows;
}

const std::vector<TStageRow>& TStageTables::Rows(StagePageKind kind) const
{
    return const_cast<TStageTables*>(this)->Rows(kind);
}

const TStageRow* TStageTables::PageEntry(StagePageKind kind, int index) const
{
    return At<TStageRow>(Pages(kind), index);
}

const TStageRow* TStageTables::EventRow(StagePageKind kind, int index) const { return At<TStageRow>(Rows(kind), index); }

TStageRow* TStageTables::EventRow(StagePageKind kind, int index) { return At<TStageRow>(Rows(kind), index); }

// Two checked steps: a missing page entry or an EventIndex outside the kind's rows both end in
// nullptr.
TStageRow* TStageTables::PageEventRow(StagePageKind kind, int pageIndex)
{
    const TStageRow* entry = PageEntry(kind, pageIndex);
    return entry ? EventRow(kind, entry->EventIndex) : nullptr;
}

const TStageRow* TStageTables::PageEventRow(StagePageKind kind, int pageIndex) const
{
    return const_cast<TStageTables*>(this)->PageEventRow(kind, pageIndex);
}
