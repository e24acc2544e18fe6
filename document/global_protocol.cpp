/*
 * Keeps the study's channel layout (the channel descriptors, the indices of the visible ones and
 * the speed), a fixed lead table, the time-stamped change list and the annotation items.
 * m_Channels and m_VisibleChannels are only exchanged under LockSweep. Copies are prepared first,
 * so the lock is held just for the swap. The state at any time is rebuilt by replaying the changes
 * onto the initial channels and filters. DrawChanges does this for the left edge of the drawn
 * range and writes the inputs and labels it finds into the live descriptors. Loading reads
 * everything into locals and checks it before installing it.
 */
#include "zave/document/global_protocol.h"

#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/exercise/ergo_events.h"

#include <cstring>

namespace {

// Each row gives a lead's name, the input number it maps to, and its kind.
struct LeadRow {
    const char* name;
    LONG input;
    SHORT kind;  // -1 limb, 0 precordial, 1 orthogonal
};

// The inputs of X, Y and Z are 16 to 18, not 12 to 14.
constexpr LeadRow kLeadTable[CGlobalProtocol::kLeadCount] = {
    {"D1", 0, -1}, {"D2", 1, -1},  {"D3", 2, -1},  {"aVr", 3, -1}, {"aVl", 4, -1},
    {"aVf", 5, -1}, {"V1", 6, 0},  {"V2", 7, 0},   {"V3", 8, 0},   {"V4", 9, 0},
    {"V5", 10, 0},  {"V6", 11, 0}, {"X", 16, 1},   {"Y", 17, 1},   {"Z", 18, 1},
};

// Makes a deep copy of each descriptor, so replaying onto the copies leaves the originals
// untouched. Every entry is dereferenced, so none may be null.
ChannelDescriptorArray CopyChannels(const ChannelDescriptorArray& channels)
{
    ChannelDescriptorArray copies;
    copies.reserve(channels.size());
    for (const auto& channel : channels)
        copies.push_back(std::make_shared<CChannelDescriptor>(*channel));
    return copies;
}

}  // namespace

const char* BaselineFilterText(LONG index)
{
    static const char* const kTexts[] = {"0.05", "0.15", "0.3"};
    // Any index outside 0..2 shows the first text.
    return index >= 0 && index < 3 ? kTexts[index] : kTexts[0];
}

CGlobalProtocol::CGlobalProtocol() { InitLeadTable(); }

// A null protocol leaves the channels and m_InitialChannels empty, because SetProtocol returns at
// once. Otherwise m_InitialChannels is the starting point DrawChanges replays from.
CGlobalProtocol::CGlobalProtocol(const CProtocol* protocol) : CGlobalProtocol()
{
    SetProtocol(protocol);
    if (protocol)
        m_InitialChannels = CopyChannels(protocol->GetChannelDescriptors());
}

// The three vectors are cleared and filled together, so that one index addresses the same lead in
// each.
void CGlobalProtocol::InitLeadTable()
{
    m_LeadNames.clear();
    m_LeadInputs.clear();
    m_LeadKinds.clear();
    for (const LeadRow& row : kLeadTable) {
        m_LeadNames.emplace_back(row.name);
        m_LeadInputs.push_back(row.input);
        m_LeadKinds.push_back(row.kind);
    }
}

// ---- archive -----------------------------------------------------------------------------

