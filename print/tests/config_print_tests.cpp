/*
 * Tests CPrintMenuControl, which stores a TConfigPrint record in a file named after the
 * configuration in the print folder. Each item is a flat element whose name is the configuration
 * name, an underscore and the item name. A control is used by calling SetConfigName, then
 * LoadConfig, WriteConfig or RemoveConfig, and then reading GetProblems for what went wrong. The
 * tests cover the exact layout written, how lenient reading is, which of two duplicates wins,
 * files that are missing, damaged or unwritable, names that are refused, and the default record
 * with what ConfigsDiffer compares.
 */
#include "zave/print/config_print.h"

#include "zave/testing/temp_data_root.h"
#include "zave/paths.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A first run of its own: the settings name "c:\zave\config\print\" as the folder.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        zave::registry::ResetForTests();
        folder = zave::paths::MapWindowsPath("c:\\zave\\config\\print\\");
        // Every test reads and writes in this folder, so a missing folder stops the test here.
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
    }
    void TearDown() override { zave::registry::ResetForTests(); }

    void Write(const std::string& file, const std::string& bytes) const
    {
        std::ofstream(folder / file, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& file) const
    {
        std::ifstream in(folder / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Each call uses a new control, so the problems returned belong only to this load.
    static TConfigPrint Load(const char* name, std::vector<std::string>* problems = nullptr)
    {
        CPrintMenuControl control;
        control.SetConfigName(name);
        TConfigPrint config = control.LoadConfig();
        if (problems)
            *problems = control.GetProblems();
        return config;
    }
    static void WriteConfig(const char* name, const TConfigPrint& config)
    {
        CPrintMenuControl control;
        control.SetConfigName(name);
        control.WriteConfig(config);
        // front() runs only when the check fails, so the list is not empty then.
        EXPECT_TRUE(control.GetProblems().empty()) << control.GetProblems().front();
    }

    zave::testing::TempDataRoot root;
    fs::path folder;
};

// Differs from the defaults in several groups, including Ecg[20], the last row, so the write test
// can show that row 20 is written and row 21 does not exist.
TConfigPrint Sample()
{
    TConfigPrint c = CPrintMenuControl::GetDefaultConfig();
    c.ProtocolName = "Bruce Modificado";
    c.ConfigName = "Bruce_Modificado";
    c.Ecg[20] = 1;
    c.BeepCompear[7] = 1;
    c.InstitutionFax = 0;
    c.PatientSex = 0;
    c.AmplitudeQRS = 1;
    c.IntervalQT = 1;
    c.AnalysisAmplitud = 1;
    c.UltimaCompear = 1;
    c.MaximoEcg = 0;
    return c;
}

}  // namespace

TEST_F(ConfigFiles, AWrittenConfigurationIsOneFlatElementPerItemAndReadsBackWhole)
{
    WriteConfig("Temporario", Sample());
    const std::string text = Read("Temporario.xml");
    // The file as the program has always written it: root "Config", 119 elements in this order.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>\n"
        "    <Temporario_ProtocolName>Bruce Modificado</Temporario_ProtocolName>\n"
        "    <Temporario_ConfigName>Bruce_Modificado</Temporario_ConfigName>\n"
        "    <Temporario_InstitutionAddress>1</Temporario_InstitutionAddress>\n"
        "    <Temporario_InstitutionEmail>1</Temporario_InstitutionEmail>\n"
        "    <Temporario_InstitutionFax>0</Temporario_InstitutionFax>\n";
    // Element names take their prefix from the name given to SetConfigName, not from the record's
    // ConfigName.
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail =
        "    <Temporario_BeepCompear20>0</Temporario_BeepCompear20>\n"
        "    <Temporario_UltimaEcg>1</Temporario_UltimaEcg>\n"
        "    <Temporario_UltimaTable>0</Temporario_UltimaTable>\n"
        "    <Temporario_UltimaBeep>0</Temporario_UltimaBeep>\n"
        "    <Temporario_UltimaCompear>1</Temporario_UltimaCompear>\n"
        "    <Temporario_MaximoEcg>0</Temporario_MaximoEcg>\n"
        "    <Temporario_MaximoTable>0</Temporario_MaximoTable>\n"
        "    <Temporario_MaximoBeep>0</Temporario_MaximoBeep>\n"
        "    <Temporario_MaximoCompear>0</Temporario_MaximoCompear>\n"
        "</Config>\n";
    // Without this guard, text.size() - tail.size() would wrap around on a short file and substr
    // would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find("<Temporario_Ecg20>1</Temporario_Ecg20>"), std::string::npos);
    EXPECT_EQ(text.find("Ecg21"), std::string::npos);

    const std::vector<std::string> names = CPrintMenuControl::ElementNames("Temporario");
    // 119 items: 27 single items, then 21 rows of four (Ecg0 at 27, BeepCompear0 at 30, so the
    // groups alternate row by row), then the 8 Ultima and Maximo items after BeepCompear20.
    ASSERT_EQ(names.size(), size_t(CPrintMenuControl::kItemCount));
    EXPECT_EQ(names[27], "Temporario_Ecg0");
    EXPECT_EQ(names[30], "Temporario_BeepCompear0");

    std::vector<std::string> problems;
    // Read back, the record equals the one written, with no problems.
    EXPECT_EQ(Load("Temporario", &problems), Sample());
    EXPECT_TRUE(problems.empty());
}

TEST_F(ConfigFiles, AHandMadeFileReadsAsPercentDReadsItAndLeavesOtherNamesAlone)
{
    // Holds an element of another configuration, no ConfigName, a value with a leading space, a
    // word, an empty value, TableMetrics20 and a repeated Ecg5.
    Write("Esteira.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Config>\n"
          "<Otra_Ecg3>1</Otra_Ecg3>\n"
          "<Esteira_ProtocolName>Bruce</Esteira_ProtocolName>\n"
          "<Esteira_Ecg0> 1</Esteira_Ecg0>\n"
          "<Esteira_Ecg1>word</Esteira_Ecg1>\n"
          "<Esteira_Ecg2></Esteira_Ecg2>\n"
          "<Esteira_Ecg5>5</Esteira_Ecg5>\n"
          "<Esteira_TableMetrics20>1</Esteira_TableMetrics20>\n"
          "<Esteira_Ecg5>0</Esteira_Ecg5>\n"
          "</Config>\n");
    std::vector<std::string> problems;
    const TConfigPrint c = Load("Esteira", &problems);
    EXPECT_EQ(c.ProtocolName, "Bruce");
    EXPECT_EQ(c.ConfigName, "") << "a missing name reads empty";
    EXPECT_EQ(c.Ecg[0], 1);
    EXPECT_EQ(c.Ecg[1], 0) << "a word reads as 0";
    EXPECT_EQ(c.Ecg[2], 0) << "an empty element reads as 0";
    EXPECT_EQ(c.Ecg[5], 1) << "the first of two elements counts; a value other than 0 is on";
    EXPECT_EQ(c.TableMetrics[20], 1);
    // Missing elements keep the default configuration's values.
    EXPECT_EQ(c.InstitutionAddress, 1);
    EXPECT_EQ(c.UltimaEcg, 1);
    EXPECT_EQ(c.Ecg[6], 0);
    // 119 items less the 6 different Esteira elements present gives the 113 reported missing. Only
    // the word is reported as a bad value, not the empty one or the one with a space.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("lacks 113 of its elements"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("Esteira_Ecg1 = \"word\""), std::string::npos) << problems[1];

    // A load writes the document back as it read it.
    EXPECT_NE(Read("Esteira.xml").find("<Otra_Ecg3>1</Otra_Ecg3>"), std::string::npos);
    CPrintMenuControl control;
    control.SetConfigName("Esteira");
    // Removing drops only the elements with this configuration's prefix and keeps the root and the
    // other configuration's element.
    control.RemoveConfig();
    const std::string after = Read("Esteira.xml");
    EXPECT_EQ(after.find("Esteira_"), std::string::npos) << after;
    EXPECT_NE(after.find("<Otra_Ecg3>1</Otra_Ecg3>"), std::string::npos) << after;
    EXPECT_NE(after.find("<Config>"), std::string::npos) << after;
}

TEST_F(ConfigFiles, WritingTwiceWithoutRemovingKeepsTheFirstValues)
{
    TConfigPrint first = Sample();
    TConfigPrint second = Sample();
    second.Ecg[0] = 0;
    second.ProtocolName = "Ellestad";
    WriteConfig("Doble", first);
    // A second write adds a second set of elements without replacing the first, and reading takes
    // the first of each pair.
    WriteConfig("Doble", second);
    const std::string text = Read("Doble.xml");
    EXPECT_NE(text.find("<Doble_Ecg0>1</Doble_Ecg0>"), std::string::npos);
    EXPECT_NE(text.find("<Doble_Ecg0>0</Doble_Ecg0>"), std::string::npos);
    EXPECT_EQ(Load("Doble"), first);

    CPrintMenuControl control;
    control.SetConfigName("Doble");
    control.RemoveConfig();
    control.WriteConfig(second);
    EXPECT_EQ(Load("Doble"), second) << "remove then write replaces the stored configuration";
}

TEST_F(ConfigFiles, LoadingANameWithoutFileCreatesAnEmptyDocument)
{
    std::vector<std::string> problems;
    // A name with no file reads as the defaults with no problem, and an empty "unnamed" document
    // is created for it.
    EXPECT_EQ(Load("Nueva", &problems), CPrintMenuControl::GetDefaultConfig());
    EXPECT_TRUE(problems.empty()) << "a configuration that is not there yet is a new one";
    EXPECT_EQ(Read("Nueva.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<unnamed />\n");
}

TEST_F(ConfigFiles, ADamagedFileIsReportedReadAsEmptyAndKeptAside)
{
    // Three kinds of damage: bytes that are not XML, an element never closed, and two root
    // elements.
    for (const char* garbage : {"\x89PNG\r\n\x1a\n\x00\x00", "<Config><Rota_Ecg0>1</Config>", "<Config/><Config/>"}) {
        Write("Rota.xml", garbage);
        std::vector<std::string> problems;
        EXPECT_EQ(Load("Rota", &problems), CPrintMenuControl::GetDefaultConfig()) << garbage;
        ASSERT_FALSE(problems.empty()) << garbage;
        EXPECT_NE(problems[0].find("is damaged"), std::string::npos) << problems[0];
        // The original bytes are kept in a ".damaged" file and the configuration file is replaced
        // by an empty document.
        EXPECT_EQ(Read("Rota.xml.damaged"), garbage);
        EXPECT_EQ(Read("Rota.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<unnamed />\n");
    }
}

TEST_F(ConfigFiles, NamesThatCouldLeaveTheFolderOrBreakTheFileAreRefused)
{
    const fs::path outside = folder.parent_path();
    // Everything the settings can name lies under c/; the log lies elsewhere.
    const auto before = std::distance(fs::recursive_directory_iterator(root.path() / "c"), {});
    // Refused: parent steps, both kinds of separator, a drive colon, the empty name, a leading
    // digit, a space, non-ASCII bytes, a newline and a dot.
    for (const char* name : {"../evil", "..", "a/b", "a\\b", "c:x", "", "1abc", "a b", "Rampa\xc3\xa7", "x\ny",
                             "a.b"}) {
        EXPECT_FALSE(CPrintMenuControl::IsValidConfigName(name)) << name;
        CPrintMenuControl control;
        control.SetConfigName(name);
        // With a refused name, load returns the defaults with a problem, and write and remove make
        // no file.
        EXPECT_EQ(control.LoadConfig(), CPrintMenuControl::GetDefaultConfig()) << name;
        EXPECT_FALSE(control.GetProblems().empty()) << name;
        control.WriteConfig(Sample());
        control.RemoveConfig();
        EXPECT_NE(control.GetProblems().front().find("is refused"), std::string::npos) << name;
        // Paths that climb out of the folder, handed to OpenFile and SaveFile, must make no file
        // either.
        control.OpenFile(std::string(name) + "/../../x.xml");
        control.SaveFile("../x.xml");
    }
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root.path() / "c"), {}), before)
        << "no file was made anywhere";
    EXPECT_FALSE(fs::exists(outside / "evil.xml"));
    EXPECT_TRUE(CPrintMenuControl::IsValidConfigName("Bruce_Modificado_2"));
    // A leading underscore makes a name that starts with a digit valid; 201 characters is too
    // long.
    EXPECT_TRUE(CPrintMenuControl::IsValidConfigName("_1"));
    EXPECT_FALSE(CPrintMenuControl::IsValidConfigName(std::string(201, 'a')));
}

