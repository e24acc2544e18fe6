/*
 * Floating tool windows beside the main frame: a base that hides instead of closing, a colour
 * palette, a list of captures, and a frame template that wraps a channel-properties dialog.
 * Palette cells report left and right clicks to their palette. The palette stores the chosen fill
 * or line index, repaints its preview swatch and forwards the colour to the frame's active view.
 * The captures window relays its buttons' commands to its parent and reports edits of a
 * description cell through onDescriptionEdited. The channel-properties frames ask a button memory,
 * on each channel-button press, which buttons to highlight and whether to show or hide. A
 * double-click on the title bar of the palette, captures or channels window toggles it between
 * zero height and its full size.
 */
#include "zave/shell/side_windows.h"

#include "zave/views/channel_properties.h"
#include "zave/document/palette_colors.h"
#include "zave/docview/frame.h"
#include "zave/shell/frame_bars.h"

#include "zave/core/helpers.h"
#include "zave/widgets/ui_text.h"

#include "zave/docview/app.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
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

// Qt::Tool makes this a tool window tied to its owner. It starts hidden, and the owner's code
// decides when it is shown.
CSideWindow::CSideWindow(QWidget* owner, const QString& title) : QWidget(owner, Qt::Tool), CWnd(this)
{
    setWindowTitle(title);
    hide();
}

void CSideWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the widget and its contents alive. The window is only hidden, so a
    // later show() brings it back as it was.
    event->ignore();
    hide();
}

// ---- colour palette ------------------------------------------------------------------------

CColorWnd::CColorWnd(int id, CColorsFrameWnd* palette) : QWidget(palette), id_(id), palette_(palette)
{
    // Cells are placed 18 pixels apart. For id 5 the move below gives x = (5 % 4) * 18 = 18 and y
    // = (5 / 4) * 18 + 30 = 48, which is the second column of the second row.
    setFixedSize(kSize, kSize);
    // Cell i: four columns, four rows under a 30-pixel strip.
    move((id % 4) * 18, (id / 4) * 18 + 30);
}

void CColorWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    // id_ indexes kPaletteColors directly. The palette creates ids only from 0 to its size - 1, so
    // the index stays in range.
    painter.setBrush(zave::widgets::ToQColor(kPaletteColors[std::size_t(id_)]));
    // An outlined rectangle covers one pixel more than its width and height, so kSize - 1 keeps
    // the black border inside the cell.
    painter.drawRect(0, 0, kSize - 1, kSize - 1);
}

void CColorWnd::mousePressEvent(QMouseEvent* event)
{
    // A left click picks the fill colour and a right click picks the line colour. Other buttons
    // pick nothing.
    if (event->button() == Qt::LeftButton)
        palette_->ChooseFill(id_);
    else if (event->button() == Qt::RightButton)
        palette_->ChooseLine(id_);
    // The event still goes to the base handler, so Qt's default press handling runs after the
    // choice.
    QWidget::mousePressEvent(event);
}

// One cell is made for each palette colour. Each cell's control id equals its index, so lookups by
// control id and by GetCell agree.
CColorsFrameWnd::CColorsFrameWnd(QWidget* owner) : CSideWindow(owner, ResString(kCaption))
{
    // The Button role fills the background behind the swatch strip and the cells.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    for (int i = 0; i < int(kPaletteColors.size()); ++i) {
        auto* cell = new CColorWnd(i, this);
        SetControlId(cell, i);
        cells_.push_back(cell);
    }
    // Clearing the minimum size lets ToggleRolledUp shrink the window to zero height.
    setMinimumSize(0, 0);
    setGeometry(100, 100, kWidth, kHeight - 26);
}

CColorWnd* CColorsFrameWnd::GetCell(int id) const
{
    // Ids outside 0..size-1, such as -1, give nullptr rather than an out-of-range read.
    return id >= 0 && id < int(cells_.size()) ? cells_[std::size_t(id)] : nullptr;
}

void CColorsFrameWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The preview swatch shows the current line colour as a 2-pixel mitred border around the
    // current fill colour. It sits in the strip above the cells.
    QPen pen(zave::widgets::ToQColor(GetSelectedLineColor()), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(zave::widgets::ToQColor(GetSelectedFillColor()));
    // A QRect built from two corner points includes both corners, so this rectangle is 70 x 20
    // pixels.
    painter.drawRect(QRect(QPoint(2, 4), QPoint(71, 23)));
}

void CColorsFrameWnd::SendToActiveView(WPARAM which, COLORREF colour)
{
    // Nothing is sent when the parent is not a CFrameWnd or when no view is active. The which
    // argument is 0 for fill and 1 for line, and the colour travels in the LPARAM.
    auto* frame = dynamic_cast<CFrameWnd*>(parentWidget());
    if (CView* view = frame ? frame->GetActiveView() : nullptr)
        view->SendUserMessage(WM_ITEM_COLOR, which, LPARAM(colour));
}