void CGlobalProtocol::Serialize(zave::CArchive& ar)
{
    CObject::Serialize(ar);
    // The storing order is speed, channels, visible indices, changes and items, and loading reads
    // them back in exactly this order.
    if (ar.IsStoring()) {
        ar << m_Speed;
        zave::SerializeArray(ar, m_Channels);
        zave::SerializeArray(ar, m_VisibleChannels);
        zave::SerializeArray(ar, m_Changes);
        zave::SerializeList(ar, m_Items);
        return;
    }
    // Everything is read into locals first. Every throw below comes before any member is assigned,
    // so a failed load leaves this object as it was.
    SHORT speed = 0;
    ChannelDescriptorArray channels;
    std::vector<SHORT> visible;
    ChangeArray changes;
    ar >> speed;
    zave::SerializeArray(ar, channels);
    zave::SerializeArray(ar, visible);
    zave::SerializeArray(ar, changes);
    // Every reader of these arrays takes their elements as they are: refuse what they could
    // not use rather than test for it everywhere.
    for (const auto& channel : channels)
        if (!channel)
            throw zave::ArchiveError(zave::ArchiveError::Cause::badClass, "channel protocol without a channel",
                                     ar.Offset());
    for (SHORT index : visible)
        if (index < 0 || std::size_t(index) >= channels.size())
            throw zave::ArchiveError(zave::ArchiveError::Cause::badIndex,
                                     "visible channel " + std::to_string(index) + " is not a channel", ar.Offset());
    for (const auto& change : changes)
        if (!change)
            throw zave::ArchiveError(zave::ArchiveError::Cause::badClass, "empty entry in the change list",
                                     ar.Offset());
    ItemList items;
    // The item classes are registered just before the item list is read.
    RegisterItemClasses();
    zave::SerializeList(ar, items);
    for (const auto& item : items) {
        if (!item)
            throw zave::ArchiveError(zave::ArchiveError::Cause::badClass, "empty annotation item", ar.Offset());
        // Each loaded item gets this protocol's document.
        item->SetDocument(m_pDocument);
    }
    {
        std::unique_lock lock = LockSweep();
        m_Channels = std::move(channels);
        m_VisibleChannels = std::move(visible);
    }
    m_Speed = speed;
    m_Changes = std::move(changes);
    // Splicing appends the loaded items to any already present instead of replacing them.
    m_Items.splice(m_Items.end(), items);
}

// Unlike Serialize, this replaces the items rather than appending them. The clears leave read with
// empty fields rather than in a moved-from state.
void CGlobalProtocol::TakeArchivedFields(CGlobalProtocol& read)
{
    {
        std::unique_lock lock = LockSweep();
        m_Channels = std::move(read.m_Channels);
        m_VisibleChannels = std::move(read.m_VisibleChannels);
    }
    m_Speed = read.m_Speed;
    m_Changes = std::move(read.m_Changes);
    m_Items = std::move(read.m_Items);
    read.m_Channels.clear();
    read.m_VisibleChannels.clear();
    read.m_Changes.clear();
    read.m_Items.clear();
}

// ---- lead table --------------------------------------------------------------------------

std::string CGlobalProtocol::GetLeadName(int index) const
{
    return index >= 0 && index < GetLeadCount() ? m_LeadNames[std::size_t(index)] : std::string();
}

SHORT CGlobalProtocol::GetLeadKind(int index) const
{
    // Any index outside the table gives -1.
    return index >= 0 && index < GetLeadCount() ? m_LeadKinds[std::size_t(index)] : SHORT(-1);
}

int CGlobalProtocol::GetLeadInput(const std::string& name) const
{
    // This is an exact, case-sensitive match on the lead name. For example, "X" gives 16 and an
    // unknown name gives kNoInput.
    for (std::size_t i = 0; i < m_LeadNames.size(); ++i)
        if (m_LeadNames[i] == name)
            return int(m_LeadInputs[i]);
    return kNoInput;
}

int CGlobalProtocol::GetLeadIndexOfChannel(SHORT channel) const
{
    const CChannelDescriptor* descriptor = GetChannelDescriptor(channel);
    if (!descriptor)
        return -1;
    // The channel's input string is looked up among the lead names. For example, an input of "V1"
    // gives index 6.
    const std::string input = descriptor->GetInput();
    for (std::size_t i = 0; i < m_LeadNames.size(); ++i)
        if (m_LeadNames[i] == input)
            return int(i);
    return -1;
}

