#pragma once
// Dialogs and services of other parts of the program that the shell's commands open. Each is
// here with its name and call form so the commands are wired; until its own part builds it, a
// dialog closes at once with Cancel (nothing is changed) and a service does nothing.

#include "wintypes.h"

#include <functional>
#include <string>

class CMervaneDoc;
class QDialog;
class QWidget;

// The New Tag dialog (template 181): the description of a new tag, "" at first. IDOK or
// IDCANCEL.
class CNewCaptureDialog {
public:
    static constexpr UINT kTemplate = 181;
    static constexpr int kDescriptionEdit = 1018;
    explicit CNewCaptureDialog(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();
    std::string m_Description;
    // Tests: called with the dialog once it is shown.
    void SetOnShown(std::function<void(QDialog&)> onShown) { onShown_ = std::move(onShown); }

private:
    QWidget* parent_;
    std::function<void(QDialog&)> onShown_;
};

// Text editors of the study: interpretation, medication, additional information.
class CInterpretDlg {
public:
    explicit CInterpretDlg(const std::string& text, QWidget* parent = nullptr) : m_Text(text), parent_(parent) {}
    int DoModal();
    std::string m_Text;

private:
    QWidget* parent_;
};

class CMedicationDlg : public CInterpretDlg {
public:
    using CInterpretDlg::CInterpretDlg;
};

class CAditionalInfo : public CInterpretDlg {
public:
    using CInterpretDlg::CInterpretDlg;
};

// The patient editor, opened on the study's patient.
class CNewPatientDlg {
public:
    CNewPatientDlg(const std::string& patientName, QWidget* parent = nullptr);
    void SetDocument(CMervaneDoc* document) { document_ = document; }
    int EditPatient(int patientId);

private:
    CMervaneDoc* document_ = nullptr;
    QWidget* parent_;
};

// The attendant editor, opened on the study's attendant.
class CNewOperatorDlg {
public:
    explicit CNewOperatorDlg(QWidget* parent = nullptr) : parent_(parent) {}
    void SetDocument(CMervaneDoc* document) { document_ = document; }
    int EditOperator(int attendantId);

private:
    CMervaneDoc* document_ = nullptr;
    QWidget* parent_;
};

// The study information: height (control 1630), weight (1631) and referring physician (1632).
class CInformationDlg {
public:
    explicit CInformationDlg(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();
    std::string m_Height;
    std::string m_Weight;
    std::string m_Referring;

private:
    QWidget* parent_;
};

// The per-stage results of a test.
class CErgoResultsDlg {
public:
    explicit CErgoResultsDlg(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();

private:
    QWidget* parent_;
};

// The print-format options; the dialog stores its own result.
class CFormatOptionsDlg {
public:
    explicit CFormatOptionsDlg(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();

private:
    QWidget* parent_;
};

// The New Study dialog: the patient, attendant and study data of a new study. Its Open Study
// button sets the document's open-study request and also ends the dialog with OK; any other
// result is its Exit button. Until its own part builds it, it ends at once with OK and empty
// choices.
class CActorsDialog {
public:
    CActorsDialog() = default;
    void SetDocument(CMervaneDoc* document) { document_ = document; }
    int DoModal();
    // The choices, in this order; the optional texts only when their destination is given.
    void GetStudyActors(std::string& attendantName, std::string& patientName, int& attendantId, int& patientId,
                        std::string* operatorName = nullptr, std::string* referringPhysician = nullptr,
                        std::string* medication = nullptr, std::string* additionalInfo = nullptr,
                        std::string* height = nullptr, std::string* weight = nullptr) const;

    std::string m_AttendantName;
    std::string m_PatientName;
    int m_AttendantId = 0;
    int m_PatientId = 0;
    std::string m_Operator;
    std::string m_ReferringPhysician;
    std::string m_Medication;
    std::string m_AdditionalInfo;
    std::string m_Height;
    std::string m_Weight;

private:
    CMervaneDoc* document_ = nullptr;
};

// The ramp-protocol dialog the document shows.
class CErgoProtocolRampaTread_Dlg {
public:
    explicit CErgoProtocolRampaTread_Dlg(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();

private:
    QWidget* parent_;
};

// The exchange files of the report editor and the editor itself.
void WriteLaudoFile(BYTE storedOrStarted);
void OpenLaudoLibrary();
