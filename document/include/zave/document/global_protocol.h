#pragma once
// CGlobalProtocol: the channel protocol of one screen of a study. The document owns two: the
// monitoring protocol (live sweep view; written into the study file) and the review protocol
// (review view; it receives the filter and lead-protocol changes and the exercise events).
//
// Threads: everything runs on the main thread, except that the live sweep view's sample
// handler reads the monitoring protocol's descriptors and strip height on the sampler's worker
// thread while it holds the sweep lock. SetProtocol and SetChannelVisible, the only operations
// that replace the descriptors or rebuild the visible list, take that lock (when the protocol
// has been given one) and call nothing else while they hold it.

#include "zave/document/channel_changes.h"
#include "zave/document/item.h"
#include "zave/signal/lead_protocol.h"
#include "zave/exercise/ergo_event_table.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CMervaneDoc;

using ChangeArray = std::vector<std::shared_ptr<CChannelChange>>;
using ItemList = std::list<std::shared_ptr<CItem>>;

class CGlobalProtocol : public zave::Serial<CGlobalProtocol>, public zave::exercise::ExerciseEventList {
public:
    static constexpr std::string_view kClassName = "CGlobalProtocol";
    static constexpr WORD kSchema = 1;

    static constexpr int kChannels = 16;
    static constexpr int kLeadCount = 15;
    // The input of a name outside the lead table.
    static constexpr int kNoInput = 15;
    // Byte 30 of the channel map: the stimulation channel; 16 means none.
    static constexpr int kStimulationByte = 30;
    // Height of the signal area in logical units.
    static constexpr LONG kSignalHeight = 19000;
    // The least distance (ms) between a new filter change and the entry before it.
    static constexpr DWORD kFilterChangeSpacing = 500;
    // Texts of the filter caption.
    static constexpr UINT kOnText = 2119;
    static constexpr UINT kOffText = 2120;

    // Empty, with the lead table; for dynamic creation.
    CGlobalProtocol();
    // Built from a lead protocol: its channels, speed, name and id, and copies of its channels
    // as the base state that the change list replays onto.
    explicit CGlobalProtocol(const CProtocol* protocol);
    ~CGlobalProtocol() override = default;
    CGlobalProtocol(const CGlobalProtocol&) = delete;
    CGlobalProtocol& operator=(const CGlobalProtocol&) = delete;

    void SetDocument(CMervaneDoc* document) { m_pDocument = document; }
    CMervaneDoc* GetDocument() const { return m_pDocument; }
    // The live sweep view's lock over the monitoring protocol's descriptors; null for none.
    void SetSweepLock(std::mutex* lock) { m_SweepLock = lock; }

    // Speed, descriptors, visible list, changes, items. The lead table, the initial channels,
    // the protocol name and id and the document are not archived. Loading checks that every
    // descriptor and change is an object and every visible index names a descriptor.
    void Serialize(zave::CArchive& ar) override;
    // Takes over the archived fields (speed, descriptors, visible list, changes, items) of a
    // protocol that was read, leaving it empty.
    void TakeArchivedFields(CGlobalProtocol& read);

    void InitLeadTable();
    int GetLeadCount() const { return int(m_LeadNames.size()); }
    std::string GetLeadName(int index) const;
    SHORT GetLeadKind(int index) const;
    // The input of the first lead of exactly that name (case counts); 15 for none.
    int GetLeadInput(const std::string& name) const;
    // The lead whose name is channel's input; -1 for none.
    int GetLeadIndexOfChannel(SHORT channel) const;
    // Bytes 0 to 15 become 15, then byte i the input of channel i's lead; byte 30 becomes 16;
    // bytes 16 to 29 and 31 are left as they were.
    void FillChannelMap(BYTE* map) const;

    int GetChannelCount() const { return int(m_Channels.size()); }
    // The descriptor, or null outside the array.
    CChannelDescriptor* GetChannelDescriptor(int channel) const;
    BOOL IsChannelVisible(int channel) const;
    int GetVisibleChannelCount() const { return int(m_VisibleChannels.size()); }
    const std::vector<SHORT>& GetVisibleChannels() const { return m_VisibleChannels; }
    CChannelDescriptor* GetVisibleDescriptor(int n) const;
    int FindChannelByInput(const std::string& input) const;
    void SetChannelLabel(const std::string& label, SHORT channel);
    void SetChannelInput(const std::string& input, SHORT channel);
    void SetChannelSource(const std::string& input, SHORT channel, SHORT inputIndex);
    // Sets the flag, then rebuilds the visible list from descriptors 0 to 15, under the sweep
    // lock.
    void SetChannelVisible(SHORT channel, BOOL visible);
    // A single channel's edit is not recorded in the change list.
    void AddLabelChange(const std::string& /*label*/, SHORT /*channel*/) {}
    void AddInputChange(const std::string& /*input*/, SHORT /*channel*/) {}
    // Height of one strip: 19000 shared by the visible channels (rounded), -1 with none.
    LONG GetChannelHeight() const;
    // The descriptors of the initial channels (the base state of the replay).
    const ChannelDescriptorArray& GetInitialChannels() const { return m_InitialChannels; }

