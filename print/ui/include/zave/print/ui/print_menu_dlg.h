#pragma once
// The print menu ("Print Menu", template 319): seven grids of check cells in which the user
// chooses the pages and header lines of the study's print job, the list of named
// configurations with Generate, Delete, Apply and Cancel (revert), the page count, and the
// buttons that hand the job to the main window. Its rules are PrintMenuRules'; the window shows
// them and forwards the clicks. The main window's commands end it (PrintHost::EndPrintMenu).
//
// And the new-name dialog of Generate ("Edit Print Config Name", template 341).

#include "zave/docview/wnd.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/grid/image_list.h"
#include "zave/print/print_menu_rules.h"
#include "zave/print/ui/print_host.h"

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPrintMenuEcgDlg : public QDialog, public CWnd {
public:
    static constexpr UINT kTemplate = 319;
    static constexpr int kInstitutionGrid = 1447;
    static constexpr int kPatientGrid = 1450;
    static constexpr int kStageGrid = 1448;
    static constexpr int kPeakGrid = 1515;
    static constexpr int kAmplitudeGrid = 1449;
    static constexpr int kIntervalGrid = 1453;
    static constexpr int kAnalysisGrid = 1456;
    static constexpr int kConfigList = 1452;
    static constexpr int kProtocolText = 1523;
    static constexpr int kGenerateButton = 1451;
    static constexpr int kDeleteButton = 1474;
    static constexpr int kApplyButton = 1473;
    static constexpr int kRevertButton = 1471;
    static constexpr int kPageCount = 1547;
    static constexpr int kPrintButton = 33987;
    static constexpr int kFullPreviewButton = 57609;
    static constexpr int kExitButton = 33979;
    static constexpr int kPreviewHorizontalButton = 1065;
    static constexpr int kPreviewVerticalButton = 1064;
    static constexpr int kFormatOptionsButton = 1470;

    CPrintMenuEcgDlg(zave::print::PrintMenuRules& rules, zave::print::PrintHost& host, QWidget* parent = nullptr);
    ~CPrintMenuEcgDlg() override;

    // Runs the menu modally: 1 when a job was chosen, 2 when it was left (Exit, Esc or the close box).
    int DoModal();
    // Fills the menu from its rules (DoModal does this first).
    void OnInitDialog();
    // The main window ends the menu with a command's result.
    void EndDialog(int result);

    // The clicks of the grids arrive as their commands.
    BOOL OnCommand(UINT id) override;

    // The check cells as the user sees them now.
    zave::print::PrintMenuGrids ReadGrids() const;
    CGridCtrl* GetGrid(int id) const;
    int GetPageCount() const { return m_PageCount; }

private:
    void BuildWindow();
    void InitGrids(const std::vector<std::string>& stageNames);
    void Show(const zave::print::PrintMenuScreen& screen);
    void ShowGrids(const zave::print::PrintMenuGrids& grids);
    void ShowPageCount(int count);

    void OnGridClick();
    void OnApply();
    void OnRevert();
    void OnGenerateMenu();
    void OnDelete();
    void OnConfigSelChange(int index);
    void OnExit();
    void SendToMain(UINT command);

    zave::print::PrintMenuRules& m_Rules;
    zave::print::PrintHost& m_Host;
    CImageList m_Images;
    std::array<CGridCtrl*, 7> m_Grids{};
    QComboBox* m_List = nullptr;
    QLabel* m_Protocol = nullptr;
    QLabel* m_Count = nullptr;
    QPushButton* m_Generate = nullptr;
    QPushButton* m_Delete = nullptr;
    QPushButton* m_Apply = nullptr;
    QPushButton* m_Revert = nullptr;
    int m_PageCount = 0;
    std::optional<int> m_Result;
};

class CPrintConfigNewName : public QDialog {
public:
    static constexpr UINT kTemplate = 341;
    static constexpr int kNameEdit = 1481;
    static constexpr int kProtocolList = 1522;
    static constexpr int kMaxNameLength = 20;

    // The protocols offered by their stored names, each shown by its name in the chosen language;
    // the first of them (as sorted) chosen.
    CPrintConfigNewName(std::vector<std::string> protocols, QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    std::string GetConfigName() const { return m_Name; }
    std::string GetProtocolName() const { return m_Protocol; }

    // OK: an empty name is refused with a message and the dialog stays open.
    void OnOK();

private:
    void FillProtocols();

    std::vector<std::string> m_Protocols;
    std::string m_Name;
    std::string m_Protocol;
    QLineEdit* m_Edit = nullptr;
    QComboBox* m_Combo = nullptr;
};
