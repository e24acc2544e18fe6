// Lead protocols: the colour table, the protocol's archive, the lead protocols file and the
// file a first run starts with.
#include "zave/signal/default_lead_protocols.h"
#include "zave/signal/lead_protocols_file.h"

#include "zave/paths.h"
#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>

namespace {

// Same as Bytes in the descriptor tests: each int becomes one char, so byte values above 0x7F
// survive.
std::string RawBytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Reads the file's whole content in binary, with no error check of its own.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(ChannelColors, IndexAndColourTurnIntoEachOther)
{
    // A copy of the colour table kept in the test, so any change to kChannelColors fails here.
    const COLORREF table[16] = {0x00FFFFFF, 0x0000FFFF, 0x00FF00FF, 0x000000FF, 0x00FFFF00, 0x0000FF00,
                                0x00FF0000, 0x00C0C0C0, 0x00808080, 0x00008080, 0x00800080, 0x00000080,
                                0x00808000, 0x00008000, 0x00800000, 0x0000C0C0};
    for (SHORT i = 0; i < 16; ++i) {
        EXPECT_EQ(CProtocol::ColorFromIndex(i), table[i]) << i;
        // Each colour appears once, so FindColorIndex gives back the same index ColorFromIndex was
        // given.
        EXPECT_EQ(CProtocol::FindColorIndex(table[i]), i);
    }
    // A colour not in the table gives -1.
    EXPECT_EQ(CProtocol::FindColorIndex(RGB(1, 2, 3)), -1);
    // An index from a damaged file never reads past the table.
    EXPECT_EQ(CProtocol::ColorFromIndex(16), table[0]);
    EXPECT_EQ(CProtocol::ColorFromIndex(-1), table[0]);
}

// A descriptor whose input and label are both `name`, so its short label follows that name.
std::shared_ptr<CChannelDescriptor> Channel(const std::string& name, SHORT protocolId)
{
    auto channel = std::make_shared<CChannelDescriptor>();
    channel->SetInput(name);
    channel->SetLabel(name);
    channel->SetProtocolId(protocolId);
    return channel;
}

// Letter 'B', speed 25, name "P", id 1, channels "" (id -1) and "X" (id 1), index list 2, 5.
const std::string kProtocolBytes =
    RawBytes({0xFF, 0xFF, 1, 0, 9, 0}) + "CProtocol" + "B" + RawBytes({25, 0, 1}) + "P" + RawBytes({1, 0}) +
    RawBytes({2, 0}) +  // two descriptors
    RawBytes({0xFF, 0xFF, 1, 0, 18, 0}) + "CChannelDescriptor" +
    RawBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF}) +
    RawBytes({0x03, 0x80}) +  // class reference to CChannelDescriptor (index 3)
    RawBytes({1}) + "X" + RawBytes({1}) + "X" + RawBytes({1}) + "X" +
    RawBytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}) +
    RawBytes({2, 0, 2, 0, 5, 0});  // the channel index list

TEST(LeadProtocol, ArchivesLetterSpeedNameIdChannelsAndIndexList)
{
    CProtocol protocol;
    protocol.SetLetter('B');
    protocol.SetSpeed(25);
    protocol.SetName("P");
    protocol.SetId(1);
    protocol.AddChannelDescriptor(Channel("", -1));
    protocol.AddChannelDescriptor(Channel("X", 1));
    protocol.GetChannelIndexList() = {2, 5};

    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        ar.WriteObject(&protocol);
        ar.Close();
    }
    // The stored bytes must match the constant, and then the same bytes must load back to the same
    // values.
    EXPECT_EQ(stream.Bytes(), kProtocolBytes);

    zave::CArchive ar(kProtocolBytes);
    auto read = ar.ReadObject<CProtocol>();
    ASSERT_TRUE(read);
    EXPECT_TRUE(ar.AtEnd());
    EXPECT_EQ(read->GetLetter(), 'B');
    EXPECT_EQ(read->GetSpeed(), 25);
    EXPECT_EQ(read->GetName(), "P");
    EXPECT_EQ(read->GetId(), 1);
    ASSERT_EQ(read->GetChannelDescriptors().size(), 2u);
    EXPECT_EQ(read->GetChannelDescriptor(1)->GetInput(), "X");
    // Index 2 is one past the two descriptors, so the result is null rather than a read out of
    // range.
    EXPECT_EQ(read->GetChannelDescriptor(2), nullptr);
    EXPECT_EQ(read->GetChannelIndexList(), (std::vector<SHORT>{2, 5}));
    EXPECT_EQ(read->CountChannels(), 2);  // ids -1 and 1 both count for protocol id 1
}

