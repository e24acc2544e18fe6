#include "zave/print/print_menu_rules.h"
#include "zave/print/print_run.h"

#include "zave/testing/english_texts.h"
#include "zave/testing/print/fake_study.h"
#include "zave/testing/temp_data_root.h"
#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace zave::print;
using zave::print::testing::Event;
using zave::print::testing::FakeStudy;

namespace {

class FakeSite : public PrintMenuSite {
public:
    std::vector<std::string> GetProtocolNames() override { return {"Naughton", "Bruce"}; }
    std::optional<std::vector<std::string>> GetProtocolStageDescriptions(const std::string& name) override
    {
        if (name != "Bruce")
            return std::nullopt;
        return std::vector<std::string>{"Pre", "Etapa 1", "Etapa 2", "Etapa 3", "Etapa 4", "Etapa 5", "Etapa 6"};
    }
    std::string GetPrintConfigByProtocol(const std::string&) override { return databaseConfig; }
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return yes;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::string databaseConfig = PrintConfigNames::kNoConfig;
    bool yes = false;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Two configurations, "Bruce_A" and "Bruce_B", both of the protocol Bruce, "Bruce_A" the last
// one used; the English texts.
class PrintMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
        PrintConfigNames names;
        for (const char* name : {"Bruce_A", "Bruce_B"}) {
            names.AddConfigName(name);
            TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
            config.ConfigName = name;
            config.ProtocolName = "Bruce";
            config.AmplitudeR = name == std::string("Bruce_B");
            Write(name, config);
        }
        names.WriteLastConfigName("Bruce_A");
        study.lastConfig = "Bruce_A";
        study.lastProtocol = "Bruce";
    }
    void TearDown() override
    {
        zave::resources::SetResourceLibrary(nullptr);
        zave::registry::ResetForTests();
    }

    static void Write(const std::string& name, const TConfigPrint& config)
    {
        CPrintMenuControl control;
        control.SetConfigName(name);
        control.RemoveConfig();
        control.WriteConfig(config);
    }
    static TConfigPrint Load(const std::string& name)
    {
        CPrintMenuControl control;
        control.SetConfigName(name);
        return control.LoadConfig();
    }
    static fs::path ConfigFile(const std::string& name) { return CPrintMenuControl::FolderFile(name + ".xml"); }
    static std::vector<std::string> Names()
    {
        PrintConfigNames names;
        names.OpenNamesFile();
        return names.ReadNames();
    }

    // A test of seven events, stopped: Basal, three stages, two recovery rows and the
    // completion; the protocol has five stages.
    void FinishTest()
    {
        study.started = study.testComplete = true;
        study.protocolStages = 5;
        study.testTime = 70000;
        int t = 0;
        for (const char* name : {"Basal", "Etapa 1", "Etapa 2", "Etapa 3", "Recuperacion", "Recuperacion",
                                 "Estudio completado"})
            study.events.push_back(Event(name, t += 10000, 10));
    }

    zave::testing::TempDataRoot root;
    FakeStudy study;
    FakeSite site;
};

}  // namespace

// The stage rows and the selections they stand for: row r is index r - 1 before the test is
// complete; after it, effort rows keep their index, recovery rows follow the protocol's stages
// and rows without an event or past the last index stand for none.
TEST(PrintMenuStageRows, MapOntoTheSelectionsOfTheConfiguration)
{
    struct Case {
        const char* what;
        StageListShape shape;
        std::vector<std::pair<int, std::optional<int>>> rows;  // row, index
    };
    const std::optional<int> none;
    const Case cases[] = {
        {"in progress, K = 7", {false, 0, 0, 7}, {{1, 0}, {9, 8}, {12, 11}, {21, 20}, {0, none}, {22, none}}},
        {"opened, not complete", {false, 4, 6, 5}, {{5, 4}, {6, 5}, {7, 6}}},
        {"n = 7, L = 6, S = 4, K = 5", {true, 4, 6, 5}, {{1, 0}, {4, 3}, {5, 5}, {6, 6}, {7, none}, {21, none}}},
        {"the same with K = 4", {true, 4, 6, 4}, {{4, 3}, {5, 4}, {6, 5}, {7, none}}},
        {"protocol not known", {true, 4, 6, std::nullopt}, {{4, 3}, {5, none}, {6, none}}},
        {"recovery past the last index", {true, 4, 6, 20}, {{5, 20}, {6, none}}},
    };
    for (const Case& c : cases)
        for (const auto& [row, index] : c.rows)
            EXPECT_EQ(StageRowSelection(c.shape, row), index) << c.what << ", row " << row;
}

