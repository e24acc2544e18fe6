// The channel protocol: its lead table and channel map, strip heights, the change list with
// its replay, the change classes' archives and markers, and the sweep lock.
#include "zave/testing/document/document_fixture.h"

#include "zave/draw/recorder.h"
#include "zave/exercise/ergo_events.h"

#include <atomic>
#include <initializer_list>
#include <thread>

namespace document_test {
namespace {

// Builds a byte string from small integers, one char per value, so expected archive output can be
// spelled out next to literal text.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Writes one object through a store archive and returns the stream's bytes; the inner block ends
// the archive's life, so the bytes are read only after it is closed.
std::string Store(const zave::CObject& object)
{
    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        ar.WriteObject(&object);
        ar.Close();
    }
    return stream.Bytes();
}

// Reads one object of type T back from the bytes and flags any input left unread after it, without
// stopping the test.
template <class T>
std::shared_ptr<T> Load(const std::string& bytes)
{
    zave::CArchive ar(bytes);
    auto object = ar.ReadObject<T>();
    EXPECT_TRUE(ar.AtEnd());
    return object;
}

// A lead protocol of the given inputs, each its own label, visible as asked.
std::shared_ptr<CProtocol> MakeProtocol(const std::string& name, const std::vector<std::string>& inputs,
                                        const std::vector<bool>& visible = {})
{
    auto protocol = std::make_shared<CProtocol>();
    protocol->SetName(name);
    protocol->SetSpeed(25);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto channel = std::make_shared<CChannelDescriptor>();
        channel->SetInput(inputs[i]);
        channel->SetLabel(inputs[i]);
        // An empty list makes every channel visible; otherwise it must hold one entry per input.
        channel->SetVisible(visible.empty() || visible[i]);
        channel->SetGain(1.0f);
        protocol->AddChannelDescriptor(channel);
    }
    return protocol;
}

// Sixteen inputs in channel order: the twelve leads, then X, Y and Z, then an empty input in the
// last channel.
const std::vector<std::string> kSixteen = {"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2",
                                           "V3", "V4", "V5", "V6", "X",   "Y",   "Z",   ""};

TEST(ChannelProtocol, LeadInputsAreFoundByTheirExactName)
{
    CGlobalProtocol protocol;
    // The table holds 15 leads, yet X, Y and Z give inputs 16 to 18, so a lead's index is not its
    // input number. Any name without an exact match returns 15, including case variants and the
    // empty name.
    EXPECT_EQ(protocol.GetLeadCount(), 15);
    const struct {
        const char* name;
        int input;
    } cases[] = {{"V1", 6}, {"X", 16}, {"Y", 17}, {"Z", 18}, {"D1", 0}, {"aVf", 5},
                 {"x", 15}, {"v1", 15}, {"", 15}, {"AVF", 15}, {"V7", 15}};
    for (const auto& c : cases)
        EXPECT_EQ(protocol.GetLeadInput(c.name), c.input) << c.name;
    EXPECT_EQ(protocol.GetLeadKind(0), -1);
    EXPECT_EQ(protocol.GetLeadKind(6), 0);
    EXPECT_EQ(protocol.GetLeadKind(12), 1);
    // Index 14 is the last lead, Z; index 15 lies past the table and yields an empty name.
    EXPECT_EQ(protocol.GetLeadName(14), "Z");
    EXPECT_EQ(protocol.GetLeadName(15), "");
}