void CGlobalProtocol::FillChannelMap(BYTE* map) const
{
    if (!map)
        return;
    // map must hold at least kChannels bytes and reach index kStimulationByte. Slots without a
    // channel keep kNoInput.
    std::memset(map, kNoInput, kChannels);
    // A protocol read from a file may hold more than 16 channels; the map has room for 16.
    const std::size_t count = std::min<std::size_t>(m_Channels.size(), kChannels);
    for (std::size_t i = 0; i < count; ++i)
        map[i] = BYTE(GetLeadInput(m_Channels[i]->GetInput()));
    map[kStimulationByte] = 16;
}

// ---- channels ----------------------------------------------------------------------------

CChannelDescriptor* CGlobalProtocol::GetChannelDescriptor(int channel) const
{
    if (channel < 0 || std::size_t(channel) >= m_Channels.size())
        return nullptr;
    return m_Channels[std::size_t(channel)].get();
}

BOOL CGlobalProtocol::IsChannelVisible(int channel) const
{
    const CChannelDescriptor* descriptor = GetChannelDescriptor(channel);
    return descriptor ? descriptor->IsVisible() : FALSE;
}

CChannelDescriptor* CGlobalProtocol::GetVisibleDescriptor(int n) const
{
    // n counts visible strips in order, and the list turns it into a channel index.
    if (n < 0 || std::size_t(n) >= m_VisibleChannels.size())
        return nullptr;
    return GetChannelDescriptor(m_VisibleChannels[std::size_t(n)]);
}

int CGlobalProtocol::FindChannelByInput(const std::string& input) const
{
    // Returns the first channel with that input, or -1 if there is none.
    for (std::size_t i = 0; i < m_Channels.size(); ++i)
        if (m_Channels[i]->GetInput() == input)
            return int(i);
    return -1;
}

void CGlobalProtocol::SetChannelLabel(const std::string& label, SHORT channel)
{
    if (CChannelDescriptor* descriptor = GetChannelDescriptor(channel))
        descriptor->SetLabel(label);
}

void CGlobalProtocol::SetChannelInput(const std::string& input, SHORT channel)
{
    if (CChannelDescriptor* descriptor = GetChannelDescriptor(channel))
        descriptor->SetInput(input);
}

void CGlobalProtocol::SetChannelSource(const std::string& input, SHORT channel, SHORT inputIndex)
{
    if (CChannelDescriptor* descriptor = GetChannelDescriptor(channel)) {
        descriptor->SetInput(input);
        descriptor->SetInputIndex(inputIndex);
    }
}

std::unique_lock<std::mutex> CGlobalProtocol::LockSweep()
{
    // Without m_SweepLock, this returns a lock that owns nothing, so callers work the same either
    // way.
    return m_SweepLock ? std::unique_lock<std::mutex>(*m_SweepLock) : std::unique_lock<std::mutex>();
}

void CGlobalProtocol::RebuildVisibleList()
{
    m_VisibleChannels.clear();
    // Only the first kChannels channels can enter the list. The caller must hold the sweep lock,
    // as SetChannelVisible does.
    for (std::size_t i = 0; i < m_Channels.size() && i < std::size_t(kChannels); ++i)
        if (m_Channels[i]->IsVisible())
            m_VisibleChannels.push_back(SHORT(i));
}

void CGlobalProtocol::SetChannelVisible(SHORT channel, BOOL visible)
{
    std::unique_lock lock = LockSweep();
    if (CChannelDescriptor* descriptor = GetChannelDescriptor(channel))
        descriptor->SetVisible(visible);
    // The list is rebuilt even when the channel does not exist.
    RebuildVisibleList();
}

// For example, a height of 100 over 3 visible channels gives (200 + 3) / 6 = 33. With no visible
// channel this returns -1.
LONG CGlobalProtocol::GetChannelHeight() const
{
    const LONG count = LONG(m_VisibleChannels.size());
    if (count == 0)
        return -1;
    // Rounded to the nearest unit, halves away from zero.
    return (2 * kSignalHeight + count) / (2 * count);
}