    // Replaces every descriptor with a copy of the lead protocol's, rebuilds the visible list
    // and takes the protocol's speed, name and id, under the sweep lock. The initial channels
    // and the change list stay.
    void SetProtocol(const CProtocol* protocol);
    void SetSpeed(SHORT speed) { m_Speed = speed; }
    SHORT GetSpeed() const { return m_Speed; }
    std::string GetProtocolName() const { return m_ProtocolName; }
    SHORT GetProtocolId() const { return m_ProtocolId; }
    int CountProtocolChannels() const;

    // The document's lead protocols.
    CProtocol* FindLeadProtocol(const std::string& name) const;
    void AddLeadProtocol(std::shared_ptr<CProtocol> protocol);
    void SaveLeadProtocols();

    // The change list, in time order: channel changes, filter changes and exercise events. Entries
    // are shared: after ReplaceChanges two protocols hold the same ones, and each lives while either
    // holds it.
    ChangeArray& GetChanges() { return m_Changes; }
    const ChangeArray& GetChanges() const { return m_Changes; }
    // A filter change at the current time, but never earlier than 500 ms after the last entry.
    void AddFilterChange(LONG kind, LONG value);
    // A lead-protocol switch at the current time, with the new protocol's inputs and labels.
    void AddProtocolChange(const std::string& previousName, const CProtocol* protocol);
    void AddPAEventAt(int systolic, int diastolic, int stage, int time) override;
    void AddStageChange(const std::string& name);
    void AddStageChangeAt(const std::string& name, int time) override;
    void AddErgoCommentAt(const std::string& text, int time) override;
    void DeleteChanges() { m_Changes.clear(); }
    // Holds the same entries as `changes`, in the same order, instead of its own.
    void ReplaceChanges(const ChangeArray& changes);
    // The entries up to `time`, from the first on, stopping at the first later one.
    template <class F>
    void Replay(DWORD time, F&& apply) const
    {
        for (const auto& change : m_Changes) {
            if (change->GetTime() > time)
                break;
            apply(*change);
        }
    }
    // The filters the recording starts with, which the change list's filter entries change:
    // those the sampler got when the scan started, or for a stored study those the filter bar
    // shows, as the study keeps none of its own.
    void SetInitialFilters(const FilterState& filters) { m_InitialFilters = filters; }
    // The filter state at `time` into *state, and as the footer text "B-%sHz L:%s M:%s".
    std::string GetFilterCaption(DWORD time, FilterState* state) const;
    // Draws the entries of [from, to], then relabels the channels as they were at `from` and
    // draws the filter state there.
    void DrawChanges(CDC* dc, DWORD from, DWORD to);
    void DrawFilterState(CDC* dc, const FilterState& state) const;

    ItemList& GetItems() { return m_Items; }
    const ItemList& GetItems() const { return m_Items; }
    void DrawItems(CDC* dc);
    void DeleteItems() { m_Items.clear(); }

private:
    DWORD CurrentTime() const;
    void RebuildVisibleList();
    std::unique_lock<std::mutex> LockSweep();

    std::vector<std::string> m_LeadNames;
    std::vector<LONG> m_LeadInputs;
    std::vector<SHORT> m_LeadKinds;
    std::vector<SHORT> m_VisibleChannels;
    ChannelDescriptorArray m_Channels;
    ChannelDescriptorArray m_InitialChannels;
    FilterState m_InitialFilters;
    ChangeArray m_Changes;
    ItemList m_Items;
    SHORT m_Speed = 25;
    std::string m_ProtocolName;
    SHORT m_ProtocolId = 0;
    CMervaneDoc* m_pDocument = nullptr;  // the owner
    std::mutex* m_SweepLock = nullptr;   // the live sweep view's
};

// The baseline filter's corner as the captions show it: "0.05", "0.15", "0.3" by index (an
// index from a damaged file shows as "0.05").
const char* BaselineFilterText(LONG index);