TEST(ChannelProtocol, ChannelMapHoldsEachChannelsInputAndNoStimulation)
{
    auto lead = MakeProtocol("P", kSixteen);
    CGlobalProtocol protocol(lead.get());
    BYTE map[32];
    // Every slot starts at 100 plus its index, so the checks below can tell which slots
    // FillChannelMap wrote.
    for (int i = 0; i < 32; ++i)
        map[i] = BYTE(100 + i);
    protocol.FillChannelMap(map);
    // Channels 0 to 11 map to their lead inputs, X Y Z map to 16 to 18, and the empty input maps
    // to 15. Slots 16 to 29 and 31 keep their fill values, while slot 30 is written with 16.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(map[i], i) << i;
    EXPECT_EQ(map[12], 16);
    EXPECT_EQ(map[13], 17);
    EXPECT_EQ(map[14], 18);
    EXPECT_EQ(map[15], 15);
    for (int i = 16; i < 30; ++i)
        EXPECT_EQ(map[i], 100 + i) << i;
    EXPECT_EQ(map[30], 16);
    EXPECT_EQ(map[31], 131);

    // A shorter protocol leaves the other channels without an input.
    auto two = MakeProtocol("Two", {"V5", "Q"});
    // With two channels, V5 gives input 10, the unknown Q gives 15, and channel 2, which the
    // protocol lacks, also gets 15.
    CGlobalProtocol short_(two.get());
    short_.FillChannelMap(map);
    EXPECT_EQ(map[0], 10);
    EXPECT_EQ(map[1], 15);
    EXPECT_EQ(map[2], 15);
    // GetLeadIndexOfChannel returns -1 both for an input that matches no lead and for a channel
    // past the protocol's end.
    EXPECT_EQ(short_.GetLeadIndexOfChannel(0), 10);
    EXPECT_EQ(short_.GetLeadIndexOfChannel(1), -1);
    EXPECT_EQ(short_.GetLeadIndexOfChannel(5), -1);
}

TEST(ChannelProtocol, StripHeightIsTheSignalAreaSharedByTheVisibleChannels)
{
    const struct {
        int visible;
        LONG height;
    } cases[] = {{1, 19000}, {3, 6333}, {4, 4750}, {12, 1583}, {16, 1188}, {0, -1}};
    for (const auto& c : cases) {
        // The first c.visible channels are shown and the rest are hidden.
        std::vector<bool> visible(16, false);
        for (int i = 0; i < c.visible; ++i)
            visible[std::size_t(i)] = true;
        auto lead = MakeProtocol("P", kSixteen, visible);
        CGlobalProtocol protocol(lead.get());
        EXPECT_EQ(protocol.GetVisibleChannelCount(), c.visible);
        EXPECT_EQ(protocol.GetChannelHeight(), c.height) << c.visible;
    }
}

TEST(ChannelProtocol, VisibilityRebuildsTheVisibleListInChannelOrder)
{
    auto lead = MakeProtocol("P", kSixteen, std::vector<bool>(16, false));
    CGlobalProtocol protocol(lead.get());
    // Channels are made visible out of order to show that the list comes back sorted; index 40
    // lies past the sixteen channels and changes nothing.
    protocol.SetChannelVisible(9, TRUE);
    protocol.SetChannelVisible(2, TRUE);
    protocol.SetChannelVisible(40, TRUE);  // no such channel
    EXPECT_EQ(protocol.GetVisibleChannels(), (std::vector<SHORT>{2, 9}));
    // The visible index counts within the list: position 1 is channel 9, whose input is V4, and
    // position 2 is past the list's end.
    EXPECT_EQ(protocol.GetVisibleDescriptor(1)->GetInput(), "V4");
    EXPECT_EQ(protocol.GetVisibleDescriptor(2), nullptr);
    protocol.SetChannelVisible(2, FALSE);
    EXPECT_EQ(protocol.GetVisibleChannels(), (std::vector<SHORT>{9}));
    // Input lookup is case sensitive, like the lead table.
    EXPECT_EQ(protocol.FindChannelByInput("V6"), 11);
    EXPECT_EQ(protocol.FindChannelByInput("v6"), -1);
    protocol.SetChannelLabel("Precordial", 11);
    // A label longer than six characters gets its first six characters plus a dot as its short
    // label.
    EXPECT_EQ(protocol.GetChannelDescriptor(11)->GetShortLabel(), "Precor.");
}

TEST(ChannelProtocol, SettingAProtocolReplacesTheChannelsButKeepsTheBaseAndTheChanges)
{
    auto first = MakeProtocol("First", kSixteen);
    auto second = MakeProtocol("Second", {"X", "Y", "Z"}, {true, false, true});
    second->SetSpeed(50);
    second->SetId(1);
    CGlobalProtocol protocol(first.get());
    // A change added before SetProtocol must still be there afterwards.
    protocol.AddFilterChange(CFilterChange::kLine, 1);
    protocol.SetProtocol(second.get());
    EXPECT_EQ(protocol.GetChannelCount(), 3);
    EXPECT_EQ(protocol.GetVisibleChannels(), (std::vector<SHORT>{0, 2}));
    EXPECT_EQ(protocol.GetSpeed(), 50);
    EXPECT_EQ(protocol.GetProtocolName(), "Second");
    EXPECT_EQ(protocol.GetProtocolId(), 1);
    // The initial channels stay those of the first protocol (sixteen), not the three of the new
    // one.
    EXPECT_EQ(protocol.GetInitialChannels().size(), 16u);
    EXPECT_EQ(protocol.GetChanges().size(), 1u);
    // The protocol holds copies: editing them leaves the lead protocol as it was.
    protocol.SetChannelInput("D1", 0);
    EXPECT_EQ(second->GetChannelDescriptor(0)->GetInput(), "X");
}

