/*
 * Lets the user show or hide toolbars through a checkable list, and switches between two fixed
 * toolbar layouts. The list has one row per entry of m_Bars, and on accept each row's check is
 * applied to the bar at the same index. ShowLayout, accept, reject and DoModal all clear m_Bars,
 * so it must be filled again before each use.
 */
#include "zave/shell/small_dialogs.h"

#include "zave/docview/wnd.h"
#include "zave/shell/control_rules.h"
#include "zave/shell/resource_ids.h"
#include "zave/widgets/small_dialogs.h"
#include "zave/widgets/ui_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using zave::docview::SetControlId;
using zave::widgets::DlgText;
using zave::widgets::OkCancel;
using zave::widgets::RunModal;
namespace ids = zave::shell::ids;

// ---- Bar list --------------------------------------------------------------------------------

void CToolBarsDialog::ShowLayout(bool tendencies)
{
    // Bars at indices 1, 5, 6, 7 and 9 are visible in the standard layout and hidden in the
    // tendencies layout, and bar 11 is the reverse. Indices past the end and null entries are
    // skipped.
    for (std::size_t i : {1u, 5u, 6u, 7u, 9u}) {
        if (i < m_Bars.size() && m_Bars[i])
            m_Bars[i]->setVisible(!tendencies);
    }
    if (m_Bars.size() > 11 && m_Bars[11])
        m_Bars[11]->setVisible(tendencies);
    m_Bars.clear();
}

void CToolBarsDialog::ShowTendenciesBars() { ShowLayout(true); }
void CToolBarsDialog::ShowStandardBars() { ShowLayout(false); }

QDialog* CToolBarsDialog::CreateDialogWindow()
{
    const UINT t = ids::IDD_TOOLBARS;
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(t, "caption", "Toolbars"));
    auto* layout = new QVBoxLayout(dialog);
    auto* list = new QListWidget(dialog);
    SetControlId(list, ids::IDC_BAR_LIST);
    for (QToolBar* bar : m_Bars) {
        // A null entry still gets an unchecked row, so row numbers stay aligned with m_Bars
        // indices.
        auto* item = new QListWidgetItem(bar ? bar->windowTitle() : QString(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar && bar->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    list->setMinimumSize(220, 260);
    layout->addWidget(list);
    layout->addWidget(OkCancel(dialog, t));
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, list] {
        std::vector<bool> checked;
        for (int i = 0; i < list->count(); ++i)
            checked.push_back(list->item(i)->checkState() == Qt::Checked);
        ApplyChecks(checked);
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { m_Bars.clear(); });
    return dialog;
}

void CToolBarsDialog::ApplyChecks(const std::vector<bool>& checked)
{
    for (std::size_t i = 0; i < checked.size() && i < m_Bars.size(); ++i) {
        QToolBar* bar = m_Bars[i];
        if (!bar)
            continue;
        bar->setVisible(checked[i]);
        // A floating bar that is shown again but whose top edge fails IsFloatingBarReachable is
        // moved to 200, 200.
        if (checked[i] && bar->isFloating() && !zave::shell::IsFloatingBarReachable(bar->mapToGlobal(QPoint(0, 0)).y()))
            bar->move(200, 200);
    }
    m_Bars.clear();
}

int CToolBarsDialog::DoModal()
{
    const int result = RunModal(CreateDialogWindow());
    // Cleared again here, since the accept or reject handler may not have run on every path.
    m_Bars.clear();
    return result;
}