TEST(LeadProtocol, NewProtocolAndChannelCount)
{
    CProtocol protocol;
    EXPECT_EQ(protocol.GetSpeed(), 10);
    EXPECT_EQ(protocol.GetLetter(), 'A');
    EXPECT_EQ(protocol.GetId(), 0);
    protocol.AddChannelDescriptor(Channel("D1", -1));
    protocol.AddChannelDescriptor(Channel("V1", 0));
    protocol.AddChannelDescriptor(Channel("X", 1));
    // With id 0, the descriptors of ids -1 and 0 count and the one of id 1 does not, giving 2.
    EXPECT_EQ(protocol.CountChannels(), 2);
}

TEST(LeadProtocolsFile, ANullChannelOrProtocolIsRefused)
{
    const std::string bytes = RawBytes({1, 0}) + kProtocolBytes;
    // One protocol whose one channel is the null object, with an empty index list.
    const std::string nullChannel = RawBytes({1, 0}) + RawBytes({0xFF, 0xFF, 1, 0, 9, 0}) + "CProtocol" + "B" +
                                    RawBytes({25, 0, 1}) + "P" + RawBytes({1, 0, 1, 0, 0, 0, 0, 0});
    // A protocol whose channel array holds a null element must be refused by the check in
    // CProtocol::Serialize.
    EXPECT_THROW(zave::scan::LoadLeadProtocols(nullChannel), zave::ArchiveError);
    EXPECT_THROW(zave::scan::LoadLeadProtocols(RawBytes({1, 0, 0, 0})), zave::ArchiveError);
    // One byte after a valid array makes it damaged, while the same bytes without it load one
    // protocol.
    EXPECT_THROW(zave::scan::LoadLeadProtocols(bytes + "x"), zave::ArchiveError);
    EXPECT_EQ(zave::scan::LoadLeadProtocols(bytes).size(), 1u);
}

TEST(LeadProtocolsFile, AFileWrittenAndReadBackKeepsEveryProtocolInOrder)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "Protocols.dat";
    // The usual protocols are written and read back through the file, then compared field by field
    // and descriptor by descriptor.
    const LeadProtocolArray written = zave::scan::BuildDefaultLeadProtocols();
    zave::scan::WriteLeadProtocols(file, written);
    const LeadProtocolArray read = zave::scan::ReadLeadProtocols(file);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->GetName(), written[i]->GetName());
        EXPECT_EQ(read[i]->GetSpeed(), written[i]->GetSpeed());
        EXPECT_EQ(read[i]->GetLetter(), written[i]->GetLetter());
        EXPECT_EQ(read[i]->GetId(), written[i]->GetId());
        EXPECT_EQ(read[i]->GetChannelIndexList(), written[i]->GetChannelIndexList());
        ASSERT_EQ(read[i]->GetChannelDescriptors().size(), written[i]->GetChannelDescriptors().size());
        for (SHORT c = 0; c < SHORT(read[i]->GetChannelDescriptors().size()); ++c) {
            const CChannelDescriptor& a = *read[i]->GetChannelDescriptor(c);
            const CChannelDescriptor& b = *written[i]->GetChannelDescriptor(c);
            EXPECT_EQ(a.GetInput(), b.GetInput());
            EXPECT_EQ(a.GetLabel(), b.GetLabel());
            EXPECT_EQ(a.GetShortLabel(), b.GetShortLabel());
            EXPECT_EQ(a.GetColorIndex(), b.GetColorIndex());
            EXPECT_EQ(a.GetGain(), b.GetGain());
            EXPECT_EQ(a.GetInputIndex(), b.GetInputIndex());
            EXPECT_EQ(a.IsVisible(), b.IsVisible());
            EXPECT_EQ(a.GetProtocolId(), b.GetProtocolId());
        }
    }
    // Written again, the bytes are the same.
    EXPECT_EQ(zave::scan::StoreLeadProtocols(read), ReadFile(file));
}