TEST_F(DocumentFixture, FilterChangesLieAtLeast500MsAfterTheEntryBefore)
{
    TestDocument& doc = Document();
    CGlobalProtocol protocol;
    protocol.SetDocument(&doc);
    // OnSweepEnd advances the document's current time by the given milliseconds; the comments
    // below track the running total.
    doc.OnSweepEnd(10000);
    protocol.AddFilterChange(CFilterChange::kLine, 1);
    protocol.AddFilterChange(CFilterChange::kMuscle, 1);  // the same current time
    doc.OnSweepEnd(2000);                                  // 12000: 1500 after the last
    protocol.AddFilterChange(CFilterChange::kBaseline, 2);
    protocol.AddStageChangeAt("Stage 2", 12300);           // an event counts as well
    protocol.AddFilterChange(CFilterChange::kLine, 0);
    // Traced: the line change lands at 10000, and the muscle change asked for at that same time
    // moves to 10500. The baseline change at 12000 is already 1500 after it and stays put. The
    // stage event sits at 12300 as given, so the last line change moves to 12300 + 500 = 12800.
    std::vector<DWORD> times;
    for (const auto& change : protocol.GetChanges())
        times.push_back(change->GetTime());
    EXPECT_EQ(times, (std::vector<DWORD>{10000, 10500, 12000, 12300, 12800}));
}

TEST_F(DocumentFixture, FilterCaptionReplaysTheChangesUpToItsTime)
{
    auto lead = MakeProtocol("P", kSixteen);
    CGlobalProtocol protocol(lead.get());
    // Entries pushed straight into the list skip the 500 ms spacing and keep the times they are
    // given.
    protocol.GetChanges().push_back(std::make_shared<CFilterChange>(CFilterChange::kBaseline, 2, 1000));
    protocol.GetChanges().push_back(std::make_shared<CFilterChange>(CFilterChange::kLine, 2, 3000));
    protocol.GetChanges().push_back(std::make_shared<CFilterChange>(CFilterChange::kMuscle, 1, 5000));
    protocol.GetChanges().push_back(std::make_shared<CFilterChange>(4, 1, 6000));  // no such kind
    const struct {
        DWORD time;
        const char* caption;
        FilterState state;
    } cases[] = {
        {999, "B-0.05Hz L:off M:off", {0, 0, 0}},
        {1000, "B-0.3Hz L:off M:off", {0, 2, 0}},
        {2999, "B-0.3Hz L:off M:off", {0, 2, 0}},
        {5000, "B-0.3Hz L:on M:on", {2, 2, 1}},
        {9000, "B-0.3Hz L:on M:on", {2, 2, 1}},
    };
    // Each case starts from a state of 7s, so the check shows that GetFilterCaption writes every
    // field. Baseline value 2 shows as 0.3 Hz where nothing applied shows 0.05 Hz; line value 2
    // and muscle value 1 both show as on. The kind-4 entry at 6000 leaves the 9000 result equal to
    // the one at 5000.
    for (const auto& c : cases) {
        FilterState state{7, 7, 7};
        EXPECT_EQ(protocol.GetFilterCaption(c.time, &state), c.caption) << c.time;
        EXPECT_EQ(state, c.state) << c.time;
    }
    // Entries are never sorted: one added with an earlier time stops the replay there.
    protocol.GetChanges().insert(protocol.GetChanges().begin() + 1,
                                 std::make_shared<CFilterChange>(CFilterChange::kLine, 1, 8000));
    // With the 8000 entry at position 1, the replay for 5000 applies the baseline change, meets
    // 8000 and stops before the line and muscle changes; a null state pointer is accepted.
    EXPECT_EQ(protocol.GetFilterCaption(5000, nullptr), "B-0.3Hz L:off M:off");
}

