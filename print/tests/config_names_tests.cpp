/*
 * Tests PrintConfigNames, which keeps the list of print configuration names in one XML file in the
 * print configuration folder: a count, numbered Name elements, and an end element holding the last
 * name used. Each test starts without that file, because SetUp deletes it. Tests then write the
 * bytes they need, build a PrintConfigNames whose messages land in a vector, and check both the
 * return values and the exact text written back. BindConfig uses CPrintMenuControl to make a
 * configuration file tied to a protocol, so that protocol lookups and the menu list have files to
 * match.
 */
#include "zave/print/config_names.h"

#include "zave/testing/print/fake_study.h"
#include "zave/testing/temp_data_root.h"
#include "zave/paths.h"
#include "zave/print/config_print.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using zave::print::PrintConfigNames;
using zave::print::testing::FakeStudy;

namespace {

class NamesFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registry state is cleared before the folder is mapped and again in TearDown, so no test
        // sees settings left by another.
        zave::registry::ResetForTests();
        folder = zave::paths::MapWindowsPath("c:\\zave\\config\\print\\");
        // Removing a file that is not there just returns false, so every test starts with no names
        // file whatever ran before.
        fs::remove(folder / PrintConfigNames::kFileName);
    }
    void TearDown() override { zave::registry::ResetForTests(); }

    void WriteNames(const std::string& bytes) const
    {
        // Binary mode keeps the bytes exact, so tests can compare the file with literals character
        // for character.
        std::ofstream(folder / PrintConfigNames::kFileName, std::ios::binary) << bytes;
    }
    std::string ReadNamesFile() const
    {
        std::ifstream in(folder / PrintConfigNames::kFileName, std::ios::binary);
        // Reads the whole file; a missing file gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every message the object reports is appended to messages, so a test can check how many there
    // are and their exact wording.
    PrintConfigNames Names() { return PrintConfigNames([this](const std::string& text) { messages.push_back(text); }); }
    static void BindConfig(const std::string& name, const std::string& protocol)
    {
        // Makes a configuration file for name that holds the default settings except for its two
        // names, so lookups by protocol have something to find.
        CPrintMenuControl control;
        control.SetConfigName(name);
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
        config.ConfigName = name;
        config.ProtocolName = protocol;
        control.WriteConfig(config);
    }

    zave::testing::TempDataRoot root;
    fs::path folder;
    std::vector<std::string> messages;
};

// Three names, with the second one marked as last used. It has no indentation and a space before
// "?>", which differs from what the class writes, so a byte-for-byte compare shows whether the
// file was saved again.
const char* kThreeNames =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<unnamed>\n<count>3</count>\n<Name0>Bruce</Name0>\n"
    "<Name1>Ellestad</Name1>\n<Name2>Naughton</Name2>\n<end>Ellestad</end>\n</unnamed>\n";

}  // namespace

TEST_F(NamesFile, TheFirstRunShipsAnEmptyList)
{
    // A second data root, with the registry reset after it, stands for a first run. Unlike the
    // fixture's folder, this run gives no message and an empty list.
    zave::testing::TempDataRoot fresh;
    zave::registry::ResetForTests();
    PrintConfigNames names = Names();
    EXPECT_EQ(names.ReadLastConfigName(), "");
    // The streamed front() runs only when the check fails, that is, when messages is not empty.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(names.ReadNames().empty());
}

