#pragma once
// Small dialogs of the shell: the list of the main frame's bars. It keeps its values as plain
// members and builds its window when it is run, on the main thread. The small dialogs the
// document and the lower subsystems open (the protocol-name prompt among them) are the widgets
// library's (zave/widgets/small_dialogs.h).

#include "zave/wintypes.h"

#include <string>
#include <vector>

class QDialog;
class QToolBar;
class QWidget;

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