// The study file stores the monitoring protocol with the review protocol's changes, at every
// save; the review protocol goes on using them and may drop them.
TEST(ChannelProtocol, SharedChangesSurviveRepeatedSavesAndEitherOwnerDroppingThem)
{
    auto lead = MakeProtocol("P", kSixteen);
    auto review = std::make_unique<CGlobalProtocol>(lead.get());
    auto monitoring = std::make_unique<CGlobalProtocol>(lead.get());
    review->AddFilterChange(CFilterChange::kLine, 1);
    review->AddPAEventAt(120, 80, 1, 60000);
    review->AddErgoCommentAt("Angina", 70000);
    // A weak pointer watches the first shared entry, so the test can tell when its last owner lets
    // go.
    std::weak_ptr<CChannelChange> first = review->GetChanges()[0];

    std::string saved[2];
    for (std::string& bytes : saved) {
        // The monitoring protocol takes the review's list anew before each save, and both saves
        // must give the same bytes.
        monitoring->ReplaceChanges(review->GetChanges());
        bytes = Store(*monitoring);
    }
    EXPECT_EQ(saved[0], saved[1]);
    monitoring->ReplaceChanges(monitoring->GetChanges());  // onto itself: nothing lost
    ASSERT_EQ(monitoring->GetChanges().size(), 3u);

    // Clearing the review's list leaves the entry alive, because the monitoring protocol still
    // holds it.
    review->DeleteChanges();
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(monitoring->GetChanges()[0]->GetTime(), 0u);
    // Once both protocols are gone nothing else owns the entry, so the weak pointer expires.
    review.reset();
    monitoring.reset();
    EXPECT_TRUE(first.expired());

    // What was saved reads back with every entry.
    auto read = Load<CGlobalProtocol>(saved[1]);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetChanges().size(), 3u);
    // Entry 1 comes back as a CPAEvent, so the archive keeps each entry's own class and not just
    // the base change.
    EXPECT_NE(dynamic_cast<CPAEvent*>(read->GetChanges()[1].get()), nullptr);
}

// ---- archives ------------------------------------------------------------------------------

TEST(ChannelChangeArchive, EachChangeClassWritesItsFieldsAfterTheTime)
{
    // Each expected string is a class header carrying the class name, then the time, then the
    // class's own fields. The strings are compared whole, so any change in field order or width
    // fails.
    CInputChannelChange input("V2", "V1", 3, 1000);
    EXPECT_EQ(Store(input), Bytes({0xFF, 0xFF, 1, 0, 19, 0}) + "CInputChannelChange" + Bytes({0xE8, 3, 0, 0, 2}) +
                                "V2" + Bytes({2}) + "V1" + Bytes({0, 0, 0, 0, 3, 0}));

    CLabelChange label("Lead", "L", 2, 0x10);
    const std::string labelBytes = Bytes({0xFF, 0xFF, 1, 0, 12, 0}) + "CLabelChange" + Bytes({0x10, 0, 0, 0, 4}) +
                                   "Lead" + Bytes({1}) + "L" + Bytes({0, 0, 0, 0, 2, 0});
    EXPECT_EQ(Store(label), labelBytes);

    CProtocolChange protocol("Old", "New", 5000);
    protocol.AddInput("D1");
    protocol.AddInput("V1");
    protocol.AddLabel("I");
    // The empty label is stored as an entry of its own and comes back as one.
    protocol.AddLabel("");
    // The previous name stands before the new one.
    const std::string protocolBytes = Bytes({0xFF, 0xFF, 1, 0, 15, 0}) + "CProtocolChange" +
                                      Bytes({0x88, 0x13, 0, 0, 2, 0, 2}) + "D1" + Bytes({2}) + "V1" +
                                      Bytes({2, 0, 1}) + "I" + Bytes({0, 3}) + "Old" + Bytes({3}) + "New";
    EXPECT_EQ(Store(protocol), protocolBytes);

    CFilterChange filter(CFilterChange::kBaseline, 2, 7000);
    const std::string filterBytes =
        Bytes({0xFF, 0xFF, 1, 0, 13, 0}) + "CFilterChange" + Bytes({0x58, 0x1B, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0});
    EXPECT_EQ(Store(filter), filterBytes);

    // Reading the same bytes back must restore every field the store wrote.
    auto readLabel = Load<CLabelChange>(labelBytes);
    ASSERT_TRUE(readLabel);
    EXPECT_EQ(readLabel->GetText(), "Lead");
    EXPECT_EQ(readLabel->GetPreviousLabel(), "L");
    EXPECT_EQ(readLabel->GetChannel(), 2);
    EXPECT_EQ(readLabel->GetTime(), 0x10u);

    auto readProtocol = Load<CProtocolChange>(protocolBytes);
    ASSERT_TRUE(readProtocol);
    EXPECT_EQ(readProtocol->GetPreviousName(), "Old");
    EXPECT_EQ(readProtocol->GetNewName(), "New");
    EXPECT_EQ(readProtocol->GetInputs(), (std::vector<std::string>{"D1", "V1"}));
    EXPECT_EQ(readProtocol->GetLabels(), (std::vector<std::string>{"I", ""}));
    // The input count follows the length of the inputs list.
    EXPECT_EQ(readProtocol->GetInputCount(), 2);

    auto readFilter = Load<CFilterChange>(filterBytes);
    ASSERT_TRUE(readFilter);
    EXPECT_EQ(readFilter->GetKind(), 3);
    EXPECT_EQ(readFilter->GetFilterValue(), 2);
    EXPECT_EQ(readFilter->GetTime(), 7000u);
}

