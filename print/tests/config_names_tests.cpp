#include "zave/print/config_names.h"

#include "fake_study.h"
#include "temp_data_root.h"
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
        zave::registry::ResetForTests();
        folder = zave::paths::MapWindowsPath("c:\\zave\\config\\print\\");
        fs::remove(folder / PrintConfigNames::kFileName);
    }
    void TearDown() override { zave::registry::ResetForTests(); }

    void WriteNames(const std::string& bytes) const
    {
        std::ofstream(folder / PrintConfigNames::kFileName, std::ios::binary) << bytes;
    }
    std::string ReadNamesFile() const
    {
        std::ifstream in(folder / PrintConfigNames::kFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    PrintConfigNames Names() { return PrintConfigNames([this](const std::string& text) { messages.push_back(text); }); }
    static void BindConfig(const std::string& name, const std::string& protocol)
    {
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

const char* kThreeNames =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<unnamed>\n<count>3</count>\n<Name0>Bruce</Name0>\n"
    "<Name1>Ellestad</Name1>\n<Name2>Naughton</Name2>\n<end>Ellestad</end>\n</unnamed>\n";

}  // namespace

TEST_F(NamesFile, TheFirstRunShipsAnEmptyList)
{
    zave::testing::TempDataRoot fresh;
    zave::registry::ResetForTests();
    PrintConfigNames names = Names();
    EXPECT_EQ(names.ReadLastConfigName(), "");
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(names.ReadNames().empty());
}

TEST_F(NamesFile, AMissingFileIsAnnouncedAndCreated)
{
    PrintConfigNames names = Names();
    EXPECT_EQ(names.ReadLastConfigName(), "");
    const std::string path = (folder / PrintConfigNames::kFileName).string();
    ASSERT_EQ(messages, std::vector<std::string>{path + " File XML config could not be opened. It will be created."});
    EXPECT_EQ(ReadNamesFile(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<unnamed />\n");
}

TEST_F(NamesFile, DeletingTheCurrentNameRenumbersTheRest)
{
    WriteNames(kThreeNames);
    PrintConfigNames names = Names();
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
    EXPECT_EQ(names.AddConfigName("Naughton"), 1);
    EXPECT_EQ(ReadNamesFile(), kThreeNames) << "not even saved";
    EXPECT_EQ(names.AddConfigName("Mi_Config"), 0);
    EXPECT_EQ(names.ReadNames(), (std::vector<std::string>{"Bruce", "Ellestad", "Naughton", "Mi_Config"}));
    EXPECT_EQ(names.ReadLastConfigName(), "Mi_Config");
    const std::string text = ReadNamesFile();
    EXPECT_LT(text.find("<Name3>Mi_Config</Name3>"), text.find("<count>4</count>"));
    EXPECT_LT(text.find("<count>4</count>"), text.find("<end>Mi_Config</end>"));
}

TEST_F(NamesFile, MakingAConfigurationNameKeepsLettersAndDigitsOnly)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"Bruce  Mod/1", "Bruce__Mod_1"},
        {"Rampa a\xc3\xa7\xc3\xa3o", "Rampa_a__o"},  // one "_" a character, however many bytes
        {"Ellestad", "Ellestad"},
        {"", ""},
        {"\xff\xfe", "__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintConfigNames::MakeConfigName(c.text), c.name) << c.text;
    EXPECT_EQ(PrintConfigNames::MakeConfigName(std::string(80, 'x')), std::string(59, 'x'));
}

TEST_F(NamesFile, AConfigurationCreatedForAProtocolIsFoundByIt)
{
    FakeStudy study;
    PrintConfigNames names = Names();
    EXPECT_EQ(names.FindConfigForProtocol("Bruce Modificado"), PrintConfigNames::kNoConfig);
    const std::string unchanged = ReadNamesFile();
    EXPECT_EQ(names.FindConfigForProtocol("Bruce Modificado"), PrintConfigNames::kNoConfig);
    EXPECT_EQ(ReadNamesFile(), unchanged);

    names.CreateConfigForProtocol("Bruce Modificado", study);
    names.CreateConfigForProtocol("Bruce Modificado", study);
    EXPECT_EQ(names.ReadNames(), (std::vector<std::string>{"Bruce_Modificado", "Bruce_Modificado"}));
    EXPECT_EQ(study.job.printConfigName, "Bruce_Modificado");
    EXPECT_EQ(study.job.printProtocolName, "Bruce Modificado");
    EXPECT_EQ(study.lastProtocol, "Bruce Modificado");
    EXPECT_EQ(names.ReadLastConfigName(), "Bruce_Modificado");

    CPrintMenuControl control;
    control.SetConfigName("Bruce_Modificado");
    const TConfigPrint stored = control.LoadConfig();
    EXPECT_EQ(stored.ProtocolName, "Bruce Modificado");
    EXPECT_FALSE(CPrintMenuControl::ConfigsDiffer(stored, CPrintMenuControl::GetDefaultConfig()));

    BindConfig("Otra", "Ellestad");
    BindConfig("Segunda", "Ellestad");
    EXPECT_EQ(names.AddConfigName("Otra"), 0);
    EXPECT_EQ(names.AddConfigName("Segunda"), 0);
    EXPECT_EQ(names.FindConfigForProtocol("Ellestad"), "Otra");
}

TEST_F(NamesFile, TheMenuListsTheStudysConfigurationsOnceItIsFinished)
{
    WriteNames("<unnamed><count>4</count><Name0>Bruce</Name0><Name1>../../evil</Name1>"
               "<Name2>Naughton</Name2><Name3>Ellestad</Name3><end>Bruce</end></unnamed>");
    BindConfig("Bruce", "Bruce");
    BindConfig("Naughton", "Naughton");
    BindConfig("Ellestad", "Bruce");
    FakeStudy study;
    study.lastConfig = "Ellestad";
    study.job.printProtocolName = "Bruce";
    PrintConfigNames names = Names();
    EXPECT_EQ(names.FillConfigList(study), (std::vector<std::string>{"Bruce", "Naughton", "Ellestad"}))
        << "a name no configuration file accepts is never listed";
    study.stored = true;
    EXPECT_EQ(names.FillConfigList(study), (std::vector<std::string>{"Bruce", "Ellestad"}));
    study.job.printProtocolName = "Rampa";
    EXPECT_TRUE(names.FillConfigList(study).empty());
    EXPECT_EQ(names.ReadLastConfigName(), "Ellestad");
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "evil.xml"));
}

TEST_F(NamesFile, CountsAndNamesAreCheckedBeforeUse)
{
    const struct {
        const char* count;
        size_t names;
    } cases[] = {{"2", 2}, {"999", 100}, {"-5", 0}, {"word", 0}, {" 3 ", 3}};
    for (const auto& c : cases) {
        std::string file = std::string("<unnamed><count>") + c.count + "</count>";
        for (int i = 0; i < 120; ++i)
            file += "<Name" + std::to_string(i) + ">n" + std::to_string(i) + "</Name" + std::to_string(i) + ">";
        WriteNames(file + "</unnamed>");
        PrintConfigNames names = Names();
        names.OpenNamesFile();
        const std::vector<std::string> read = names.ReadNames();
        EXPECT_EQ(read.size(), c.names) << c.count;
        if (!read.empty()) {
            EXPECT_EQ(read.back(), "n" + std::to_string(read.size() - 1));
        }
    }
    WriteNames("<unnamed><Name0>a</Name0></unnamed>");
    PrintConfigNames names = Names();
    names.OpenNamesFile();
    EXPECT_TRUE(names.ReadNames().empty()) << "no count: no names";

    WriteNames("<unnamed><count>3</count><Name0>Bruce</Name0>");
    PrintConfigNames damaged = Names();
    EXPECT_EQ(damaged.ReadLastConfigName(), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be opened"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / (std::string(PrintConfigNames::kFileName) + ".damaged")));
}
