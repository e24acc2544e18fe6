#pragma once
// The dialogs of a study's free texts: the ECG interpretation, the medication and the
// additional information (each with its phrase list), the ZAVE interpretation, and the study
// information (referring physician, height, weight). They change only what the caller reads
// back after OK; phrase-list changes are written at once.

#include "zave/database/ui/db_dialog.h"
#include "zave/database/ui/phrase_editor.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The family of the three phrase dialogs.
class CPhraseDlg : public CDbDialog {
public:
    void SetDatabase(CZaveDatabase* database) { m_Editor.SetDatabase(database); }
    void SetText(const QString& text) { m_Editor.m_Text = text; }
    QString GetText() const { return m_Editor.m_Text; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnChoose(int index);
    void OnAdd();
    void OnDelete();
    void OnClear();

    CPhraseEditor& Editor() { return m_Editor; }

protected:
    struct Ids {
        int text, combo, add, remove, clear;
    };
    CPhraseDlg(UINT templateId, QWidget* parent, const PhraseTable& table, const Ids& ids, const char* caption);

private:
    void FillCombo(int selected = -1);
    // What was typed into the text stays through a list action.
    void TakeText();

    CPhraseEditor m_Editor;
    QComboBox* m_Combo = nullptr;
    QPlainTextEdit* m_TextEdit = nullptr;
};

class CInterpretDlg : public CPhraseDlg {
public:
    explicit CInterpretDlg(QWidget* parent = nullptr);
};

class CMedicationDlg : public CPhraseDlg {
public:
    explicit CMedicationDlg(QWidget* parent = nullptr);
};

class CAditionalInfo : public CPhraseDlg {
public:
    explicit CAditionalInfo(QWidget* parent = nullptr);
};

// The ZAVE interpretation (the observations).
class CObservationDlg : public CDbDialog {
public:
    explicit CObservationDlg(QWidget* parent = nullptr);
    void SetText(const QString& text) { m_Text = text; }
    QString GetText() const { return m_Text; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QString m_Text;
    QPlainTextEdit* m_Edit = nullptr;
};

// Referring physician, height and weight of the study.
class CInformationDlg : public CDbDialog {
public:
    explicit CInformationDlg(QWidget* parent = nullptr);

    // The study's values the dialog opens with: the referring physician, and the weight in kg and
    // the height in metres as their boxes show them. OK refuses a referring physician longer than
    // its column, and takes the height and weight as TakeMeasures makes them.
    void SetStudyValues(const QString& referringPhysician, const QString& weight, const QString& height);

    QString GetHeight() const { return m_Height; }
    QString GetWeight() const { return m_Weight; }
    QString GetReferringPhysician() const { return m_Referring; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QString m_Height, m_Weight, m_Referring;
    QLineEdit *m_HeightEdit = nullptr, *m_WeightEdit = nullptr, *m_ReferringEdit = nullptr;
};

// The four study texts the Study menu edits: commands 33927 "ECG Interpretation", 33940 "ZAVE
// Interpretation", 33943 "Medication" and 33944 "Additional Information".
enum class StudyText { EcgInterpretation, ZaveInterpretation, Medication, AdditionalInformation };

// A study-text command: the text's dialog opened on `text` (the phrase lists on `database`).
// On OK the text takes what the dialog holds and the result is true, so the caller marks the
// study modified; on Cancel nothing changes.
bool EditStudyText(StudyText which, CZaveDatabase* database, QString& text, QWidget* parent = nullptr);