TEST(ChannelChangeArchive, ChangesApplyToTheWorkingSetWithinItsBounds)
{
    // The working set holds copies of the lead protocol's descriptors, so the changes below leave
    // the lead protocol as it was.
    auto lead = MakeProtocol("P", {"D1", "D2", "D3"});
    ChannelDescriptorArray working;
    for (const auto& channel : lead->GetChannelDescriptors())
        working.push_back(std::make_shared<CChannelDescriptor>(*channel));
    CInputChannelChange("V5", "D2", 1, 0).ApplyToChannels(working);
    CLabelChange("Lateral", "D3", 2, 0).ApplyToChannels(working);
    CInputChannelChange("V6", "", 16, 0).ApplyToChannels(working);  // beyond the set: ignored
    // A negative channel is ignored, just like one past the end.
    CLabelChange("x", "", -1, 0).ApplyToChannels(working);
    EXPECT_EQ(working[1]->GetInput(), "V5");
    EXPECT_EQ(working[2]->GetLabel(), "Lateral");
    EXPECT_EQ(working[2]->GetShortLabel(), "Latera.");

    CProtocolChange shortChange("P", "Q", 0);
    shortChange.AddInput("X");
    shortChange.AddLabel("Ex");
    shortChange.ApplyToChannels(working);  // names for channel 0 only
    EXPECT_EQ(working[0]->GetInput(), "X");
    EXPECT_EQ(working[0]->GetLabel(), "Ex");
    // The change names no input for channel 1, so it keeps the V5 applied above.
    EXPECT_EQ(working[1]->GetInput(), "V5");

    FilterState state;
    // An unknown filter kind leaves a default-constructed state as it was.
    CFilterChange(4, 1, 0).ApplyToFilters(&state);
    EXPECT_EQ(state, FilterState{});
}