// The rows show the chosen language's names for the names the protocol file and the recorded
// events hold ("Recuperacion", "Pre-Esfuerzo", "Prueba completada" of a study recorded in
// Spanish); the stages a user named show as they are.
TEST_F(PrintMenu, StageRowsAreNamedByTheProtocolOrByTheEvents)
{
    std::vector<std::string> expected = {"Standing basal", "Pre-effort", "Etapa 1", "Etapa 2",
                                         "Etapa 3",        "Etapa 4",    "Etapa 5"};
    expected.insert(expected.end(), 5, "Recovery");
    expected.insert(expected.end(), 9, "- No data -");
    EXPECT_EQ(InProgressStageNames(site.GetProtocolStageDescriptions("Bruce")), expected);

    FinishTest();
    expected = {"Basal", "Etapa 1", "Etapa 2", "Etapa 3", "Recovery", "Recovery"};
    expected.insert(expected.end(), 15, "- No data -");
    EXPECT_EQ(FinishedStageNames(study.events, 6), expected) << "the completion gets no row";

    std::vector<TErgoEvent> spanish = study.events;
    spanish.insert(spanish.begin() + 1, spanish[1]);
    spanish[1].name = "Pre-Esfuerzo";
    spanish.back().name = "Prueba completada";
    study.events = spanish;
    EXPECT_EQ(PrintMenuRules(study, site).CurrentShape().eventRows, 7)
        << "the completion recorded in Spanish ends the test";
    expected.insert(expected.begin() + 1, "Pre-effort");
    expected.pop_back();
    EXPECT_EQ(FinishedStageNames(study.events, 7), expected);
}

// Ticks in the two recovery rows of a finished test land in K and K + 1; indices no row shows
// keep what the stored configuration holds, and showing the result gives the same rows back.
TEST(PrintMenuGridsTest, RecoveryRowsOfAFinishedTestFollowTheProtocolStages)
{
    const StageListShape shape{true, 4, 6, 5};
    TConfigPrint stored = CPrintMenuControl::GetDefaultConfig();
    stored.Ecg = {};
    stored.Ecg[4] = stored.Ecg[10] = stored.Ecg[20] = 1;
    stored.BeepCompear[7] = 1;
    PrintMenuGrids grids = ConfigToGrids(stored, shape);
    EXPECT_EQ(grids.stages[4][0], 0) << "row 5 shows index 5, not 4";
    grids.stages[4][0] = grids.stages[5][0] = 1;
    grids.stages[6][0] = 1;  // a row without an event
    grids.amplitude[2] = 1;
    const TConfigPrint read = GridsToConfig(grids, shape, stored);
    EXPECT_EQ(read.Ecg[5], 1);
    EXPECT_EQ(read.Ecg[6], 1);
    EXPECT_EQ(read.Ecg[4], 1) << "kept";
    EXPECT_EQ(read.Ecg[10], 1) << "kept";
    EXPECT_EQ(read.Ecg[20], 1) << "kept";
    EXPECT_EQ(read.BeepCompear[7], 1) << "kept";
    EXPECT_EQ(read.Ecg[7], 0);
    EXPECT_EQ(read.AmplitudeR, 1);
    const PrintMenuGrids shown = ConfigToGrids(read, shape);
    EXPECT_EQ(shown.stages[4][0], 1);
    EXPECT_EQ(shown.stages[5][0], 1);
    for (int r = 7; r <= 21; ++r)
        EXPECT_EQ(shown.stages[static_cast<size_t>(r - 1)], (std::array<int, 4>{})) << "row " << r;

    // In progress every row is its own index: a tick in row 9 is index 8.
    PrintMenuGrids running{};
    running.stages[8][1] = 1;
    const TConfigPrint table = GridsToConfig(running, StageListShape{false, 0, 0, 7}, stored);
    EXPECT_EQ(table.TableMetrics[8], 1);
    EXPECT_EQ(table.Ecg, (std::array<int, 21>{})) << "every index is a row's";
}

