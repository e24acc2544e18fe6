#pragma once
// The print menu's rules: which configuration it works on, what its grids show and how they are
// read back into a configuration, the working configuration "Temporario" that every edit
// rewrites for print planning, and what Apply, Revert, Generate, Delete, a change of
// configuration and Exit do to the configurations, the names file and the study. The dialog
// (CPrintMenuEcgDlg) shows what these rules give and hands them the user's clicks.
//
// The main window keeps one PrintMenuRules for its whole life, so the working configurations
// last between two openings of the menu. User-interface thread only.

#include "zave/exercise/ergo_protocol_rampa_tread.h"
#include "zave/print/config_names.h"
#include "zave/print/config_print.h"
#include "zave/print/print_study.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zave::print {

// What the print menu asks of the main window besides the study.
class PrintMenuSite {
public:
    virtual ~PrintMenuSite() = default;
    // The names of the exercise protocols of the main window's list, in list order.
    virtual std::vector<std::string> GetProtocolNames() = 0;
    // The stage descriptions of the first protocol of the list with that name; nothing when no
    // protocol of the list carries it.
    virtual std::optional<std::vector<std::string>> GetProtocolStageDescriptions(const std::string& name) = 0;
    // The configuration the study database keeps for the protocol's studies; "NoUsed" when none.
    virtual std::string GetPrintConfigByProtocol(const std::string& protocol) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

// The check cells of the menu's seven grids, 0 (off) or 1 (on), in the grids' row order.
struct PrintMenuGrids {
    static constexpr int kStageRows = TConfigPrint::kStageRows;
    std::array<int, 4> institution{};  // address, e-mail, fax, telephone
    std::array<int, 7> patient{};      // nationality, profession, address, telephone, birth date, e-mail, sex
    std::array<int, 6> amplitude{};    // P, Q, R, S, T, QRS
    std::array<int, 6> interval{};     // Pd, QRSd, Td, PRseg, PRint, QT
    std::array<int, 2> analysis{};     // ST amplitude, ST slope
    // Stage rows 1 to 21 by the four page kinds: 12-lead ECG, measurement table, beat
    // measurements, beat comparison.
    std::array<std::array<int, 4>, kStageRows> stages{};
    std::array<std::array<int, 4>, 2> peakAndLast{};  // row 0 peak effort, row 1 last recovery

    bool operator==(const PrintMenuGrids&) const = default;
};

// What the stage rows of a finished study are made of: the test-complete flag, the effort events S (before
// the first recovery or completion event), the rows L that carry an event (the events without a closing
// "Estudio completado") and the protocol's stage count K (nothing when the protocol is not known).
struct StageListShape {
    bool testComplete = false;
    int effortCount = 0;
    int eventRows = 0;
    std::optional<int> protocolStages;
};

// The selection index (0 to 20) that stage row `row` (1 to 21) shows and sets. Without the
// test-complete flag row r is index r - 1. With it, an effort row (r - 1 < S) is index r - 1, the
// k-th recovery row (S <= r - 1 < L) index K + k, and a row without an event has none; a
// recovery row has none either when K is not known or K + k lies past the last index. Print
// planning chooses the stage pages by the same rule.
std::optional<int> StageRowSelection(const StageListShape& shape, int row);

// The 21 stage row names of a study in progress, for a protocol of K stages (descriptions[i]
// is stage i, the first being the pre-effort stage): "Basal Parado", "Pre esfuerzo", stages 1 to
// K - 2, five "Recuperacion" rows and "- No data -" for the rest. A protocol that is not known has
// no stages of its own: the basal and pre-effort rows, then the recovery rows.
std::vector<std::string> InProgressStageNames(const std::optional<std::vector<std::string>>& descriptions);
// The 21 stage row names of a finished study: the names of its first L events, then
// "- No data -".
std::vector<std::string> FinishedStageNames(const std::vector<TErgoEvent>& events, int eventRows);

// The grids of a configuration, and a configuration from the grids: the stage rows by the index
// rule, indices that no row sets keeping the values of `stored`. Neither touches the names.
PrintMenuGrids ConfigToGrids(const TConfigPrint& config, const StageListShape& shape);
TConfigPrint GridsToConfig(const PrintMenuGrids& grids, const StageListShape& shape, const TConfigPrint& stored);

// What the dialog shows after it was (re)initialised.
struct PrintMenuScreen {
    PrintMenuGrids grids;
    std::vector<std::string> stageNames;  // 21 rows
    std::vector<std::string> configList;  // sorted
    int selectedConfig = -1;              // index into configList, -1 for none
    std::string protocol;                 // the current protocol name (the label beside the list)
    bool generateEnabled = true;
    bool deleteEnabled = true;
    // Apply and Cancel (revert) need a configuration to store to and load from: none before the
    // first one is made.
    bool applyEnabled = true;
    int pageCount = 0;
};

class PrintMenuRules {
public:
    static constexpr const char* kRampProtocol = "Protocolo Rampa";