// Speed 25, one channel "D1" (visible), one filter change, no items.
const std::string kProtocolBytes =
    Bytes({0xFF, 0xFF, 1, 0, 15, 0}) + "CGlobalProtocol" + Bytes({25, 0, 1, 0}) + Bytes({0xFF, 0xFF, 1, 0, 18, 0}) +
    "CChannelDescriptor" + Bytes({2}) + "D1" + Bytes({2}) + "D1" + Bytes({2}) + "D1" +
    Bytes({0, 0, 0, 0, 0x80, 0x3F, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF}) +
    Bytes({1, 0, 0, 0}) +  // visible channels: 0
    Bytes({1, 0, 0xFF, 0xFF, 1, 0, 13, 0}) + "CFilterChange" + Bytes({0xF4, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) +
    Bytes({0, 0});  // no items

TEST(ChannelProtocolArchive, WritesSpeedChannelsVisibleListChangesAndItems)
{
    // One visible D1 channel at speed 25 plus a line filter change at 500 must store exactly as
    // the constant above.
    auto lead = MakeProtocol("P", {"D1"});
    CGlobalProtocol protocol(lead.get());
    protocol.GetChanges().push_back(std::make_shared<CFilterChange>(CFilterChange::kLine, 1, 500));
    EXPECT_EQ(Store(protocol), kProtocolBytes);

    auto read = Load<CGlobalProtocol>(kProtocolBytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetSpeed(), 25);
    ASSERT_EQ(read->GetChannelCount(), 1);
    EXPECT_EQ(read->GetChannelDescriptor(0)->GetInput(), "D1");
    EXPECT_EQ(read->GetVisibleChannels(), (std::vector<SHORT>{0}));
    ASSERT_EQ(read->GetChanges().size(), 1u);
    EXPECT_EQ(read->GetChanges()[0]->GetTime(), 500u);
    EXPECT_TRUE(read->GetItems().empty());
    EXPECT_EQ(read->GetLeadCount(), 15);  // the lead table is the object's own
}

TEST(ChannelProtocolArchive, RefusesAVisibleChannelThatIsNotThereAndEmptyEntries)
{
    std::string badIndex = kProtocolBytes;
    // Searching from offset 60 onward, this finds the visible list's bytes and alters one of them
    // so the list refers to a channel the one-channel protocol lacks; loading must then throw.
    badIndex[badIndex.find(std::string("\x01\x00\x00\x00\x01\x00\xFF\xFF", 8), 60) + 2] = 5;
    EXPECT_THROW(Load<CGlobalProtocol>(badIndex), zave::ArchiveError);

    // A change list whose entry is the null object.
    std::string nullChange = kProtocolBytes.substr(0, kProtocolBytes.find("CFilterChange") - 6) + Bytes({0, 0, 0, 0});
    // The bytes are cut just before the filter change's class header and a null object is put in
    // its place; the loader must refuse that entry.
    EXPECT_THROW(Load<CGlobalProtocol>(nullChange), zave::ArchiveError);
    // Dropping the last byte leaves the item section incomplete, which must also throw.
    EXPECT_THROW(Load<CGlobalProtocol>(kProtocolBytes.substr(0, kProtocolBytes.size() - 1)), zave::ArchiveError);
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(DocumentFixture, DrawingReplaysTheNamesValidAtTheStartOfTheWindow)
{
    TestDocument& doc = Document();
    NewStudy();
    CGlobalProtocol* review = doc.GetReviewProtocol();
    zave::draw::Recorder recorder;
    // Drawing goes to a recorder, so the test checks the recorded primitives and texts instead of
    // pixels.
    CDC dc(recorder);

    // No changes: nothing is drawn and the names stay.
    review->SetChannelLabel("Edited", 0);
    // With no changes, the label edited just above survives the draw.
    review->DrawChanges(&dc, 0, 100000);
    EXPECT_TRUE(recorder.Primitives().empty());
    EXPECT_EQ(review->GetChannelDescriptor(0)->GetLabel(), "Edited");

    // Switches to X Y Z at 10 s and back at 20 s.
    doc.OnSweepEnd(10000);
    // Each OnSweepEnd adds 10000 ms, so the switch to X Y Z falls at 10000 and the switch back at
    // 20000.
    doc.SelectChannelProtocol("X Y Z");
    doc.OnSweepEnd(10000);
    doc.SelectChannelProtocol("12 Leads");
    const struct {
        DWORD from;
        const char* first;
    } windows[] = {{0, "D1"}, {9999, "D1"}, {10000, "X"}, {15000, "X"}, {20000, "D1"}, {30000, "D1"}};
    // Each window runs 5000 ms from its start. After drawing, channel 0 holds the names in force
    // at that start: 9999 still reads D1, 10000 and 15000 read X, and 20000 onward reads D1 again.
    for (const auto& w : windows) {
        recorder.Clear();
        review->DrawChanges(&dc, w.from, w.from + 5000);
        EXPECT_EQ(review->GetChannelDescriptor(0)->GetLabel(), w.first) << w.from;
        EXPECT_EQ(review->GetChannelDescriptor(0)->GetInput(), w.first) << w.from;
        // The filter state is drawn at the left: only the baseline text here.
        const std::vector<std::string> texts = recorder.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "0.05") << w.from;
    }
}

TEST_F(DocumentFixture, AProtocolChangeWithoutLabelsShowsNoChannelOncePerVisibleStrip)
{
    TestDocument& doc = Document();
    NewStudy();
    CProtocolChange change("12 Leads", "Blank", 2000);
    for (int i = 0; i < 16; ++i) {
        change.AddInput("");
        change.AddLabel("");
    }
    zave::draw::Recorder recorder;
    CDC dc(recorder);
    // The change is drawn with a strip height of 1583, the height for twelve visible channels. The
    // expected texts are the new name, then one "No Channel" per visible strip.
    change.DrawAt(&dc, 0, 25, 1583, &doc);
    const std::vector<std::string> texts = recorder.Texts();
    const int visible = doc.GetReviewProtocol()->GetVisibleChannelCount();
    ASSERT_EQ(int(texts.size()), visible + 1);
    EXPECT_EQ(texts[0], "Blank");
    for (int i = 1; i <= visible; ++i)
        EXPECT_EQ(texts[std::size_t(i)], "No Channel");
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));  // restored
}

