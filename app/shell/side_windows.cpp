#include "zave/shell/side_windows.h"

#include "zave/core/helpers.h"
#include "zave/widgets/ui_text.h"

#include "zave/docview/app.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using zave::docview::SetControlId;
using zave::widgets::ResString;

namespace {
// The list lies below the button bar and leaves a strip free at the bottom.
constexpr int kListTop = 32;
constexpr int kListBottomGap = 20;
}  // namespace

CSideWindow::CSideWindow(QWidget* owner, const QString& title) : QWidget(owner, Qt::Tool), CWnd(this)
{
    setWindowTitle(title);
    hide();
}

void CSideWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

CColorsFrameWnd::CColorsFrameWnd(QWidget* owner) : CSideWindow(owner, ResString(2084))
{
    // The annotation palette: black first, white last.
    static const COLORREF kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    for (int i = 0; i < 16; ++i) {
        auto* swatch = new QPushButton(this);
        swatch->setFixedSize(22, 22);
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #555;")
                                  .arg(zave::widgets::ToQColor(kPalette[i]).name()));
        grid->addWidget(swatch, i / 8, i % 8);
    }
}

CCapturesFrameWnd::CCapturesFrameWnd(QWidget* owner) : CSideWindow(owner, ResString(2061))
{
    bar_ = new QWidget(this);
    SetControlId(bar_, kBarId);
    auto* buttons = new QHBoxLayout(bar_);
    buttons->setContentsMargins(2, 2, 2, 2);
    const struct {
        UINT id;
        const char* text;
    } commands[] = {{kAddCommand, "&Add"}, {kRemoveCommand, "&Remove"}, {kGoToCommand, "&Go To"}};
    for (const auto& c : commands) {
        auto* button = new QPushButton(zave::widgets::DlgText(109, int(c.id), c.text), bar_);
        SetControlId(button, int(c.id));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(zave::widgets::ResTip(c.id));
        connect(button, &QPushButton::clicked, this, [this, id = c.id] { OnCommand(id); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    bar_->setGeometry(0, 0, 260, kListTop);

    table_ = new QTableWidget(0, 2, this);
    SetControlId(table_, kListId);
    table_->setHorizontalHeaderLabels({ResString(2062), ResString(2063)});
    table_->setColumnWidth(0, 160);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setGeometry(100, 100, 260, 130);
}

void CCapturesFrameWnd::resizeEvent(QResizeEvent* event)
{
    CSideWindow::resizeEvent(event);
    bar_->setGeometry(0, 0, width(), kListTop);
    table_->setGeometry(0, kListTop, width(), std::max(0, height() - kListTop - kListBottomGap));
}

bool CCapturesFrameWnd::event(QEvent* event)
{
    if (event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
        ToggleRolledUp();
        return true;
    }
    return CSideWindow::event(event);
}

void CCapturesFrameWnd::ToggleRolledUp()
{
    rolledUp_ = !rolledUp_;
    bar_->setVisible(!rolledUp_);
    table_->setVisible(!rolledUp_);
    resize(80, rolledUp_ ? 0 : 130);
}

BOOL CCapturesFrameWnd::OnCommand(UINT id)
{
    // The frame handles the list's commands.
    if (auto* frame = dynamic_cast<CWnd*>(parentWidget()))
        return frame->OnCommand(id);
    return FALSE;
}

void CCapturesFrameWnd::AddCapture(const std::string& description, DWORD position)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(description)));
    auto* time = new QTableWidgetItem(QString::fromStdString(FormatElapsedTime(position)));
    time->setFlags(time->flags() & ~Qt::ItemIsEditable);
    table_->setItem(row, 1, time);
}

int CCapturesFrameWnd::GetSelectedIndex() const
{
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

void CCapturesFrameWnd::DeleteSelected()
{
    if (const int row = GetSelectedIndex(); row >= 0)
        table_->removeRow(row);
}

void CCapturesFrameWnd::RemoveAll() { table_->setRowCount(0); }

int CCapturesFrameWnd::GetCount() const { return table_->rowCount(); }

// ---- New Tag dialog ----------------------------------------------------------------------

int CNewCaptureDialog::DoModal()
{
    QDialog dialog(parent_);
    dialog.setWindowTitle(zave::widgets::DlgText(kTemplate, "caption", "New Tag"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(zave::widgets::DlgText(kTemplate, "label_description", "Description"), &dialog));
    auto* edit = new QLineEdit(QString::fromStdString(m_Description), &dialog);
    SetControlId(edit, kDescriptionEdit);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    SetControlId(buttons->addButton(zave::widgets::DlgText(kTemplate, IDOK, "OK"), QDialogButtonBox::AcceptRole), IDOK);
    SetControlId(buttons->addButton(zave::widgets::DlgText(kTemplate, IDCANCEL, "Cancel"), QDialogButtonBox::RejectRole),
                 IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (onShown_)
        QTimer::singleShot(0, &dialog, [this, &dialog] { onShown_(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    m_Description = edit->text().toStdString();
    return IDOK;
}

CChannelsFrameWnd::CChannelsFrameWnd(QWidget* owner) : CSideWindow(owner, ResString(2068)) { resize(300, 220); }

