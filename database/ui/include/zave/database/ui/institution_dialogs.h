#pragma once
// The institution dialogs: entering a new institution, and the list of institutions with the
// details of the one chosen.

#include "zave/database/ui/db_dialog.h"
#include "zave/database/ui/institution_list.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CInstitutionDlg : public CDbDialog {
public:
    // "An error was found while updating to the database. The operation could not be finished."
    static constexpr UINT kInsertFailedText = 2287;

    explicit CInstitutionDlg(QWidget* parent = nullptr);

    // The connection OK inserts the new row on.
    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }

    QString GetName() const { return m_Texts.name; }
    QString GetFax() const { return m_Texts.fax; }
    QString GetEmail() const { return m_Texts.email; }
    // Copies the five texts into the record; its ID stays.
    void GetInstitution(TInstitutionData* record) const { m_Texts.CopyTo(record); }

    void OnOK() override;

private:
    InstitutionTexts m_Texts;
    CZaveDatabase* m_pDatabase = nullptr;
    QLineEdit *m_Name = nullptr, *m_Address = nullptr, *m_Email = nullptr, *m_Fax = nullptr, *m_Phone = nullptr;
};

class CInstitutionInfoDlg : public CDbDialog {
public:
    explicit CInstitutionInfoDlg(QWidget* parent = nullptr);

    // The connection for the list and for new institutions.
    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }
    // The current institution's name (the document's), selected when the dialog opens.
    void SetInstitutionName(const QString& name) { m_Texts.name = name; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelectionChanged();
    void OnNewInstitution();

    const CInstitutionList& GetList() const { return m_List; }
    QComboBox* GetCombo() const { return m_Combo; }

private:
    void FillCombo(int selected);
    void ShowSelected();
    void ShowMembers();
    void TakeControls();

    InstitutionTexts m_Texts;
    CInstitutionList m_List;
    CZaveDatabase* m_pDatabase = nullptr;
    QComboBox* m_Combo = nullptr;
    QLineEdit *m_Phone = nullptr, *m_Fax = nullptr, *m_Email = nullptr, *m_Address = nullptr;
};
