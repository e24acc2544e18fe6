#pragma once
// The professions dialog: browse, add and rename professions and pick one for a patient.

#include "zave/database/ui/db_dialog.h"
#include "zave/database/ui/professions_editor.h"

class CGridCtrl;
class QLineEdit;
class QPushButton;

class CSearchProfession : public CDbDialog {
public:
    explicit CSearchProfession(QWidget* parent = nullptr);

    void SetDatabase(CZaveDatabase* database) { m_Editor.SetDatabase(database); }
    // The profession picked with OK ("Select Profession"); empty after Cancel.
    QString GetProfession() const { return m_Editor.m_Chosen; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnGridClick();
    void OnModify();
    void OnDelete();
    void OnAdd();

    CGridCtrl* GetGrid() const { return m_Grid; }
    CProfessionsEditor& Editor() { return m_Editor; }

private:
    bool FillGrid();
    void ShowButtons();

    CProfessionsEditor m_Editor;
    QLineEdit* m_Edit = nullptr;
    QPushButton *m_Add = nullptr, *m_Modify = nullptr, *m_Delete = nullptr;
    CGridCtrl* m_Grid = nullptr;
};
