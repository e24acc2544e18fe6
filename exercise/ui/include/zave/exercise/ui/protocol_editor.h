#pragma once
// The rules of the protocol editor (CErgoProtocolsDlg): the main frame's protocols by name in a
// sorted list, the effort stages of the selected one in a grid of up to 99 rows, and the
// commands that save the grid's stages, save them as a new protocol, create and delete
// protocols and compute the oxygen columns. Every change is written to the protocols file at
// once through the host. The pre-effort and recovery stages are not shown: they are rebuilt
// from the settings whenever the stages are saved.
//
// The grid is the dialog's table control seen as its engine, so the rules run without a
// window.

#include "zave/exercise/protocols_file.h"
#include "zave/exercise/ui/ui_support.h"
#include "zave/grid/grid_engine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zave::exercise::ui {

// The units the user prefers, as the study document holds them.
struct EditorUnits {
    bool watts = true;  // PreferedW: bicycle load in W, else kgm/min
    bool kmh = true;    // PreferedKM: treadmill speed in km/h, else mi/h
    bool mets = true;   // PreferedMET: oxygen uptake in METs, else ml/kg/min
};

// What the editor needs of the program: the main frame's list and its saving, the document's
// unit preferences and its ramp editor.
class ProtocolEditorHost {
public:
    virtual ~ProtocolEditorHost() = default;
    // CMainFrame::GetErgoProtocols.
    virtual ErgoProtocolArray& GetErgoProtocols() = 0;
    // CMainFrame::SaveProtocols: writes the whole list to the protocols file. Throws
    // ProtocolsFileError when it cannot.
    virtual void SaveProtocols() = 0;
    // CMervaneDoc::GetPreferedW, GetPreferedKM, GetPreferedMET, read at the moment of use.
    virtual EditorUnits GetUnits() = 0;
    // CMervaneDoc::EditRampProtocol: shows the ramp editor modally.
    virtual int EditRampProtocol() = 0;
};

// What CErgoNameDlg gives back after OK.
struct ProtocolNameFields {
    std::string name;
    std::string description;
    std::string type;
};

// Runs CErgoNameDlg: with a type, that type is fixed; empty, the user picks it. Nothing unless
// the dialog returned IDOK.
using AskProtocolNameFn = std::function<std::optional<ProtocolNameFields>(const std::string& fixedType)>;

class ErgoProtocolsEditor {
public:
    static constexpr int kGridRows = 100;  // the header row and 99 stage rows
    static constexpr COLORREF kCellBackground = RGB(255, 255, 224);

    ErgoProtocolsEditor(ProtocolEditorHost& host, zave::grid::GridEngine& grid, AskProtocolNameFn askName,
                        MessageBoxFn messageBox = DefaultMessageBox());

    void SetMessageBox(MessageBoxFn messageBox) { messageBox_ = std::move(messageBox); }

    // Opening: the list filled, item 0 selected and shown in the grid.
    void OnInitDialog();

    // The list as the sorted list box holds it, and its selection (-1 for none).
    const std::vector<std::string>& GetListNames() const { return listNames_; }
    int GetSelectedIndex() const { return selected_; }
    const std::string& GetSelectedName() const { return selectedName_; }
    const std::string& GetTypeText() const { return typeText_; }
    const std::string& GetDescriptionText() const { return descriptionText_; }
    // The description as typed; Save stores it in the protocol.
    void SetDescriptionText(std::string text) { descriptionText_ = std::move(text); }

    // The list's selection changed: the protocol is shown. When the grid or the description
    // of the one shown before were changed and not saved, the user is asked first whether to
    // save them (Yes saves, No drops them).
    void OnSelectionChange(int index);
    // The grid or the description differ from what was last shown or saved.
    bool HasUnsavedChanges() const;
    // 1048: the selected protocol's stages rebuilt from the grid and its description taken
    // from the edit; the list saved.
    void OnSave();
    // 1009: a new protocol of the selected one's type with the grid's stages.
    void OnSaveAs();
    // 1010: a new protocol with its pre-effort and recovery stages and no effort stages.
    void OnCreate();
    // 1044: deletes the selected protocol after a question; never the last one.
    void OnDelete();
    // 1344: recomputes the derived columns of the grid; saves nothing.
    void OnComputeOxygen();
    // 1650: the ramp editor.
    int OnTreadmillRamp() { return host_.EditRampProtocol(); }

    // The protocol's effort stages into the grid, in the user's units.
    void FillGrid(const CErgoProtocol& protocol);
    // The grid's rows into the protocol's stages: a pre-effort stage, one effort stage per
    // complete row up to the first row with an empty cell, and a recovery stage.
    void ReadGridInto(CErgoProtocol& protocol);

    // The protocol the list's selected name names (the first with exactly that name), or null.
    CErgoProtocol* FindSelectedProtocol() const;

    // Set when the last save failed; the message that was shown.
    const std::string& GetLastError() const { return lastError_; }

private:
    void FillList(const std::string& toSelect = {});
    void ShowProtocol(const CErgoProtocol* protocol);
    void SetHeaders(const std::string& type, int columns);
    void PrepareEmptyGrid(const std::string& type);
    void LayOutGrid();
    bool Save();
    bool ListHasName(const std::string& name) const;
    // What the grid and the description show now, kept to tell later edits.
    std::vector<std::string> GridTexts() const;
    void KeepShownState();

    ProtocolEditorHost& host_;
    zave::grid::GridEngine& grid_;
    AskProtocolNameFn askName_;
    MessageBoxFn messageBox_;
    std::vector<std::string> listNames_;
    int selected_ = -1;
    std::string selectedName_;
    std::string typeText_;
    std::string descriptionText_;
    std::string lastError_;
    std::vector<std::string> shownCells_;
    std::string shownDescription_;
};

}  // namespace zave::exercise::ui