void CColorsFrameWnd::ChooseFill(int id)
{
    // The index is stored first, so GetSelectedFillColor below already returns the new colour.
    SelectPaletteFillIndex(id);
    // The swatch spans x 2..71 and y 4..23. Its 2-pixel pen reaches one pixel further out, so the
    // dirty rectangle covers x 1..72 and y 3..24.
    update(QRect(1, 3, 72, 22));
    SendToActiveView(0, GetSelectedFillColor());
}

void CColorsFrameWnd::ChooseLine(int id)
{
    SelectPaletteLineIndex(id);
    update(QRect(1, 3, 72, 22));
    SendToActiveView(1, GetSelectedLineColor());
}

bool CColorsFrameWnd::event(QEvent* event)
{
    // A double-click on the title bar is consumed here, so the base class never sees it.
    if (event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
        ToggleRolledUp();
        return true;
    }
    return CSideWindow::event(event);
}

void CColorsFrameWnd::ToggleRolledUp()
{
    // When rolled up, the cells are hidden and the height becomes zero. When restored, the
    // original kHeight - 26 comes back and the width stays kWidth.
    rolledUp_ = !rolledUp_;
    for (CColorWnd* cell : cells_)
        cell->setVisible(!rolledUp_);
    resize(kWidth, rolledUp_ ? 0 : kHeight - 26);
}

// Builds a button bar of three commands above a two-column table of description and time.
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
        // Each button's id is its control id and is also the command passed to OnCommand when it
        // is clicked.
        auto* button = new QPushButton(zave::widgets::DlgText(109, int(c.id), c.text), bar_);
        SetControlId(button, int(c.id));
        // NoFocus keeps a click from taking keyboard focus away from the table and its selected
        // row.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(zave::widgets::ResTip(c.id));
        connect(button, &QPushButton::clicked, this, [this, id = c.id] { OnCommand(id); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    // This is only a first size. resizeEvent lays the bar out again at the window's width.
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
    // Cells can be edited only by double-click or by the edit key, not by typing on a selected
    // row.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // filling_ silences this handler while AddCapture fills in its own items. Only edits of
        // the description column are reported, and only when a callback is set.
        if (!filling_ && item->column() == 0 && onDescriptionEdited)
            onDescriptionEdited(item->row(), item->text().toStdString());
    });
    // At the initial 260 x 130, resizeEvent places the table at y 32 with height 130 - 32 - 20 =
    // 78.
    setGeometry(100, 100, 260, 130);
}

void CCapturesFrameWnd::resizeEvent(QResizeEvent* event)
{
    CSideWindow::resizeEvent(event);
    bar_->setGeometry(0, 0, width(), kListTop);
    // std::max keeps the height from going negative. For example, when rolled up to height 0, 0 -
    // 32 - 20 would be -52, and this clamps it to 0.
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
    // In both states the width becomes 80. The height switches between 0 and the initial 130.
    resize(80, rolledUp_ ? 0 : 130);
}

BOOL CCapturesFrameWnd::OnCommand(UINT id)
{
    // The frame handles the list's commands.
    if (auto* frame = dynamic_cast<CWnd*>(parentWidget()))
        return frame->OnCommand(id);
    // The command goes unhandled when the parent is not a CWnd.
    return FALSE;
}

void CCapturesFrameWnd::AddCapture(const std::string& description, DWORD position)
{
    // Inserting and filling the row fires itemChanged. filling_ keeps those programmatic changes
    // from being reported as user edits.
    filling_ = true;
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(description)));
    auto* time = new QTableWidgetItem(QString::fromStdString(FormatElapsedTime(position)));
    // The time column is shown read-only. Only the description can be edited.
    time->setFlags(time->flags() & ~Qt::ItemIsEditable);
    table_->setItem(row, 1, time);
    filling_ = false;
}

int CCapturesFrameWnd::GetSelectedIndex() const
{
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    // Selection is by single whole row, so any selected cell gives the row. The result is -1 when
    // nothing is selected.
    return selected.isEmpty() ? -1 : selected.front()->row();
}

void CCapturesFrameWnd::DeleteSelected()
{
    // Does nothing when no row is selected.
    if (const int row = GetSelectedIndex(); row >= 0)
        table_->removeRow(row);
}

// Setting the row count to zero deletes every row and its items.
void CCapturesFrameWnd::RemoveAll() { table_->setRowCount(0); }

int CCapturesFrameWnd::GetCount() const { return table_->rowCount(); }