TEST_F(NamesFile, AMissingFileIsAnnouncedAndCreated)
{
    PrintConfigNames names = Names();
    EXPECT_EQ(names.ReadLastConfigName(), "");
    const std::string path = (folder / PrintConfigNames::kFileName).string();
    // A missing file is reported once, with its full path, and then created.
    ASSERT_EQ(messages, std::vector<std::string>{path + " File XML config could not be opened. It will be created."});
    // The created file is an empty root named "unnamed" with no space before "?>".
    EXPECT_EQ(ReadNamesFile(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<unnamed />\n");
}

TEST_F(NamesFile, DeletingTheCurrentNameRenumbersTheRest)
{
    WriteNames(kThreeNames);
    PrintConfigNames names = Names();
    // Removing the last-used name returns the first name, which also becomes end. The names that
    // remain are renumbered without a gap, and the file is rewritten with indentation: names
    // first, then count, then end.
    EXPECT_EQ(names.RemoveConfigName("Ellestad"), "Bruce");
    EXPECT_EQ(ReadNamesFile(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<unnamed>\n    <Name0>Bruce</Name0>\n"
              "    <Name1>Naughton</Name1>\n    <count>2</count>\n    <end>Bruce</end>\n</unnamed>\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(NamesFile, AddingANameAppendsItAndAnEqualNameLeavesTheFileAsItWas)
{
    WriteNames(kThreeNames);
    PrintConfigNames names = Names();
    // A name already in the list returns 1 and the file is not saved again. A new name returns 0,
    // is appended as Name3 and becomes the last used.
    EXPECT_EQ(names.AddConfigName("Naughton"), 1);
    EXPECT_EQ(ReadNamesFile(), kThreeNames) << "not even saved";
    EXPECT_EQ(names.AddConfigName("Mi_Config"), 0);
    EXPECT_EQ(names.ReadNames(), (std::vector<std::string>{"Bruce", "Ellestad", "Naughton", "Mi_Config"}));
    EXPECT_EQ(names.ReadLastConfigName(), "Mi_Config");
    const std::string text = ReadNamesFile();
    // The rewritten file keeps the order Name elements, count, end.
    EXPECT_LT(text.find("<Name3>Mi_Config</Name3>"), text.find("<count>4</count>"));
    EXPECT_LT(text.find("<count>4</count>"), text.find("<end>Mi_Config</end>"));
}

TEST_F(NamesFile, MakingAConfigurationNameKeepsLettersAndDigitsOnly)
{
    // Each character that is not a letter or digit becomes one "_". Two two-byte sequences give
    // two underscores, bytes that form no character give one each, empty text gives "_", and a
    // leading digit gets a "_" in front.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"Bruce  Mod/1", "Bruce__Mod_1"},
        {"Rampa a\xc3\xa7\xc3\xa3o", "Rampa_a__o"},  // one "_" a character, however many bytes
        {"Ellestad", "Ellestad"},
        {"", "_"},
        {"\xff\xfe", "__"},
        {"3 etapas", "_3_etapas"},  // an element name cannot start with a digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintConfigNames::MakeConfigName(c.text), c.name) << c.text;
    // 80 characters come back whole.
    EXPECT_EQ(PrintConfigNames::MakeConfigName(std::string(80, 'x')), std::string(80, 'x'));
    // Whatever the text, the result must pass IsValidConfigName, which refuses 201 characters, so
    // a 300-character text must come out in a form it accepts.
    const std::string unusual[] = {"", "9", "1/2", std::string(300, 'y')};
    for (const std::string& text : unusual)
        EXPECT_TRUE(CPrintMenuControl::IsValidConfigName(PrintConfigNames::MakeConfigName(text))) << text;
}

TEST_F(NamesFile, AProtocolStartingWithADigitFindsTheConfigurationMadeForIt)
{
    FakeStudy study;
    PrintConfigNames names = Names();
    // A protocol starting with a digit is found by its made name. The second lookup returns the
    // same name, and lookups add nothing to the list.
    names.CreateConfigForProtocol("3 etapas", study);
    EXPECT_EQ(names.FindConfigForProtocol("3 etapas"), "_3_etapas");
    EXPECT_EQ(names.FindConfigForProtocol("3 etapas"), "_3_etapas");
    EXPECT_EQ(names.ReadNames(), std::vector<std::string>{"_3_etapas"});
}

TEST_F(NamesFile, AConfigurationCreatedForAProtocolIsFoundByIt)
{
    FakeStudy study;
    PrintConfigNames names = Names();
    // With no configuration bound, the lookup returns kNoConfig and does not touch the file, as
    // the byte compare after the second lookup shows.
    EXPECT_EQ(names.FindConfigForProtocol("Bruce Modificado"), PrintConfigNames::kNoConfig);
    const std::string unchanged = ReadNamesFile();
    EXPECT_EQ(names.FindConfigForProtocol("Bruce Modificado"), PrintConfigNames::kNoConfig);
    EXPECT_EQ(ReadNamesFile(), unchanged);

    names.CreateConfigForProtocol("Bruce Modificado", study);
    // Unlike AddConfigName, creating twice appends the name twice.
    names.CreateConfigForProtocol("Bruce Modificado", study);
    EXPECT_EQ(names.ReadNames(), (std::vector<std::string>{"Bruce_Modificado", "Bruce_Modificado"}));
    EXPECT_EQ(study.job.printConfigName, "Bruce_Modificado");
    EXPECT_EQ(study.job.printProtocolName, "Bruce Modificado");
    EXPECT_EQ(study.lastProtocol, "Bruce Modificado");
    EXPECT_EQ(names.ReadLastConfigName(), "Bruce_Modificado");

    CPrintMenuControl control;
    control.SetConfigName("Bruce_Modificado");
    // The stored configuration carries the protocol name. In every other item ConfigsDiffer checks
    // it matches the defaults, and ConfigsDiffer ignores the names.
    const TConfigPrint stored = control.LoadConfig();
    EXPECT_EQ(stored.ProtocolName, "Bruce Modificado");
    EXPECT_FALSE(CPrintMenuControl::ConfigsDiffer(stored, CPrintMenuControl::GetDefaultConfig()));

    BindConfig("Otra", "Ellestad");
    BindConfig("Segunda", "Ellestad");
    EXPECT_EQ(names.AddConfigName("Otra"), 0);
    EXPECT_EQ(names.AddConfigName("Segunda"), 0);
    // With two configurations for one protocol, the lookup returns the one listed first.
    EXPECT_EQ(names.FindConfigForProtocol("Ellestad"), "Otra");
}

TEST_F(NamesFile, TheMenuListsTheStudysConfigurationsOnceItIsFinished)
{
    // A file with no XML declaration, holding one name that climbs two folders up, among three
    // names that get bound configurations.
    WriteNames("<unnamed><count>4</count><Name0>Bruce</Name0><Name1>../../evil</Name1>"
               "<Name2>Naughton</Name2><Name3>Ellestad</Name3><end>Bruce</end></unnamed>");
    BindConfig("Bruce", "Bruce");
    BindConfig("Naughton", "Naughton");
    BindConfig("Ellestad", "Bruce");
    FakeStudy study;
    study.lastConfig = "Ellestad";
    study.job.printProtocolName = "Bruce";
    PrintConfigNames names = Names();
    // For a study not yet stored, every name whose configuration file can be read is listed,
    // whatever its protocol.
    EXPECT_EQ(names.FillConfigList(study), (std::vector<std::string>{"Bruce", "Naughton", "Ellestad"}))
        << "a name no configuration file accepts is never listed";
    study.stored = true;
    // Once stored, only configurations whose protocol matches the job's protocol are listed; with
    // protocol Rampa none match. Listing leaves the last-used name unchanged.
    EXPECT_EQ(names.FillConfigList(study), (std::vector<std::string>{"Bruce", "Ellestad"}));
    study.job.printProtocolName = "Rampa";
    EXPECT_TRUE(names.FillConfigList(study).empty());
    EXPECT_EQ(names.ReadLastConfigName(), "Ellestad");
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "evil.xml"));
}

TEST_F(NamesFile, CountsAndNamesAreCheckedBeforeUse)
{
    // 120 names of 70 characters and more: every one is read and kept whole.
    auto longName = [](int i) { return std::string(70, 'c') + std::to_string(i); };
    // 120 names, each 70 'c' followed by its index, so every name is over 70 characters long.
    std::string body;
    for (int i = 0; i < 120; ++i)
        body += "<Name" + std::to_string(i) + ">" + longName(i) + "</Name" + std::to_string(i) + ">";
    const struct {
        const char* count;  // nullptr: the file has none
        size_t names;
    } cases[] = {{"2", 2}, {"120", 120}, {"999", 120}, {"-5", 0}, {"word", 0}, {" 3 ", 3}, {nullptr, 120}};
    for (const auto& c : cases) {
        WriteNames("<unnamed>" + (c.count ? std::string("<count>") + c.count + "</count>" : std::string()) + body +
                   "</unnamed>");
        PrintConfigNames names = Names();
        names.OpenNamesFile();
        const std::vector<std::string> read = names.ReadNames();
        // ASSERT stops the test on a wrong size, before the loop compares each name.
        ASSERT_EQ(read.size(), c.names) << (c.count ? c.count : "no count");
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], longName(static_cast<int>(i)));
    }
    // Without a count the run of names ends at the first gap; a name is then added after it.
    WriteNames("<unnamed><Name0>a</Name0><Name1>b</Name1><Name3>d</Name3></unnamed>");
    PrintConfigNames names = Names();
    EXPECT_EQ(names.AddConfigName("Nueva"), 0);
    EXPECT_EQ(names.ReadNames(), (std::vector<std::string>{"a", "b", "Nueva"}));

    // The list grows past 120.
    WriteNames("<unnamed><count>120</count>" + body + "</unnamed>");
    EXPECT_EQ(names.AddConfigName(longName(120)), 0);
    EXPECT_EQ(names.ReadNames().size(), 121u);
    EXPECT_EQ(names.ReadLastConfigName(), longName(120));
    EXPECT_TRUE(messages.empty());

    // The root element is never closed. This is reported as "could not be opened", the last name
    // reads empty, and the file is kept aside with ".damaged" added to its name.
    WriteNames("<unnamed><count>3</count><Name0>Bruce</Name0>");
    PrintConfigNames damaged = Names();
    EXPECT_EQ(damaged.ReadLastConfigName(), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be opened"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / (std::string(PrintConfigNames::kFileName) + ".damaged")));
}