// ---- lead protocol and speed -------------------------------------------------------------

void CGlobalProtocol::SetProtocol(const CProtocol* protocol)
{
    // A null protocol changes nothing.
    if (!protocol)
        return;
    // Copies are made before the lock is taken, so the sweep waits only for the exchange.
    ChannelDescriptorArray channels = CopyChannels(protocol->GetChannelDescriptors());
    std::vector<SHORT> visible;
    // The visible list comes from the copies' own flags.
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i]->IsVisible())
            visible.push_back(SHORT(i));
    {
        std::unique_lock lock = LockSweep();
        m_Channels.swap(channels);
        m_VisibleChannels.swap(visible);
    }
    // The speed, name and id are plain fields and are set outside the lock.
    m_Speed = protocol->GetSpeed();
    m_ProtocolName = protocol->GetName();
    m_ProtocolId = protocol->GetId();
}

int CGlobalProtocol::CountProtocolChannels() const
{
    int count = 0;
    // A protocol id of -1 counts as belonging to any protocol.
    for (const auto& channel : m_Channels)
        if (channel->GetProtocolId() == m_ProtocolId || channel->GetProtocolId() == -1)
            ++count;
    return count;
}

CProtocol* CGlobalProtocol::FindLeadProtocol(const std::string& name) const
{
    // Without a document, these lookups return null and the other two calls do nothing.
    return m_pDocument ? m_pDocument->FindChannelProtocol(name) : nullptr;
}

void CGlobalProtocol::AddLeadProtocol(std::shared_ptr<CProtocol> protocol)
{
    if (m_pDocument)
        m_pDocument->AddChannelProtocol(std::move(protocol));
}

void CGlobalProtocol::SaveLeadProtocols()
{
    if (m_pDocument)
        m_pDocument->SaveChannelProtocols();
}

// ---- change list -------------------------------------------------------------------------

DWORD CGlobalProtocol::CurrentTime() const { return m_pDocument ? m_pDocument->GetCurrentTime() : 0; }

void CGlobalProtocol::AddFilterChange(LONG kind, LONG value)
{
    DWORD time = CurrentTime();
    if (!m_Changes.empty()) {
        const DWORD last = m_Changes.back()->GetTime();
        // A new filter change is stamped at least kFilterChangeSpacing after the last change of
        // any kind. For example, with a spacing of 100 after a change at 5000, a filter change at
        // 5050 is stamped 5100.
        if (time <= last + kFilterChangeSpacing)
            time = last + kFilterChangeSpacing;
    }
    m_Changes.push_back(std::make_shared<CFilterChange>(kind, value, time));
}

void CGlobalProtocol::AddProtocolChange(const std::string& previousName, const CProtocol* protocol)
{
    if (!protocol)
        return;
    auto change = std::make_shared<CProtocolChange>(previousName, protocol->GetName(), CurrentTime());
    // Inputs and labels are recorded in channel order, which is how
    // CProtocolChange::ApplyToChannels matches them back to channels by index.
    for (const auto& channel : protocol->GetChannelDescriptors()) {
        change->AddInput(channel->GetInput());
        change->AddLabel(channel->GetLabel());
    }
    m_Changes.push_back(std::move(change));
}

void CGlobalProtocol::AddPAEventAt(int systolic, int diastolic, int stage, int time)
{
    // Pressure, stage and comment events are added through ChangeListEvents, which works directly
    // on m_Changes.
    zave::exercise::ChangeListEvents(m_Changes).AddPAEventAt(systolic, diastolic, stage, time);
}

void CGlobalProtocol::AddStageChange(const std::string& name) { AddStageChangeAt(name, int(CurrentTime())); }