// ---- New Tag dialog ----------------------------------------------------------------------

int CNewCaptureDialog::DoModal()
{
    // The dialog is built on the stack for each call and pre-filled with m_Description.
    // m_Description changes only when the user accepts.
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
    // Closing the window or pressing Escape also counts as not accepted, which gives IDCANCEL.
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    m_Description = edit->text().toStdString();
    return IDOK;
}

// ---- live channel properties ---------------------------------------------------------------

template <class Dialog>
CChannelPropertiesFrame<Dialog>::CChannelPropertiesFrame(QWidget* owner, const QString& title)
    : CSideWindow(owner, title), dialog_(new Dialog(this))
{
}

template <class Dialog>
void CChannelPropertiesFrame<Dialog>::SetDocument(CMervaneDoc* document)
{
    // After a new document is set, the dialog shows channel 0.
    dialog_->SetDocument(document);
    dialog_->FillForChannel(0);
}

template <class Dialog>
void CChannelPropertiesFrame<Dialog>::SelectChannel(int channel)
{
    dialog_->FillForChannel(channel);
}

template <class Dialog>
void CChannelPropertiesFrame<Dialog>::Highlight(int button, bool on)
{
    if (CChannelButton* widget = bar_ ? bar_->GetChannelButton(button) : nullptr)
        widget->SetHighlight(on ? 1 : 0);
}

template <class Dialog>
void CChannelPropertiesFrame<Dialog>::ShowChannelProperties(CChannelsBar* bar, int button)
{
    // bar_ is stored so that later Highlight calls, including those from CloseAndForget, reach the
    // same bar.
    bar_ = bar;
    const ChannelButtonMemory::Step step = memory_.Press(button, isVisible());
    // The previous button is unhighlighted first. When the step says hide, the frame hides and
    // returns before any new highlight or show.
    if (step.unhighlight)
        Highlight(*step.unhighlight, false);
    if (step.hide) {
        hide();
        return;
    }
    if (step.highlight)
        Highlight(*step.highlight, true);
    if (step.show) {
        show();
        // After showing, focus moves into the dialog so keyboard input goes to its controls.
        dialog_->setFocus();
    }
}

template <class Dialog>
std::optional<int> CChannelPropertiesFrame<Dialog>::CloseAndForget(QCloseEvent* event)
{
    // A pending label edit is committed before the window hides, so it is not lost.
    dialog_->CommitLabel();
    CSideWindow::closeEvent(event);
    // Forget returns the button that opened the window, if any. That button loses its highlight
    // and is returned so the caller can act on it.
    const std::optional<int> button = memory_.Forget();
    if (button)
        Highlight(*button, false);
    return button;
}

template <class Dialog>
void CChannelPropertiesFrame<Dialog>::closeEvent(QCloseEvent* event)
{
    CloseAndForget(event);
}

// The template's members are defined in this file, so each dialog type used elsewhere is
// instantiated here.
template class CChannelPropertiesFrame<CChannelPropertiesDialog>;
template class CChannelPropertiesFrame<CStaticChannelsProperties>;

// The dialog is embedded as the window's only content. The fixed-size layout makes the window
// follow the dialog's size hint.
CChannelsFrameWnd::CChannelsFrameWnd(QWidget* owner) : CChannelPropertiesFrame(owner, ResString(kCaption))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Qt::Widget turns the dialog from a top-level window into a child that the layout can hold.
    dialog_->setWindowFlags(Qt::Widget);
    layout->addWidget(dialog_);
    move(100, 100);
    adjustSize();
    // The focus proxy hands any focus given to the window on to the dialog.
    setFocusProxy(dialog_);
}

void CChannelsFrameWnd::closeEvent(QCloseEvent* event)
{
    // Closed after a button opened it, the frame forgets the button and closes the panel.
    if (CloseAndForget(event))
        dialog_->SetTriggerPanel(0);
}

bool CChannelsFrameWnd::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::NonClientAreaMouseButtonDblClick: ToggleRolledUp(); return true;
    // Activation moves focus into the dialog. The event is still passed to the base class
    // afterwards.
    case QEvent::WindowActivate: dialog_->setFocus(); break;
    default: break;
    }
    return CSideWindow::event(event);
}

void CChannelsFrameWnd::ToggleRolledUp()
{
    rolledUp_ = !rolledUp_;
    dialog_->setVisible(!rolledUp_);
    // SetFixedSize would hold the window at the dialog's size, so the constraint is dropped before
    // shrinking to zero and restored before adjustSize.
    layout()->setSizeConstraint(rolledUp_ ? QLayout::SetNoConstraint : QLayout::SetFixedSize);
    if (rolledUp_)
        resize(width(), 0);
    else
        adjustSize();
}

