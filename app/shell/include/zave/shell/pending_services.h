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

// The exchange files of the report editor and the editor itself.
void WriteLaudoFile(BYTE storedOrStarted);
void OpenLaudoLibrary();