TEST(LeadProtocolsFile, MissingDamagedAndUnwritableFilesSayWhich)
{
    zave::testing::TempDir dir;
    // A file never created must give cannotOpen and a message naming its path.
    const auto missing = dir.path() / "none.dat";
    try {
        zave::scan::ReadLeadProtocols(missing);
        FAIL();
    } catch (const zave::scan::LeadProtocolsFileError& error) {
        EXPECT_EQ(error.GetCause(), zave::scan::LeadProtocolsFileError::Cause::cannotOpen);
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
    }
    const auto damaged = dir.path() / "damaged.dat";
    // The first 40 bytes of a valid file end the archive early, which must be reported as damaged,
    // not as unreadable.
    zave::paths::WriteFileAtomically(damaged, zave::scan::DefaultLeadProtocolsBytes().substr(0, 40));
    try {
        zave::scan::ReadLeadProtocols(damaged);
        FAIL();
    } catch (const zave::scan::LeadProtocolsFileError& error) {
        EXPECT_EQ(error.GetCause(), zave::scan::LeadProtocolsFileError::Cause::damaged);
    }
    try {
        // Writing into folders that do not exist fails, even for an empty array.
        zave::scan::WriteLeadProtocols(dir.path() / "no" / "such" / "folder.dat", {});
        FAIL();
    } catch (const zave::scan::LeadProtocolsFileError& error) {
        EXPECT_EQ(error.GetCause(), zave::scan::LeadProtocolsFileError::Cause::cannotWrite);
    }
}

// At start a study always gets lead protocols; the file is written only when it is missing, and
// a damaged or empty one is left exactly as it was.
TEST(LeadProtocolsFile, AtStartAMissingFileIsWrittenAndADamagedOneIsKeptAsItIs)
{
    using Outcome = zave::scan::LeadProtocolsAtStart::Outcome;
    zave::testing::TempDir dir;
    const std::string usualBytes = zave::scan::DefaultLeadProtocolsBytes();
    const std::string damagedBytes = usualBytes.substr(0, 40);
    const std::string emptyBytes = zave::scan::StoreLeadProtocols({});
    LeadProtocolArray one = zave::scan::BuildDefaultLeadProtocols();
    one.resize(1);
    const std::string oneBytes = zave::scan::StoreLeadProtocols(one);
    // A directory with a file's name: the path exists, but no protocols can be read from it.
    std::filesystem::create_directories(dir.path() / "a-folder.dat");
    // Each row names a path, what is written there first, the outcome, the protocol count, the
    // text constant and the bytes expected afterwards. 2760 to 2763 are the header's
    // kLeadProtocols…Text constants, and 2 is the size of the usual set.
    const struct {
        const char* name;
        const char* bytes;  // null: no file
        Outcome outcome;
        std::size_t protocols;
        unsigned text;
        const std::string* after;  // the file's bytes afterwards; null: no file
    } cases[] = {
        {"own.dat", "one", Outcome::read, 1, 0, &oneBytes},
        {"none.dat", nullptr, Outcome::createdMissing, 2, 2761, &usualBytes},
        {"no/such/folder.dat", nullptr, Outcome::missingNotMade, 2, 2762, nullptr},
        {"damaged.dat", "damaged", Outcome::damagedKept, 2, 2760, &damagedBytes},
        {"empty.dat", "empty", Outcome::emptyKept, 2, 2763, &emptyBytes},
        {"a-folder.dat", nullptr, Outcome::damagedKept, 2, 2760, nullptr},  // there, but no file to read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = dir.path() / c.name;
        if (c.bytes) {
            const std::string what = c.bytes;
            // Writes one of three byte strings chosen by the row's marker: one protocol, an empty
            // array, or a truncated default file.
            zave::paths::WriteFileAtomically(file, what == "one" ? oneBytes : what == "empty" ? emptyBytes : damagedBytes);
        }
        const zave::scan::LeadProtocolsAtStart start =
            zave::scan::LoadLeadProtocolsAtStart(file, &zave::scan::BuildDefaultLeadProtocols);
        EXPECT_EQ(start.outcome, c.outcome);
        EXPECT_EQ(start.file, file);
        EXPECT_EQ(start.protocols.size(), c.protocols);
        EXPECT_EQ(zave::scan::LeadProtocolsStartText(start.outcome), c.text);
        // Every outcome other than read must leave a message for the log.
        EXPECT_EQ(start.detail.empty(), c.outcome == Outcome::read);
        // Where bytes are expected, the read and kept rows still hold what was written before, and
        // the created row holds the usual set's bytes. Where none are expected, the path holds no
        // regular file: nothing is made under the missing folder, and the directory stays a
        // directory.
        if (c.after)
            EXPECT_EQ(ReadFile(file), *c.after);
        else
            EXPECT_FALSE(std::filesystem::is_regular_file(file));
    }
    // An empty path takes the early return: the usual protocols, missingNotMade, and no write
    // attempted.
    const auto unnamed = zave::scan::LoadLeadProtocolsAtStart({}, &zave::scan::BuildDefaultLeadProtocols);
    EXPECT_EQ(unnamed.outcome, Outcome::missingNotMade);
    EXPECT_EQ(unnamed.protocols.size(), 2u);
}