TEST_F(ConfigFiles, AFolderThatCannotBeWrittenIsReportedNotFatal)
{
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General"), ERROR_SUCCESS);
    // Points the print configuration folder setting at a folder that does not exist.
    ASSERT_EQ(key.SetStringValue("PrintConfigFiles", "c:\\no\\such\\folder\\"), ERROR_SUCCESS);
    CPrintMenuControl control;
    control.SetConfigName("Temporario");
    control.WriteConfig(Sample());
    ASSERT_FALSE(control.GetProblems().empty());
    // The write failure is the last problem recorded; no file appears and the test goes on.
    EXPECT_NE(control.GetProblems().back().find("could not be written"), std::string::npos);
    EXPECT_FALSE(fs::exists(zave::paths::MapWindowsPath("c:\\no\\such\\folder\\Temporario.xml")));
}

TEST(ConfigRecords, DefaultAndDifference)
{
    const TConfigPrint d = CPrintMenuControl::GetDefaultConfig();
    for (int i = 0; i < TConfigPrint::kStageRows; ++i) {
        // By default only the first three ECG rows are on, and every table and beat row is off.
        EXPECT_EQ(d.Ecg[i], i < 3 ? 1 : 0) << i;
        EXPECT_EQ(d.TableMetrics[i] + d.BeepMetrics[i] + d.BeepCompear[i], 0) << i;
    }
    EXPECT_EQ(d.InstitutionAddress + d.InstitutionTelephone + d.InstitutionFax + d.InstitutionEmail, 4);
    EXPECT_EQ(d.PatientNationality + d.PatientSex + d.PatientDateOfBirth + d.PatientAddress + d.PatientTelephone +
                  d.PatientProfetion + d.PatientEmail,
              7);
    EXPECT_EQ(d.AmplitudeP + d.IntervalQT + d.AnalysisSlope + d.AnalysisAmplitud, 0);
    // Of the last-stage and peak items, only the two ECG ones are on by default.
    EXPECT_EQ(d.UltimaEcg + d.MaximoEcg, 2);
    EXPECT_EQ(d.UltimaTable + d.UltimaBeep + d.UltimaCompear + d.MaximoTable + d.MaximoBeep + d.MaximoCompear, 0);
    EXPECT_TRUE(d.ProtocolName.empty() && d.ConfigName.empty());

    TConfigPrint other = d;
    other.UltimaEcg = 0;
    other.MaximoCompear = 1;
    other.ConfigName = "x";
    other.ProtocolName = "y";
    // ConfigsDiffer ignores both names and the last-stage and peak groups, so changing them counts
    // as no difference.
    EXPECT_FALSE(CPrintMenuControl::ConfigsDiffer(d, other)) << "names, last-stage and peak groups take no part";
    // Unary + turns each captureless lambda into a function pointer, so the braced list has one
    // element type.
    for (auto change : {+[](TConfigPrint& c) { c.Ecg[20] = 1; }, +[](TConfigPrint& c) { c.BeepCompear[0] = 1; },
                        +[](TConfigPrint& c) { c.PatientEmail = 0; }, +[](TConfigPrint& c) { c.AnalysisAmplitud = 1; }}) {
        TConfigPrint changed = d;
        change(changed);
        EXPECT_TRUE(CPrintMenuControl::ConfigsDiffer(d, changed));
    }
}