    PrintMenuRules(PrintStudy& study, PrintMenuSite& site);

    // The opening of the menu (and its re-initialisation after Generate, Delete and a change of configuration):
    // the names, the working configuration, "Temporario", the list and the page count.
    PrintMenuScreen Open();
    // A click in a grid: the working configuration becomes the grids, "Temporario" is
    // rewritten and the study's changed-configuration flag set. Returns the new page count
    // (0 while the study is in progress).
    int GridClicked(const PrintMenuGrids& grids);
    // Apply: the grids replace the stored content of the current configuration.
    void Apply(const PrintMenuGrids& grids);
    // Revert: the grids of the stored current configuration.
    PrintMenuGrids Revert();
    // The protocols the new-name dialog offers: the study's own when it is finished, else the
    // main window's list.
    std::vector<std::string> NewNameProtocols() const;
    PrintMenuScreen Generate(const PrintMenuGrids& grids, const std::string& typedName, const std::string& protocol);
    // Delete, after the user's Yes; nothing when the list holds one name or none.
    std::optional<PrintMenuScreen> Delete();
    std::string DeleteQuestion() const;
    PrintMenuScreen SelectConfig(const PrintMenuGrids& grids, const std::string& name);
    // Exit: with unapplied changes the user is asked whether to keep them.
    void Exit(const PrintMenuGrids& grids);

    // The study is finished: opened from the database or its test complete.
    bool IsFinished() const;
    const std::string& GetCurrentConfigName() const { return m_FilesName; }
    const TConfigPrint& GetWorkingConfig() const;
    // The rows of the stage grid as they are made now.
    StageListShape CurrentShape() const;

private:
    TConfigPrint& Working();
    TConfigPrint& Backup();
    // The configuration stored under a name; one whose file does not name it takes that name.
    TConfigPrint Load(const std::string& name) const;
    void StoreTemporary(const TConfigPrint& config);
    TConfigPrint ReadGrids(const PrintMenuGrids& grids) const;
    // The grids read into the working configuration, under the file's name and protocol.
    TConfigPrint& TakeGrids(const PrintMenuGrids& grids);
    void TakeLoadedConfig(const TConfigPrint& config);
    std::vector<std::string> StageNames();
    int CountPages(bool planReport);

    PrintStudy& m_Study;
    PrintMenuSite& m_Site;
    CErgoProtocolRampaTread m_Ramp;
    PrintConfigNames m_Names;  // the names file as the menu read it last
    std::string m_ListName;   // the name selected in the list
    std::string m_Protocol;
    std::string m_FilesName;  // the configuration loaded, applied, reverted and deleted
    TConfigPrint m_Finished;
    TConfigPrint m_InProgress;
    TConfigPrint m_FinishedBackup;
    TConfigPrint m_InProgressBackup;
    std::vector<std::string> m_List;
};

}  // namespace zave::print