TEST_F(DocumentFixture, ALabelChangeOfAHiddenChannelDrawsNothingButStillApplies)
{
    TestDocument& doc = Document();
    NewStudy();
    CGlobalProtocol* review = doc.GetReviewProtocol();
    ASSERT_FALSE(review->IsChannelVisible(13));  // Y is hidden in the 12-lead protocol
    // Both entries are pushed directly, at times 100 and 200, so both fall inside the first
    // window.
    review->GetChanges().push_back(std::make_shared<CLabelChange>("Hidden", "Y", 13, 100));
    review->GetChanges().push_back(std::make_shared<CLabelChange>("Shown", "D1", 0, 200));
    zave::draw::Recorder recorder;
    CDC dc(recorder);
    // Only the change to the visible channel is drawn.
    review->DrawChanges(&dc, 0, 1000);
    std::vector<std::string> texts = recorder.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Hidden"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Shown"), 1);
    recorder.Clear();
    // Drawing a later window replays both entries, so the hidden channel's label changes even
    // though it was never drawn.
    review->DrawChanges(&dc, 1000, 2000);
    EXPECT_EQ(review->GetChannelDescriptor(13)->GetLabel(), "Hidden");
    EXPECT_EQ(review->GetChannelDescriptor(0)->GetLabel(), "Shown");
}

// ---- the sweep lock ------------------------------------------------------------------------

// The live view's sample handler reads the monitoring channels under the sweep lock while the
// main thread switches lead protocols (a race detector run checks that the two never meet).
TEST(ChannelProtocol, ProtocolSwitchesTakeTheSweepLock)
{
    auto twelve = MakeProtocol("12", kSixteen);
    auto three = MakeProtocol("3", {"X", "Y", "Z"});
    CGlobalProtocol protocol(twelve.get());
    std::mutex sweepLock;
    // The protocol is handed the same mutex the worker locks, so both threads share one lock.
    protocol.SetSweepLock(&sweepLock);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    // On every pass, the worker walks the visible list, reads each descriptor's gain and the strip
    // height, all under the lock, until stop is set.
    std::thread sweep([&] {
        while (!stop) {
            std::lock_guard lock(sweepLock);
            for (SHORT channel : protocol.GetVisibleChannels())
                if (CChannelDescriptor* descriptor = protocol.GetChannelDescriptor(channel))
                    reads += descriptor->GetGain() > 0.0f ? 1 : 0;
            (void)protocol.GetChannelHeight();
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Odd passes switch to the three-channel protocol and even passes back to sixteen
        // channels, while channel 0, 1 or 2 is shown or hidden. This keeps the channel count and
        // the visible list changing under the worker.
        protocol.SetProtocol(i % 2 ? three.get() : twelve.get());
        protocol.SetChannelVisible(SHORT(i % 3), i % 2 == 0);
    }
    stop = true;
    sweep.join();
    // The check holds for any count; the outcome rests on the run finishing, with the race
    // detector run checking the accesses.
    EXPECT_GE(reads.load(), 0);
}

}  // namespace
}  // namespace document_test
