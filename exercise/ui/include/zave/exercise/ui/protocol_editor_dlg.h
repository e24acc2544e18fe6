#pragma once
// The protocol editor's windows: CErgoProtocolsDlg (template 171), which the main frame runs
// modally from its menu command 33921 ("&Ergo Protocol Setup") with itself and the document
// as its host, and CErgoNameDlg (template 238), which asks for the name, description and type
// of a new protocol. The rules live in ErgoProtocolsEditor; the windows show and forward.

#include "zave/wintypes.h"
#include "zave/exercise/ui/protocol_editor.h"

#include <QDialog>

#include <memory>
#include <string>

class CGridCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class CErgoNameDlg : public QDialog {
public:
    // The protocol types the dialog offers; a protocol's type is compared as this text.
    static constexpr const char* kTypes[2] = {"Bicycle", "Treadmill"};

    explicit CErgoNameDlg(QWidget* parent = nullptr);

    // Fixes the type: the list shows it and cannot be changed. Call before DoModal.
    void SetType(const std::string& type);
    int DoModal();
    BOOL OnInitDialog();
    // Takes the three fields and ends with IDOK.
    void OnOK();

    std::string m_Type;
    std::string m_Name;
    std::string m_Description;
    BYTE m_FixedType = 0;

protected:
    void accept() override { OnOK(); }

private:
    QComboBox* m_TypeList = nullptr;
    QLineEdit* m_NameEdit = nullptr;
    QLineEdit* m_DescriptionEdit = nullptr;
};

class CErgoProtocolsDlg : public QDialog {
public:
    explicit CErgoProtocolsDlg(zave::exercise::ui::ProtocolEditorHost& host, QWidget* parent = nullptr);
    ~CErgoProtocolsDlg() override;

    int DoModal();
    BOOL OnInitDialog();

    zave::exercise::ui::ErgoProtocolsEditor& GetEditor() { return *m_Editor; }
    CGridCtrl& GetGrid() { return *m_Grid; }

private:
    // The controls from the editor's members.
    void ShowMembers();
    void Run(void (zave::exercise::ui::ErgoProtocolsEditor::*command)());

    CGridCtrl* m_Grid = nullptr;
    std::unique_ptr<zave::exercise::ui::ErgoProtocolsEditor> m_Editor;
    QListWidget* m_List = nullptr;
    QLabel* m_TypeText = nullptr;
    QLineEdit* m_Description = nullptr;
    bool m_Showing = false;
};