// Before the test: no page count; a click rewrites "Temporario" and marks the change; Exit asks,
// and No leaves the configuration's file as it was. Apply replaces the stored content.
TEST_F(PrintMenu, EditsGoToTheTemporaryConfigurationUntilApplied)
{
    PrintMenuRules rules(study, site);
    PrintMenuScreen screen = rules.Open();
    EXPECT_EQ(screen.pageCount, 0);
    EXPECT_EQ(screen.configList, (std::vector<std::string>{"Bruce_A", "Bruce_B"}));
    EXPECT_EQ(screen.selectedConfig, 0);
    EXPECT_EQ(screen.protocol, "Bruce");
    EXPECT_TRUE(screen.generateEnabled && screen.deleteEnabled && screen.applyEnabled);
    EXPECT_EQ(screen.stageNames[2], "Etapa 1");
    EXPECT_EQ(screen.grids, ConfigToGrids(Load("Bruce_A"), rules.CurrentShape()));
    EXPECT_EQ(Load(CPrintMenuControl::kTemporaryConfig).ConfigName, "Bruce_A");

    const std::string stored = ReadFile(ConfigFile("Bruce_A"));
    PrintMenuGrids grids = screen.grids;
    grids.stages[8][2] = 1;
    grids.patient[6] = 0;
    EXPECT_EQ(rules.GridClicked(grids), 0);
    EXPECT_TRUE(study.job.configChanged);
    const TConfigPrint temporary = Load(CPrintMenuControl::kTemporaryConfig);
    EXPECT_EQ(temporary.BeepMetrics[8], 1);
    EXPECT_EQ(temporary.PatientSex, 0);
    EXPECT_EQ(temporary.ConfigName, "Bruce_A");
    EXPECT_EQ(temporary.ProtocolName, "Bruce");

    site.yes = false;
    rules.Exit(grids);
    ASSERT_EQ(site.questions.size(), 1u);
    EXPECT_EQ(site.questions[0], "Do you want to save the changes?");
    EXPECT_FALSE(study.job.configChanged);
    EXPECT_EQ(ReadFile(ConfigFile("Bruce_A")), stored);
    rules.Exit(grids);
    EXPECT_EQ(site.questions.size(), 1u) << "nothing changed since";

    // Revert shows the stored configuration again; Apply stores the grids, once per item.
    EXPECT_EQ(rules.Revert(), screen.grids);
    rules.GridClicked(grids);
    rules.Apply(grids);
    EXPECT_FALSE(study.job.configChanged);
    const TConfigPrint applied = Load("Bruce_A");
    EXPECT_EQ(applied.BeepMetrics[8], 1);
    EXPECT_EQ(applied.PatientSex, 0);
    const std::string file = ReadFile(ConfigFile("Bruce_A"));
    for (const char* element : {"<Bruce_A_BeepMetrics8>", "<Bruce_A_PatientSex>", "<Bruce_A_ConfigName>"})
        EXPECT_EQ(Occurrences(file, element), 1) << element;

    // Another configuration: the unapplied change is offered for keeping first.
    grids.amplitude[0] = 1;
    rules.GridClicked(grids);
    site.yes = true;
    screen = rules.SelectConfig(grids, "Bruce_B");
    EXPECT_EQ(site.questions.back(), "The print configuration has changed. Do you want to save the changes?");
    EXPECT_EQ(Load("Bruce_A").AmplitudeP, 1) << "kept under the name left";
    EXPECT_EQ(study.lastConfig, "Bruce_B");
    EXPECT_EQ(screen.selectedConfig, 1);
    EXPECT_EQ(screen.grids.amplitude[2], 1) << "Bruce_B's own selections";
    EXPECT_EQ(rules.GetCurrentConfigName(), "Bruce_B");
}