TEST(LeadProtocolsFile, TheShippedFileIsTheGeneratorsOutput)
{
    // The shipped file must equal what DefaultLeadProtocolsBytes produces, byte for byte; on a
    // mismatch the message tells how to regenerate it.
    EXPECT_EQ(ReadFile(ZAVE_SHIPPED_LEAD_PROTOCOLS_FILE), zave::scan::DefaultLeadProtocolsBytes())
        << "regenerate it: make_default_lead_protocols config/c/zave/config/Protocols.dat";

    // A first run's data root holds it where the setting ProtocolsFileName points.
    zave::testing::TempDataRoot root;
    const LeadProtocolArray protocols =
        zave::scan::ReadLeadProtocols(zave::paths::MapWindowsPath("c:\\zave\\config\\Protocols.dat"));
    ASSERT_EQ(protocols.size(), 2u);
    // The first protocol, id 0, carries the twelve leads D1 to V6 in its first twelve descriptors.
    const CProtocol& twelve = *protocols[0];
    EXPECT_EQ(twelve.GetName(), "12 Leads");
    EXPECT_EQ(twelve.GetId(), 0);
    ASSERT_EQ(twelve.GetChannelDescriptors().size(), 16u);
    const char* leads[] = {"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2", "V3", "V4", "V5", "V6"};
    for (SHORT i = 0; i < 12; ++i) {
        EXPECT_EQ(twelve.GetChannelDescriptor(i)->GetInput(), leads[i]);
        // Each of the twelve reads the sample word at its own position, visible and at gain 1.
        EXPECT_EQ(twelve.GetChannelDescriptor(i)->GetInputIndex(), i);
        EXPECT_TRUE(twelve.GetChannelDescriptor(i)->IsVisible());
        EXPECT_EQ(twelve.GetChannelDescriptor(i)->GetGain(), 1.0f);
    }
    // The last four of its sixteen descriptors are hidden.
    for (SHORT i = 12; i < 16; ++i)
        EXPECT_FALSE(twelve.GetChannelDescriptor(i)->IsVisible());
    EXPECT_EQ(protocols[1]->GetName(), "X Y Z");
    EXPECT_EQ(protocols[1]->GetId(), 1);
}

}  // namespace