void CGlobalProtocol::AddStageChangeAt(const std::string& name, int time)
{
    zave::exercise::ChangeListEvents(m_Changes).AddStageChangeAt(name, time);
}

void CGlobalProtocol::AddErgoCommentAt(const std::string& text, int time)
{
    zave::exercise::ChangeListEvents(m_Changes).AddErgoCommentAt(text, time);
}

void CGlobalProtocol::ReplaceChanges(const ChangeArray& changes)
{
    // Copying the pointers shares the entries; a self-replacement keeps them as they are.
    if (&changes != &m_Changes)
        m_Changes = changes;
}

std::string CGlobalProtocol::GetFilterCaption(DWORD time, FilterState* state) const
{
    FilterState local;
    // When state is given, it receives the replayed filters as well.
    FilterState& replayed = state ? *state : local;
    replayed = m_InitialFilters;
    Replay(time, [&](CChannelChange& change) { change.ApplyToFilters(&replayed); });
    const std::string line = FormatResourceString(replayed.lineFilter ? kOnText : kOffText);
    const std::string muscle = FormatResourceString(replayed.muscleFilter ? kOnText : kOffText);
    // The result reads like "B-0.15Hz L:<on/off text> M:<on/off text>".
    return FormatCLocale("B-%sHz L:%s M:%s", BaselineFilterText(replayed.baselineIndex), line.c_str(),
                         muscle.c_str());
}

void CGlobalProtocol::DrawChanges(CDC* dc, DWORD from, DWORD to)
{
    const DWORD origin = m_pDocument ? m_pDocument->GetCurrentPosition() : 0;
    const LONG height = GetChannelHeight();
    // Events recorded at one time (a stored study's basal rows) would print their texts over
    // each other: each goes on a line of its own.
    ChangeLabelRows labels;
    for (const auto& change : m_Changes) {
        const DWORD t = change->GetTime();
        // The range is inclusive at both ends. All markers of one call share the same label rows.
        if (from <= t && t <= to)
            change->DrawAt(dc, origin, m_Speed, height, m_pDocument, &labels);
    }
    // With no changes, the live channels keep their inputs and labels.
    if (m_Changes.empty())
        return;

    ChannelDescriptorArray working = CopyChannels(m_InitialChannels);
    FilterState state = m_InitialFilters;
    Replay(from, [&](CChannelChange& change) {
        change.ApplyToChannels(working);
        change.ApplyToFilters(&state);
    });
    // Only the input and label are copied into the live descriptors, and only for indices that
    // exist in both sets.
    for (std::size_t i = 0; i < working.size(); ++i) {
        if (CChannelDescriptor* channel = GetChannelDescriptor(int(i))) {
            channel->SetInput(working[i]->GetInput());
            channel->SetLabel(working[i]->GetLabel());
        }
    }
    DrawFilterState(dc, state);
}

void CGlobalProtocol::DrawFilterState(CDC* dc, const FilterState& state) const
{
    const COLORREF previous = dc->SetTextColor(dc->IsPrinting() ? RGB(0, 0, 0) : RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    // This gives, for example, "M L 0.3" with both filters on, or just "0.15" with both off.
    const std::string text = FormatCLocale("%s%s%s", state.muscleFilter ? "M " : "", state.lineFilter ? "L " : "",
                                           BaselineFilterText(state.baselineIndex));
    // The text sits at the left edge, h/8 in from the x that MsToLogical gives for zero time.
    dc->TextOut(MsToLogical(0, m_Speed) + GetChannelHeight() / 8, -18500, text);
    dc->SetTextColor(previous);
}

// ---- items -------------------------------------------------------------------------------

void CGlobalProtocol::DrawItems(CDC* dc)
{
    const DWORD origin = m_pDocument ? m_pDocument->GetCurrentPosition() : 0;
    // Each item is drawn relative to the document's current position at the protocol's speed.
    for (const auto& item : m_Items)
        item->DrawAt(dc, origin, m_Speed);
}
