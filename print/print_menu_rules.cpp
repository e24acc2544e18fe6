// The print menu's rules: the names and configurations it works on, its grids both ways, and
// what each of its buttons does to the configurations, the names file and the study.

#include "zave/print/print_menu_rules.h"

#include "print_texts.h"
#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/log.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/print_planning.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <chrono>

namespace zave::print {

namespace {

constexpr unsigned kNoDataText = 2106;        // "- No data -"
constexpr unsigned kBasalText = 2337;         // "Basal Parado"
constexpr unsigned kPreEffortText = 2338;     // "Pre esfuerzo"
constexpr unsigned kRecoveryText = 2399;      // "Recuperacion"
constexpr unsigned kEqualNameText = 2368;     // a configuration of that name is listed already
constexpr unsigned kKeepChangesText = 2369;   // the configuration changed: keep the changes?
constexpr unsigned kSaveChangesText = 2602;   // "Desea guardar los cambios?"
constexpr unsigned kDeleteQuestionText = 4590;  // "... eliminar la configuracion %s "

// The number of stage rows in each grid; every row loop runs from 1 to this value.
constexpr int kRows = TConfigPrint::kStageRows;
// With k protocol stages, rows k+1 to k+5 are recovery rows and rows after them read as no data.
constexpr int kRecoveryRows = 5;
// A protocol that is not known is named as one without stages of its own.
constexpr int kUnknownProtocolStages = 2;

// Lower-cases through QString so that letters beyond ASCII fold too; the list sort and the
// last-used lookup both use it.
std::string FoldedCase(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

// Maps a 1-based grid row to an index into the configuration's stage arrays, or nullopt when the
// row stands for no stored stage. Until the test completes, and for effort rows, row r maps to
// r-1. After completion, later rows map into the protocol's stages: with effortCount 3,
// protocolStages 5 and eventRows 6, row 5 gives i 4 and index 5+(4-3)=6, as long as that is below
// kRows, and row 7 gives i 6 ≥ eventRows, so nullopt.
std::optional<int> StageRowSelection(const StageListShape& shape, int row)
{
    if (row < 1 || row > kRows)
        return std::nullopt;
    const int i = row - 1;
    if (!shape.testComplete || i < shape.effortCount)
        return i;
    if (i >= shape.eventRows || !shape.protocolStages)
        return std::nullopt;
    // The sum is taken in long long so that a large stage count cannot overflow before the range
    // check.
    const long long index = static_cast<long long>(*shape.protocolStages) + (i - shape.effortCount);
    if (index < 0 || index >= kRows)
        return std::nullopt;
    return static_cast<int>(index);
}

// Row 1 is basal, row 2 pre-effort, rows 3 to k come from the descriptions, then recovery up to
// k+5, then no data. With 4 descriptions, rows 3-4 take descriptions 1 and 2 (zero-based), rows
// 5-9 are recovery and row 10 onward is no data.
std::vector<std::string> InProgressStageNames(const std::optional<std::vector<std::string>>& descriptions)
{
    const int k = descriptions ? static_cast<int>(descriptions->size()) : kUnknownProtocolStages;
    std::vector<std::string> names;
    for (int r = 1; r <= kRows; ++r) {
        // The descriptions are read only for rows 3 to k, which needs k ≥ 3, so the default of 2
        // never reaches them when there are none.
        if (r > k + kRecoveryRows)
            names.push_back(ResText(kNoDataText));
        else if (r == 1)
            names.push_back(ResText(kBasalText));
        else if (r == 2)
            names.push_back(ResText(kPreEffortText));
        else if (r <= k)
            names.push_back(zave::stage_names::StageDisplayName((*descriptions)[static_cast<size_t>(r - 2)]));
        else
            names.push_back(ResText(kRecoveryText));
    }
    return names;
}

// One row per recorded event, limited by both eventRows and the events' own count; every row
// beyond reads as no data.
std::vector<std::string> FinishedStageNames(const std::vector<TErgoEvent>& events, int eventRows)
{
    std::vector<std::string> names;
    for (int r = 1; r <= kRows; ++r) {
        if (r <= eventRows && static_cast<size_t>(r - 1) < events.size())
            names.push_back(zave::stage_names::StageDisplayName(events[static_cast<size_t>(r - 1)].name));
        else
            names.push_back(ResText(kNoDataText));
    }
    return names;
}

namespace {

// The fields of the grids other than the stage rows, in the grids' row order.
template <typename Config>
auto InstitutionFields(Config& c)
{
    // These are pointers into the configuration, so the same lists serve Show, which reads them,
    // and Read, which writes them.
    return std::array{&c.InstitutionAddress, &c.InstitutionEmail, &c.InstitutionFax, &c.InstitutionTelephone};
}
template <typename Config>
auto PatientFields(Config& c)
{
    return std::array{&c.PatientNationality, &c.PatientProfetion,   &c.PatientAddress, &c.PatientTelephone,
                      &c.PatientDateOfBirth, &c.PatientEmail,       &c.PatientSex};
}
template <typename Config>
auto AmplitudeFields(Config& c)
{
    return std::array{&c.AmplitudeP, &c.AmplitudeQ, &c.AmplitudeR, &c.AmplitudeS, &c.AmplitudeT, &c.AmplitudeQRS};
}
template <typename Config>
auto IntervalFields(Config& c)
{
    return std::array{&c.IntervalPd,    &c.IntervalQRSd,  &c.IntervalTd,
                      &c.IntervalPRseg, &c.IntervalPRint, &c.IntervalQT};
}
template <typename Config>
auto AnalysisFields(Config& c)
{
    return std::array{&c.AnalysisAmplitud, &c.AnalysisSlope};
}
template <typename Config>
auto PeakAndLastFields(Config& c)
{
    // Row 0 holds the Maximo fields and row 1 the Ultima fields, with columns in the order Ecg,
    // Table, Beep, Compear.
    return std::array{std::array{&c.MaximoEcg, &c.MaximoTable, &c.MaximoBeep, &c.MaximoCompear},
                      std::array{&c.UltimaEcg, &c.UltimaTable, &c.UltimaBeep, &c.UltimaCompear}};
}
template <typename Config>
auto StageArrays(Config& c)
{
    // This is the column order of each stage row in the grids: kind 0 Ecg, 1 TableMetrics, 2
    // BeepMetrics, 3 BeepCompear.
    return std::array{&c.Ecg, &c.TableMetrics, &c.BeepMetrics, &c.BeepCompear};
}

template <size_t N, typename Fields>
void Show(std::array<int, N>& cells, const Fields& fields)
{
    for (size_t i = 0; i < N; ++i)
        cells[i] = *fields[i] ? 1 : 0;
}

template <size_t N, typename Fields>
void Read(const std::array<int, N>& cells, const Fields& fields)
{
    for (size_t i = 0; i < N; ++i)
        *fields[i] = cells[i] ? 1 : 0;
}

// Hands each check column of the grids but the stages' to `visit` with the configuration's
// fields it stands for, the same pairing both ways.
template <typename Grids, typename Config, typename Visit>
void ForEachCheckColumn(Grids& g, Config& config, Visit visit)
{
    visit(g.institution, InstitutionFields(config));
    visit(g.patient, PatientFields(config));
    visit(g.amplitude, AmplitudeFields(config));
    visit(g.interval, IntervalFields(config));
    visit(g.analysis, AnalysisFields(config));
    const auto peakAndLast = PeakAndLastFields(config);
    for (size_t row = 0; row < 2; ++row)
        visit(g.peakAndLast[row], peakAndLast[row]);
}

}  // namespace

PrintMenuGrids ConfigToGrids(const TConfigPrint& config, const StageListShape& shape)
{
    PrintMenuGrids g;
    ForEachCheckColumn(g, config, [](auto& cells, const auto& fields) { Show(cells, fields); });
    const auto arrays = StageArrays(config);
    for (int r = 1; r <= kRows; ++r) {
        const std::optional<int> index = StageRowSelection(shape, r);
        for (size_t kind = 0; kind < 4; ++kind)
            g.stages[static_cast<size_t>(r - 1)][kind] = index ? ((*arrays[kind])[static_cast<size_t>(*index)] ? 1 : 0) : 0;
    }
    return g;
}

TConfigPrint GridsToConfig(const PrintMenuGrids& grids, const StageListShape& shape, const TConfigPrint& stored)
{
    // Starting from the stored configuration keeps fields the grids do not show, and stage entries
    // that no row maps to, at their stored values.
    TConfigPrint c = stored;
    ForEachCheckColumn(grids, c, [](const auto& cells, const auto& fields) { Read(cells, fields); });
    const auto arrays = StageArrays(c);
    for (int r = 1; r <= kRows; ++r) {
        const std::optional<int> index = StageRowSelection(shape, r);
        if (!index)
            continue;
        for (size_t kind = 0; kind < 4; ++kind)
            (*arrays[kind])[static_cast<size_t>(*index)] = grids.stages[static_cast<size_t>(r - 1)][kind] ? 1 : 0;
    }
    return c;
}

// ---- the menu's operations -----------------------------------------------------------------

PrintMenuRules::PrintMenuRules(PrintStudy& study, PrintMenuSite& site)
    : m_Study(study), m_Site(site), m_Names([&site](const std::string& text) { site.ShowMessage(text); }),
      m_Finished(CPrintMenuControl::GetDefaultConfig()), m_InProgress(m_Finished), m_FinishedBackup(m_Finished),
      m_InProgressBackup(m_Finished)
{
}

// A stored study and a completed test both count as finished. They share one working configuration
// and backup, and a study not yet finished uses the other pair.
bool PrintMenuRules::IsFinished() const { return m_Study.IsStoredStudy() || m_Study.IsTestComplete(); }

// Which pair is used follows IsFinished at each call, so the choice can change when the test
// completes.
TConfigPrint& PrintMenuRules::Working() { return IsFinished() ? m_Finished : m_InProgress; }
TConfigPrint& PrintMenuRules::Backup() { return IsFinished() ? m_FinishedBackup : m_InProgressBackup; }
const TConfigPrint& PrintMenuRules::GetWorkingConfig() const { return IsFinished() ? m_Finished : m_InProgress; }

StageListShape PrintMenuRules::CurrentShape() const
{
    StageListShape shape;
    const std::vector<TErgoEvent>& events = m_Study.GetErgoEventArray();
    const int n = static_cast<int>(events.size());
    shape.testComplete = m_Study.IsTestComplete();
    // Counted from the events now, as planning counts them, rather than taken from the last
    // planning: events added since would otherwise put the rows and the pages out of step.
    shape.effortCount = CountEffortEvents(events);
    // A last event carrying the completion name is not a stage row: 8 events ending with it give 7
    // event rows.
    shape.eventRows = n > 0 && IsCompletionEventName(events.back().name) ? n - 1 : n;
    // Planning chooses the recovery pages by the study's protocol: the rows follow it.
    shape.protocolStages = m_Study.GetProtocolStageCount();
    return shape;
}

TConfigPrint PrintMenuRules::Load(const std::string& name) const
{
    CPrintMenuControl control;
    control.SetConfigName(name);
    TConfigPrint config = control.LoadConfig();
    // A configuration that was never written reads as the default one: it keeps its name.
    if (config.ConfigName.empty())
        config.ConfigName = name;
    return config;
}

// Replaces the temporary configuration, removing it before writing, in the same order Apply uses
// for a named one.
void PrintMenuRules::StoreTemporary(const TConfigPrint& config)
{
    CPrintMenuControl control;
    control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
    control.RemoveConfig();
    control.WriteConfig(config);
}

TConfigPrint PrintMenuRules::ReadGrids(const PrintMenuGrids& grids) const
{
    // The grids are read over the configuration as it stands in the file for m_FilesName, not over
    // the working copy.
    return GridsToConfig(grids, CurrentShape(), Load(m_FilesName));
}

TConfigPrint& PrintMenuRules::TakeGrids(const PrintMenuGrids& grids)
{
    TConfigPrint& working = Working();
    // The result overwrites the working configuration and then takes the menu's current file and
    // protocol names, whatever the file held.
    working = ReadGrids(grids);
    working.ConfigName = m_FilesName;
    working.ProtocolName = m_Protocol;
    return working;
}

void PrintMenuRules::TakeLoadedConfig(const TConfigPrint& config)
{
    // Makes the loaded configuration's protocol and name both the study's last-used ones and the
    // current job's, so the two stay in step.
    TPrintJobState& state = m_Study.GetPrintJobState();
    m_Study.SetLastUsedProtocol(config.ProtocolName);
    state.printProtocolName = config.ProtocolName;
    m_Study.SetLastUsedConfigPrint(config.ConfigName);
    state.printConfigName = config.ConfigName;
}

std::vector<std::string> PrintMenuRules::StageNames()
{
    if (IsFinished())
        return FinishedStageNames(m_Study.GetErgoEventArray(), CurrentShape().eventRows);
    const std::string protocol = m_Study.GetLastUsedProtocol();
    // Protocols other than the two ramp names take their stage descriptions from the site.
    if (protocol != kRampProtocol && protocol != CErgoProtocolRampaTread::kProtocolName)
        return InProgressStageNames(m_Site.GetProtocolStageDescriptions(protocol));
    // The ramp is the one built for the patient's sex and age.
    std::optional<std::vector<std::string>> stages;
    const std::optional<PrintPatient> patient = m_Study.GetPatientData();
    // Without patient data or a birth date no ramp is built, and the rows follow the default
    // two-stage layout.
    if (patient && patient->birthDate) {
        const QDate born = *patient->birthDate;
        try {
            const std::shared_ptr<CErgoProtocol> ramp =
                m_Ramp.CreateProtocol(patient->sex, std::chrono::year_month_day{std::chrono::year{born.year()},
                                                                                std::chrono::month{unsigned(born.month())},
                                                                                std::chrono::day{unsigned(born.day())}});
            if (ramp) {
                stages.emplace();
                for (int i = 0; i < ramp->GetStageCount(); ++i)
                    stages->push_back(ramp->GetStage(i) ? ramp->GetStage(i)->GetDescription() : std::string());
            }
        } catch (const std::exception& error) {
            // A ramp that cannot be built is logged, and the rows fall back to the default layout.
            zave::log::Warning(std::string("the ramp protocol could not be built for the print menu: ") + error.what());
        }
    }
    return InProgressStageNames(stages);
}

int PrintMenuRules::CountPages(bool planReport)
{
    // Pages are counted only for a finished study; otherwise the count is 0.
    if (!IsFinished())
        return 0;
    // Builds a separate composer on the same study and runs the planning steps in this order
    // before reading the total.
    CPrintMenuView composer(m_Study);
    composer.BuildStagePageLists(1);
    // Open passes true and plans the report pages, while GridClicked passes false and builds the
    // institution and patient lists instead.
    if (planReport)
        composer.PlanReportPagesNoDC();
    composer.PlanResultPages();
    if (!planReport) {
        composer.BuildInstitutionItems();
        composer.BuildPatientFieldLists();
    }
    return composer.GetTotalPageCount();
}

PrintMenuScreen PrintMenuRules::Open()
{
    PrintMenuScreen screen;
    TPrintJobState& state = m_Study.GetPrintJobState();
    const bool finished = IsFinished();

    // The names the menu starts from, and the stage rows.
    m_Protocol = m_Study.GetLastUsedProtocol();
    state.printProtocolName = m_Protocol;
    // A finished study starts from its own last-used configuration, and a running one from the
    // last name in the names file.
    m_FilesName = finished ? m_Study.GetLastUsedConfigPrint() : m_Names.ReadLastConfigName();
    state.printConfigName = m_FilesName;
    // The name is written back before the list is filled and before StageNames runs, so both see
    // it.
    m_Names.WriteLastConfigName(m_FilesName);
    screen.stageNames = StageNames();

    // A finished study may get new configurations but keeps the one it has; a running test
    // keeps its configurations as they are.
    if (finished) {
        screen.deleteEnabled = false;
        screen.generateEnabled = true;
    } else if (m_Study.IsTestStarted()) {
        screen.deleteEnabled = screen.generateEnabled = false;
    }

    // The list, sorted as the list box sorts, and the last-used name selected in it by its
    // beginning, whatever the letter case.
    m_List = m_Names.FillConfigList(m_Study);
    std::sort(m_List.begin(), m_List.end(), [](const std::string& a, const std::string& b) {
        const std::string la = FoldedCase(a), lb = FoldedCase(b);
        // Sorts in case-folded order, with exact order breaking ties, so names differing only in
        // case keep a fixed order.
        return la != lb ? la < lb : a < b;
    });
    m_ListName = m_Study.GetLastUsedConfigPrint();
    screen.configList = m_List;
    if (!m_ListName.empty()) {
        const std::string wanted = FoldedCase(m_ListName);
        for (size_t i = 0; i < m_List.size(); ++i)
            if (FoldedCase(m_List[i]).starts_with(wanted)) {
                screen.selectedConfig = static_cast<int>(i);
                break;
            }
    }

    m_Protocol = m_Study.GetLastUsedProtocol();
    screen.protocol = m_Protocol;

    // The working configuration and "Temporario": after one of the menu's own jobs the menu
    // comes back as the job left it.
    if (state.flags.PrintMenuPending) {
        // After one of the menu's own jobs, the temporary configuration holds what the grids last
        // showed. The flag is cleared so the next opening loads normally.
        state.flags.PrintMenuPending = false;
        Working() = Load(CPrintMenuControl::kTemporaryConfig);
    } else {
        if (finished) {
            m_Protocol = m_Study.GetLastUsedProtocol();
            m_FilesName = m_Site.GetPrintConfigByProtocol(m_Protocol);
            // A test just finished is not in the database yet: it keeps the configuration it
            // was started with.
            if (m_FilesName == PrintConfigNames::kNoConfig)
                m_FilesName = m_Study.GetLastUsedConfigPrint();
        } else {
            m_FilesName = m_Study.GetLastUsedConfigPrint();
        }
        Working() = Load(m_FilesName);
        if (!Working().ProtocolName.empty())
            m_Protocol = Working().ProtocolName;
        // Saved as the temporary configuration so that a later return from a job can restore it.
        StoreTemporary(Working());
    }

    const PrintJobFlags& f = state.flags;
    if (!(f.PrintMenuDirect || f.PrintReportPagesJob || f.PrintStagePagesJob || f.PrintFullJob)) {
        // Unless one of the menu's own jobs is set, the working configuration is reloaded under
        // the name MakeConfigName builds; an empty file name loads with an empty name.
        Working() = Load(m_FilesName.empty() ? std::string() : PrintConfigNames::MakeConfigName(m_FilesName));
        state.printConfigName = Working().ConfigName;
    }
    screen.applyEnabled = CPrintMenuControl::IsValidConfigName(m_FilesName);
    screen.grids = ConfigToGrids(Working(), CurrentShape());
    screen.pageCount = CountPages(true);
    return screen;
}

int PrintMenuRules::GridClicked(const PrintMenuGrids& grids)
{
    // Each click marks the configuration changed, which SelectConfig and Exit use to decide
    // whether to ask about saving.
    m_Study.GetPrintJobState().configChanged = true;
    StoreTemporary(TakeGrids(grids));
    // The page count is recounted from the newly stored grids.
    return CountPages(false);
}

void PrintMenuRules::Apply(const PrintMenuGrids& grids)
{
    // The changed mark is cleared first because the grids are about to be written under the
    // current name.
    m_Study.GetPrintJobState().configChanged = false;
    TConfigPrint& working = TakeGrids(grids);
    CPrintMenuControl control;
    control.SetConfigName(m_FilesName);
    control.RemoveConfig();
    control.WriteConfig(working);
}

PrintMenuGrids PrintMenuRules::Revert()
{
    // Discards unsaved grid changes by reloading the file; the temporary configuration is not
    // touched.
    Working() = Load(m_FilesName);
    return ConfigToGrids(Working(), CurrentShape());
}

std::vector<std::string> PrintMenuRules::NewNameProtocols() const
{
    // A finished study can only be given its own protocol; otherwise the site's full protocol list
    // is offered.
    if (IsFinished())
        return {m_Study.GetErgoProtocolName()};
    return m_Site.GetProtocolNames();
}

PrintMenuScreen PrintMenuRules::Generate(const PrintMenuGrids& grids, const std::string& typedName,
                                        const std::string& protocol)
{
    Backup() = Working();
    Working() = ReadGrids(grids);
    // If the grids differ from the working configuration, the user is offered a chance to save
    // them under the current name before the new one is made.
    if (CPrintMenuControl::ConfigsDiffer(Backup(), Working()) && m_Site.AskYesNo(ResText(kKeepChangesText)))
        Apply(grids);

    const std::string name = PrintConfigNames::MakeConfigName(typedName);
    TPrintJobState& state = m_Study.GetPrintJobState();
    m_Study.SetLastUsedProtocol(protocol);
    state.printProtocolName = protocol;
    m_Study.SetLastUsedConfigPrint(name);
    state.printConfigName = name;

    const int equal = m_Names.AddConfigName(name);
    // The message is shown as many times as AddConfigName returns, and not at all for 0.
    for (int i = 0; i < equal; ++i)
        m_Site.ShowMessage(ResText(kEqualNameText));

    m_ListName = name;
    TConfigPrint& working = Working();
    // The new configuration starts from the defaults, not from the grids.
    working = CPrintMenuControl::GetDefaultConfig();
    working.ConfigName = name;
    working.ProtocolName = protocol;
    CPrintMenuControl control;
    control.SetConfigName(name);
    control.WriteConfig(working);
    // Reopening refreshes the list, the grids and the page count for the new name.
    return Open();
}

std::string PrintMenuRules::DeleteQuestion() const
{
    return FormatCLocale(ResText(kDeleteQuestionText).c_str(), m_FilesName.c_str());
}

std::optional<PrintMenuScreen> PrintMenuRules::Delete()
{
    if (!m_Site.AskYesNo(DeleteQuestion()))
        return std::nullopt;
    // With one configuration or none listed, nothing is removed, even after the user agrees.
    if (m_List.size() <= 1)
        return std::nullopt;
    CPrintMenuControl control;
    control.SetConfigName(m_FilesName);
    control.RemoveConfig();
    // The name RemoveConfigName returns is loaded next and written as the last-used name.
    m_ListName = m_Names.RemoveConfigName(m_FilesName);
    Working() = Load(m_ListName);
    TakeLoadedConfig(Working());
    m_Names.WriteLastConfigName(m_ListName);
    return Open();
}

PrintMenuScreen PrintMenuRules::SelectConfig(const PrintMenuGrids& grids, const std::string& name)
{
    Backup() = Working();
    Working() = ReadGrids(grids);
    TPrintJobState& state = m_Study.GetPrintJobState();
    // The user is asked only when a grid click has marked a change since the last Apply; the mark
    // is cleared either way.
    if (state.configChanged) {
        state.configChanged = false;
        if (m_Site.AskYesNo(ResText(kKeepChangesText)))
            Apply(grids);
    }
    m_ListName = name;
    m_Names.WriteLastConfigName(name);
    Working() = Load(name);
    TakeLoadedConfig(Working());
    return Open();
}

void PrintMenuRules::Exit(const PrintMenuGrids& grids)
{
    TPrintJobState& state = m_Study.GetPrintJobState();
    if (!state.configChanged)
        return;
    state.configChanged = false;
    if (m_Site.AskYesNo(ResText(kSaveChangesText)))
        Apply(grids);
}

}  // namespace zave::print