// Generate: a typed name of two words becomes one name, listed, selected and bound to the chosen
// protocol with the default selections; a name listed already is refused with a message.
TEST_F(PrintMenu, GenerateAddsANamedConfigurationOfTheChosenProtocol)
{
    PrintMenuRules rules(study, site);
    PrintMenuScreen screen = rules.Open();
    EXPECT_EQ(rules.NewNameProtocols(), (std::vector<std::string>{"Naughton", "Bruce"}));
    screen = rules.Generate(screen.grids, "Mi menu", "Naughton");
    EXPECT_TRUE(site.questions.empty()) << "the grids were not changed";
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bruce_A", "Bruce_B", "Mi_menu"}));
    ASSERT_GE(screen.selectedConfig, 0);
    EXPECT_EQ(screen.configList[static_cast<size_t>(screen.selectedConfig)], "Mi_menu");
    EXPECT_EQ(study.lastConfig, "Mi_menu");
    EXPECT_EQ(study.lastProtocol, "Naughton");
    EXPECT_EQ(study.job.printConfigName, "Mi_menu");
    TConfigPrint expected = CPrintMenuControl::GetDefaultConfig();
    expected.ConfigName = "Mi_menu";
    expected.ProtocolName = "Naughton";
    EXPECT_EQ(Load("Mi_menu"), expected);
    EXPECT_EQ(screen.protocol, "Naughton");
    EXPECT_EQ(screen.stageNames[2], "Recovery") << "a protocol without stages of its own";

    screen = rules.Generate(screen.grids, "Bruce B", "Bruce");
    EXPECT_EQ(site.messages, (std::vector<std::string>{"A print configuration with this name already exists."}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bruce_A", "Bruce_B", "Mi_menu"}));
    EXPECT_EQ(Load("Bruce_B").AmplitudeR, 1) << "the earlier values still load";
}

// The first run, before any configuration was made: nothing to apply to or revert from.
TEST_F(PrintMenu, WithoutAConfigurationOnlyGenerateMakesOne)
{
    study.lastConfig.clear();
    PrintConfigNames().WriteLastConfigName("");
    PrintMenuRules rules(study, site);
    const PrintMenuScreen screen = rules.Open();
    EXPECT_FALSE(screen.applyEnabled);
    EXPECT_EQ(screen.selectedConfig, -1);
    EXPECT_TRUE(screen.generateEnabled);
    EXPECT_EQ(rules.Generate(screen.grids, "Primero", "Bruce").applyEnabled, true);
    EXPECT_EQ(rules.GetCurrentConfigName(), "Primero");
}

TEST_F(PrintMenu, DeleteRemovesTheCurrentConfigurationAfterAYes)
{
    PrintMenuRules rules(study, site);
    rules.Open();
    const std::string stored = ReadFile(ConfigFile("Bruce_A"));
    site.yes = false;
    EXPECT_FALSE(rules.Delete());
    ASSERT_EQ(site.questions.size(), 1u);
    EXPECT_EQ(site.questions[0], "Are you sure you want to \n delete the configuration Bruce_A?");
    EXPECT_EQ(ReadFile(ConfigFile("Bruce_A")), stored);
    EXPECT_EQ(Names().size(), 2u);

    site.yes = true;
    const std::optional<PrintMenuScreen> screen = rules.Delete();
    ASSERT_TRUE(screen);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bruce_B"}));
    EXPECT_EQ(screen->configList, (std::vector<std::string>{"Bruce_B"}));
    EXPECT_EQ(rules.GetCurrentConfigName(), "Bruce_B");
    EXPECT_EQ(rules.GetWorkingConfig().AmplitudeR, 1) << "Bruce_B is loaded";
    EXPECT_EQ(study.lastConfig, "Bruce_B");
    EXPECT_TRUE(fs::exists(ConfigFile("Bruce_A")));
    EXPECT_EQ(ReadFile(ConfigFile("Bruce_A")).find("Bruce_A_"), std::string::npos);

    // The last one is never deleted.
    EXPECT_FALSE(rules.Delete());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bruce_B"}));
}

// A finished test: the count is the pages planned from "Temporario" and its rows are its
// events; after one of the menu's own jobs it comes back as "Temporario" holds it.
TEST_F(PrintMenu, AFinishedTestCountsItsPagesAndComesBackAsItsJobLeftIt)
{
    FinishTest();
    PrintMenuRules rules(study, site);
    PrintMenuScreen screen = rules.Open();
    EXPECT_FALSE(screen.deleteEnabled);
    EXPECT_TRUE(screen.generateEnabled);
    EXPECT_EQ(screen.stageNames[4], "Recovery");
    EXPECT_EQ(screen.stageNames[6], "- No data -");
    EXPECT_EQ(rules.NewNameProtocols(), (std::vector<std::string>{"Bruce"}));
    // The default configuration: 12-lead pages of the first three events and the last effort
    // stage and the peak (Etapa 3 and Basal here: all METs are equal), and the two report pages.
    const int reportPages = study.job.reportPages;
    EXPECT_EQ(screen.pageCount, reportPages + 4);
    EXPECT_EQ(screen.pageCount, reportPages + study.job.ecgStagePages);

    PrintMenuGrids grids = screen.grids;
    grids.stages[4][0] = 1;     // the first recovery row: index K = 5
    grids.amplitude[2] = 1;     // the R amplitude results page
    EXPECT_EQ(rules.GridClicked(grids), reportPages + 5 + 1);
    EXPECT_EQ(Load(CPrintMenuControl::kTemporaryConfig).Ecg[5], 1);

    // Full Preview ran, and the menu opens again.
    study.job.flags.PrintFullJob = study.job.flags.PrintMenuPending = true;
    screen = rules.Open();
    EXPECT_FALSE(study.job.flags.PrintMenuPending);
    EXPECT_EQ(screen.grids.stages[4][0], 1);
    EXPECT_EQ(screen.grids.amplitude[2], 1);
    EXPECT_EQ(screen.pageCount, reportPages + 5 + 1);
    EXPECT_EQ(Load("Bruce_A").Ecg[5], 0) << "nothing was applied";
}

// The menu counts the pages its Print carries out: those of the full job. A stored study opened
// without its signal prints no stage page, so the menu counts its report and results only.
TEST_F(PrintMenu, TheCountIsWhatTheMenusPrintPrints)
{
    FinishTest();
    study.stored = true;
    for (const bool withoutSignal : {false, true}) {
        SCOPED_TRACE(withoutSignal ? "without its signal" : "with its signal");
        study.withoutSignal = withoutSignal;
        study.job.flags = {};
        PrintMenuRules rules(study, site);
        const PrintMenuScreen screen = rules.Open();
        PrintMenuGrids grids = screen.grids;
        grids.amplitude[2] = 1;  // the R amplitude results page
        const int counted = rules.GridClicked(grids);

        // The menu's Print.
        ApplyPrintCommand(study.job.flags, 33987, false, false);
        ASSERT_EQ(AfterPrintMenu(study.job.flags, 1).what, PrintCommandAction::PrintNow);
        const int menuEcgPages = study.job.ecgStagePages;
        PrintRun run(study);
        const int printed = run.Begin(RECT{0, 0, 21000, -29700});
        EXPECT_EQ(counted, printed);
        EXPECT_EQ(screen.pageCount, printed - 1) << "before the results page was chosen";
        EXPECT_EQ(printed, study.job.reportPages + 1 + (withoutSignal ? 0 : 4));
        EXPECT_EQ(menuEcgPages, withoutSignal ? 0 : 4) << "the 12-lead pages the menu counted";
    }
}
