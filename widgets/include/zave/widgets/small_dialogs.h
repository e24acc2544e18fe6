#pragma once
// Small dialogs the study document and the views open: the save preference of a study, the
// operating-system choice and a message dialog that a worker thread may ask for. Each keeps its
// values as plain members and builds its window when it is run, on the main thread.

#include "zave/wintypes.h"

#include <QString>

#include <thread>
#include <string>

class QDialog;
class QDialogButtonBox;

namespace zave::widgets {
// OK (id 1) and Cancel (id 2) with the template's texts, accepting and rejecting the dialog.
QDialogButtonBox* OkCancel(QDialog* dialog, UINT templateId, const char* ok = "OK", const char* cancel = "Cancel");
// Runs the dialog modally, deletes it and answers 1 (accepted) or 2.
int RunModal(QDialog* dialog);
}  // namespace zave::widgets

class QDialog;
class QWidget;

// How much of a recording a saved study keeps.
class CSavePreference_Dlg {
public:
    enum Mode : short { kComplete = 0, kStandard = 1, kSummary = 2 };
    static constexpr UINT kTemplate = 400;

    explicit CSavePreference_Dlg(QWidget* parent = nullptr);

    void LoadPreferences();
    void SavePreferences();
    int DoModal();
    // The dialog's window, built from the members; OK takes the controls back.
    QDialog* CreateDialogWindow();

    short m_Mode = kComplete;
    short m_Seconds = 10;
    LONG m_Maximum = 60;
    LONG m_Minimum = 10;
    BYTE m_Restricted = 0;
    QString m_SecondsText;

    // An up-down change of the seconds (the up arrow reports -1): summary mode from then on.
    void OnSpin(int delta);

private:
    QWidget* parent_;
};

// The choice between the two operating-system variants: 0 none, 1 XP, 2 VISTA.
class COperativeSystem {
public:
    static constexpr UINT kTemplate = 342;
    static constexpr int kXpButton = 1583;
    static constexpr int kVistaButton = 1584;

    explicit COperativeSystem(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();
    QDialog* CreateDialogWindow();
    int m_Choice = 0;

private:
    QWidget* parent_;
};

// The name of a new protocol (template 173): at most 60 characters.
class CNameDlg {
public:
    static constexpr UINT kTemplate = 173;
    static constexpr int kNameEdit = 1045;

    explicit CNameDlg(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();
    QDialog* CreateDialogWindow();
    std::string m_Name;

private:
    QWidget* parent_;
};

// A message with a caption and an OK button that may be disabled. Runs modally on the main
// thread, whichever thread asks for it.
class CMsgDialog {
public:
    static constexpr UINT kTemplate = 191;
    static constexpr int kTextLabel = 1063;

    CMsgDialog(const std::string& caption, const std::string& text, QWidget* parent = nullptr, int okEnabled = TRUE);

    // Runs the dialog; from another thread the caller waits until it has been closed.
    int DoModal();
    QDialog* CreateDialogWindow();

    // Runs the dialog on a new thread of its own, whose only work is that run; the thread ends
    // when the dialog closes. One such dialog at a time: while one runs, a second is refused
    // and the thread returned is not joinable.
    static std::thread RunInThread(CMsgDialog* dialog);
    static bool IsRunningInThread();

    std::string m_Caption;
    std::string m_Text;
    int m_OkEnabled;

private:
    QWidget* parent_;
};
