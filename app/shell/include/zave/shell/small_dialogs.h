#pragma once
// Small dialogs other parts of the program run: the save preference of a study, the operating
// system choice, a message dialog that a worker thread may ask for, the protocol-name prompt
// and the list of the main frame's bars. Each keeps its values as plain members and builds its
// window when it is run, on the main thread.

#include "wintypes.h"

#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QDialog;
class QToolBar;
class QWidget;

// How much of a recording a saved study keeps.
class CSavePreference_Dlg {
public:
    enum Mode : short { kComplete = 0, kStandard = 1, kSummary = 2 };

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
    explicit COperativeSystem(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();
    QDialog* CreateDialogWindow();
    int m_Choice = 0;

private:
    QWidget* parent_;
};

// A message with a caption and an OK button that may be disabled. Runs modally on the main
// thread, whichever thread asks for it.
class CMsgDialog {
public:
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

// The name of a new lead protocol: at most 60 characters.
class CNameDlg {
public:
    explicit CNameDlg(QWidget* parent = nullptr) : parent_(parent) {}
    int DoModal();
    QDialog* CreateDialogWindow();
    std::string m_Name;

private:
    QWidget* parent_;
};

// The main frame's bars with a check box each; also the frame's holder of its bar list when it
// switches between the test and the trends layout.
class CToolBarsDialog {
public:
    explicit CToolBarsDialog(QWidget* parent = nullptr) : parent_(parent) {}

    void AddBar(QToolBar* bar) { m_Bars.push_back(bar); }
    const std::vector<QToolBar*>& GetBars() const { return m_Bars; }
    // The test layout: bars 1, 5, 6, 7 and 9 shown, bar 11 hidden; the trends layout the
    // opposite. Both empty the list.
    void ShowTendenciesBars();
    void ShowStandardBars();

    int DoModal();
    QDialog* CreateDialogWindow();
    // OK: each bar shown or hidden by its entry; a floating bar out of reach comes back to
    // (200, 200). The list is emptied.
    void ApplyChecks(const std::vector<bool>& checked);

private:
    void ShowLayout(bool tendencies);

    std::vector<QToolBar*> m_Bars;
    QWidget* parent_;
};
