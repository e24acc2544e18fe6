#pragma once
// The patient and attendant editors and searches. The editors show a CPatientEditor or a
// COperatorEditor and forward the user's actions to it; the searches list the people the
// database's filters find.

#include "zave/database/ui/db_dialog.h"
#include "zave/database/ui/person_editors.h"

#include <QSpinBox>

#include <functional>
#include <vector>

class CGridCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A birth-date box whose up-down steps ask the editor first.
class CBirthDateSpin : public QSpinBox {
public:
    CBirthDateSpin(QWidget* parent, std::function<void(int)> onStep) : QSpinBox(parent), m_OnStep(std::move(onStep)) {}
    void stepBy(int steps) override { m_OnStep(steps); }

private:
    std::function<void(int)> m_OnStep;
};

// What the two editors share: the person's name, id, sex, birth date and address boxes.
class CPersonDlg : public CDbDialog {
public:
    void SetDatabase(CZaveDatabase* database) { m_pEditor->SetDatabase(database); }
    // The text typed in the New Study dialog: it becomes the family name.
    void SetName(const QString& name) { m_pEditor->SetName(name); }
    void SetAutoId(BOOL on, const QString& prefix) { m_pEditor->SetAutoId(on, prefix); }
    // "family, first" of the editor's contents.
    QString GetName() const { return m_pEditor->GetName(); }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    struct Ids {
        int id, first, family, sex, day, month, year, age, address, zip, city, state, phone, email;
        int idLabel, firstLabel, familyLabel, sexLabel, birthLabel;  // the labels drawn in red
        UINT maleString, femaleString;
        int placeLimit;  // of the city and the state
        UINT editTitle;  // the title over a stored person
    };
    // A row of the form: the caption (its id in the template and its English text), its red id
    // when it marks a required field, the field beside it and a button after the field.
    struct FormRow {
        int captionId;
        const char* caption;
        QWidget* field;
        int redId = -1;
        QWidget* button = nullptr;
    };
    // What one editor adds to the form both share: its note and id caption, and its own rows
    // below the id and the birth date (the personal column) and below the phone (the address
    // column).
    struct Form {
        const char* note;
        const char* idCaption;
        std::vector<FormRow> belowId;
        std::vector<FormRow> belowBirth;
        bool personalAtTop;  // the personal column keeps its rows at the top
        std::vector<FormRow> belowPhone;
    };
    CPersonDlg(UINT templateId, QWidget* parent, CPersonEditor* editor, const Ids& ids);

    // Runs the editor on the stored person with that row id; IDOK when it was written.
    int EditStored(int id);
    // Builds the boxes both share; the derived dialog adds its own, then lays the form out.
    void BuildCommonControls();
    void LayOut(const Form& form);
    // Fills the editor's own lists from its members.
    virtual void FillLists() = 0;
    // Writes the members into the controls, and reads them back; reading checks the limits
    // and shows the first value the editor does not accept (false then).
    virtual void ShowMembers();
    virtual void TakeControls();
    bool ReadControls();
    void OnStep(DateField field, int steps);
    // A birth-date box changed (typed or stepped): the age follows a possible date at once.
    void OnDateChanged();

    CPersonEditor* m_pEditor;
    Ids m_Ids;
    QLineEdit *m_IdEdit = nullptr, *m_First = nullptr, *m_Family = nullptr;
    QComboBox* m_SexCombo = nullptr;
    CBirthDateSpin *m_DaySpin = nullptr, *m_MonthSpin = nullptr, *m_YearSpin = nullptr;
    QLabel* m_AgeLabel = nullptr;
    QLabel* m_Note = nullptr;
    QLineEdit *m_AddressEdit = nullptr, *m_ZipEdit = nullptr, *m_CityEdit = nullptr, *m_StateEdit = nullptr;
    QLineEdit *m_PhoneEdit = nullptr, *m_EmailEdit = nullptr;
};

// The patient editor: a new patient unless EditPatient names a stored one.
class CNewPatientDlg : public CPersonDlg {
public:
    explicit CNewPatientDlg(QWidget* parent = nullptr, const QString& name = QString());

    // Runs the editor on the stored patient with that row id; IDOK when it was written.
    int EditPatient(int id) { return EditStored(id); }
    // The patient ID text, readable after the run.
    QString GetPatientId() const { return m_Editor.m_IdText; }
    CPatientEditor& Editor() { return m_Editor; }

protected:
    void FillLists() override;
    void ShowMembers() override;
    void TakeControls() override;

private:
    void OnAddProfession();

    CPatientEditor m_Editor;
    QLineEdit *m_Nationality = nullptr, *m_Insurance = nullptr, *m_Fax = nullptr;
    QComboBox* m_ProfessionCombo = nullptr;
};

class CNewOperatorDlg : public CPersonDlg {
public:
    explicit CNewOperatorDlg(QWidget* parent = nullptr);

    int EditOperator(int id) { return EditStored(id); }
    QString GetOperatorId() const { return m_Editor.m_IdText; }
    COperatorEditor& Editor() { return m_Editor; }

    BOOL OnInitDialog() override;

protected:
    void FillLists() override;
    void ShowMembers() override;
    void TakeControls() override;

private:
    COperatorEditor m_Editor;
    QComboBox* m_TitleCombo = nullptr;
};

// The patient and attendant searches: every person when the dialog opens, the filtered ones
// after Search; OK takes the first selected row.
class CPersonSearchDlg : public CDbDialog {
public:
    void SetDatabase(CZaveDatabase* database) { m_pDatabase = database; }
    QString GetSelectedName() const { return m_SelectedName; }
    QString GetSelectedId() const { return m_SelectedId; }
    CGridCtrl* GetGrid() const { return m_Grid; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSearch();

protected:
    using Reader = std::function<std::vector<PersonRow>(CZaveDatabase*, const QString&, const QString&,
                                                        const QString&)>;
    // What the user is told when the people cannot be read as the search opens, and when a
    // search did not run.
    struct UnreadTexts {
        UINT unreadAtOpening;
        UINT searchNotRun;
    };
    CPersonSearchDlg(UINT templateId, QWidget* parent, const char* selectText, Reader list, Reader search,
                     const UnreadTexts& texts);

private:
    void Fill(const std::vector<PersonRow>& rows);

    CZaveDatabase* m_pDatabase = nullptr;
    Reader m_List;
    Reader m_Search;
    UnreadTexts m_Texts;
    QLineEdit *m_IdText = nullptr, *m_FirstName = nullptr, *m_FamilyName = nullptr;
    CGridCtrl* m_Grid = nullptr;
    QString m_SelectedName;
    QString m_SelectedId;
};

class CSearchPatient : public CPersonSearchDlg {
public:
    explicit CSearchPatient(QWidget* parent = nullptr);
};

class CSearchOperDlg : public CPersonSearchDlg {
public:
    explicit CSearchOperDlg(QWidget* parent = nullptr);
};
