// The in-place editors of the grid.

#include "zave/grid/in_place_editors.h"

#include "zave/docview/wnd.h"
#include "zave/grid/grid_ctrl.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>
#include <cstdio>

namespace {

// The Windows key of a Qt key, 0 for the keys the editors do not watch.
UINT VirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
    }
}

bool IsPageOrArrow(UINT vk)
{
    // The keys that can move out of the cell while an edit is open.
    return vk == VK_PRIOR || vk == VK_NEXT || vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN;
}

// These keys are swallowed on press and end the edit on their release.
bool EndsOnRelease(UINT vk) { return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE; }

// The width and height are right minus left and bottom minus top.
QRect CellRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

// ---- Ending an edit

void InPlaceEditor::EndWithKey(UINT key)
{
    // Recorded first, so EndEdit reports it in lParam and FillResult can tell an Escape.
    m_nLastChar = key;
    // Moving the focus to the grid makes the editor lose focus, which already calls EndEdit; the
    // call below then returns at once through m_bEnded.
    if (m_pGrid)
        m_pGrid->setFocus(Qt::OtherFocusReason);
    // With no active window the focus does not move; the edit ends all the same.
    EndEdit();
}

void InPlaceEditor::FillResult(LV_DISPINFO& info, std::string& buffer) const
{
    buffer = ResultText();
    // A null text pointer marks a cancelled edit. The buffer belongs to EndEdit and lives until
    // the notification returns.
    info.item.pszText = m_nLastChar == VK_ESCAPE ? nullptr : buffer.data();
    info.item.cchTextMax = int(buffer.size());
}

void InPlaceEditor::EndEdit()
{
    // Focus loss, a key release and EndWithKey can each end the edit. The flag lets only the first
    // one notify.
    if (m_bEnded)
        return;
    m_bEnded = true;
    QWidget* widget = Widget();
    // With the grid already gone, nothing is reported, but the widget is still hidden and removed.
    if (m_pGrid) {
        LV_DISPINFO info;
        info.hdr.hwndFrom = static_cast<QWidget*>(m_pGrid.data());
        info.hdr.idFrom = UINT_PTR(ControlId());
        info.hdr.code = LVN_ENDLABELEDIT;
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = m_nRow;
        info.item.iSubItem = m_nCol;
        info.item.lParam = LPARAM(m_nLastChar);
        std::string buffer;
        FillResult(info, buffer);
        // The parent reflects this back to the grid, which stores the result.
        m_pGrid->SendNotifyToParent(info);
    }
    widget->hide();
    // deleteLater rather than delete: EndEdit runs inside this widget's own event handlers.
    widget->deleteLater();
}

// ---- Text

CInPlaceEdit::CInPlaceEdit(CGridCtrl* grid, const RECT& rect, UINT style, int row, int col,
                           const std::string& initText, UINT firstChar)
    : QLineEdit(grid->viewport()), InPlaceEditor(grid, row, col, initText)
{
    // The control id travels as idFrom in the end-of-edit notification.
    zave::docview::SetControlId(this, IDC_INPLACE_EDIT);
    setFrame(false);
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; padding: 0px; margin: 0px; background: white; }"));
    setGeometry(CellRect(rect));
    // ES_RIGHT wins when both ES_RIGHT and ES_CENTER are set.
    setAlignment((style & ES_RIGHT) ? Qt::AlignRight | Qt::AlignVCenter
                 : (style & ES_CENTER) ? Qt::AlignHCenter | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    setFont(grid->GetQFont());
    setText(QString::fromStdString(initText));
    show();
    setFocus(Qt::OtherFocusReason);

    // How the edit began decides the start state. A click or Return keeps the text with the caret
    // at the end. Backspace also deletes the last character. A navigation key selects everything.
    switch (firstChar) {
    case VK_LBUTTON:
    case VK_RETURN:
        setCursorPosition(int(text().size()));
        break;
    case VK_BACK:
        setCursorPosition(int(text().size()));
        backspace();
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        selectAll();
        break;
    default:
        selectAll();
        // A typed character replaces the text. Control characters (Tab above all) put nothing
        // in: a tab in a cell would wipe its text.
        if (firstChar >= 0x20 && firstChar != 0x7F)
            insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(&firstChar), 1));
        break;
    }
    // After a click the arrows move the caret, and only Ctrl with an arrow leaves the cell. Any
    // other start lets a plain arrow end the edit.
    m_bExitOnArrows = firstChar != VK_LBUTTON;
    FitText();
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    const UINT vk = VirtualKey(event->key());
    // Accepted so the key does not travel on to the grid.
    event->accept();
    if (IsPageOrArrow(vk) && (m_bExitOnArrows || (event->modifiers() & Qt::ControlModifier))) {
        EndWithKey(vk);
        return;
    }
    // Tab, Return and Escape end the edit when they are released.
    if (EndsOnRelease(vk))
        return;
    QLineEdit::keyPressEvent(event);
    // Accepted again, since the base handler may mark the event ignored.
    event->accept();
    FitText();
}

void CInPlaceEdit::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    const UINT vk = VirtualKey(event->key());
    // Auto-repeat releases are skipped, and IsEnded keeps a late release from ending the edit
    // twice.
    if (EndsOnRelease(vk) && !event->isAutoRepeat() && !IsEnded()) {
        if (vk == VK_ESCAPE)
            setText(QString::fromStdString(m_sInitText));
        EndWithKey(vk);
    }
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu or another popup takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason)
        EndEdit();
}

std::string CInPlaceEdit::ResultText() const { return text().toStdString(); }

// The edit grows to the right with its text, up to the grid's right edge.
void CInPlaceEdit::FitText()
{
    if (!m_pGrid)
        return;
    // The edit keeps 5 pixels spare and never shrinks. With x 100, width 80 and a 120-pixel text,
    // it grows to 125 when the viewport is 300 wide. In a 180-wide viewport it stays at 80.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    if (width() >= textWidth + 5)
        return;
    const int right = std::min(x() + textWidth + 5, m_pGrid->viewport()->width());
    resize(std::max(width(), right - x()), height());
}

// ---- Option list

CInPlaceList::CInPlaceList(CGridCtrl* grid, int row, int col, const std::string& initText)
    : QComboBox(grid->viewport()), InPlaceEditor(grid, row, col, initText)
{
    zave::docview::SetControlId(this, IDC_INPLACE_LIST);
    setEditable(false);
    setFont(grid->GetQFont());
    // A list below the field showing four lines, whatever the style's own popup would do.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // Limits the open list to m_nNumLines entries; a scroll bar appears when there are more
    // options.
    setMaxVisibleItems(m_nNumLines);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumSize(1, 1);
}

CInPlaceList::CInPlaceList(CGridCtrl* grid, const RECT& cellRect, int row, int col,
                           const std::vector<std::string>& options, const std::string& initText, UINT)
    : CInPlaceList(grid, row, col, initText)
{
    RECT rect = cellRect;
    // Kept so that widening the list never changes its height.
    const int cellHeight = rect.bottom - rect.top;
    for (const std::string& option : options)
        addItem(QString::fromStdString(option));

    // As wide as the widest option with a scroll bar beside it.
    int widest = 0;
    for (const std::string& option : options)
        widest = std::max(widest, grid->GetTextWidth(option));
    // For example, with the widest option at 60, a scroll-bar extent of 16 and a space 4 wide,
    // this is 60 + 16 + 8 = 84.
    m_nDropDownWidth = widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * grid->GetTextWidth(" ");
    if (rect.right - rect.left < m_nDropDownWidth)
        rect.right = rect.left + m_nDropDownWidth + 4;
    setGeometry(rect.left, rect.top, rect.right - rect.left, cellHeight);
    view()->setMinimumWidth(m_nDropDownWidth);

    // The first option that begins with the cell's text, ignoring case; none when no option does.
    const QString text = QString::fromStdString(initText);
    int chosen = -1;
    for (int i = 0; i < count(); ++i) {
        // An empty initial text matches every option, so the first one is chosen. With "ab", the
        // options "Apple" and "Abc" give index 1.
        if (itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            chosen = i;
            break;
        }
    }
    // -1 leaves the field blank, and ResultText then returns the initial text.
    setCurrentIndex(chosen);
    show();
    setFocus(Qt::OtherFocusReason);
}

void CInPlaceList::keyPressEvent(QKeyEvent* event)
{
    const UINT vk = VirtualKey(event->key());
    event->accept();
    // Plain arrows and page keys change the chosen option, so only Ctrl with one of them leaves
    // the cell.
    if (IsPageOrArrow(vk) && (event->modifiers() & Qt::ControlModifier)) {
        EndWithKey(vk);
        return;
    }
    if (EndsOnRelease(vk))
        return;
    QComboBox::keyPressEvent(event);
    event->accept();
}

void CInPlaceList::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    const UINT vk = VirtualKey(event->key());
    if (EndsOnRelease(vk) && !event->isAutoRepeat() && !IsEnded())
        EndWithKey(vk);
}

void CInPlaceList::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // The drop-down part takes the focus while it is open.
    if (event->reason() != Qt::PopupFocusReason && !view()->isVisible())
        EndEdit();
}

// With no option chosen the cell keeps its text.
std::string CInPlaceList::ResultText() const
{
    if (currentIndex() < 0)
        return m_sInitText;
    // Surrounding spaces of the option are dropped.
    return itemText(currentIndex()).trimmed().toStdString();
}

// ---- Colour list

namespace {

// Each entry a 20-pixel line with a swatch inset by 5 pixels.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The width comes from the view's option rectangle; only the height is fixed.
        return QSize(option.rect.width(), 20);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The colour is stored in the item's UserRole data, as the colour list adds it.
        const COLORREF colour = index.data(Qt::UserRole).toUInt();
        painter->fillRect(option.rect, option.palette.base());
        painter->fillRect(option.rect.adjusted(5, 5, -5, -5),
                          QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        // A dotted black frame marks the selected or focused entry.
        if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
            QPen pen(Qt::black);
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

}  // namespace

const std::vector<COLORREF>& CInPlaceColorList::Colours()
{
    // Seven fixed entries, built once on the first call and shared by every colour list.
    static const std::vector<COLORREF> colours = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x0000FF, 0xFFFF00, 0x00FF00, 0xFF0000};
    return colours;
}

CInPlaceColorList::CInPlaceColorList(CGridCtrl* grid, const RECT& cellRect, int row, int col,
                                     const std::vector<std::string>&, const std::string& initText, UINT)
    : CInPlaceList(grid, row, col, initText)
{
    // Parented to the combo box, so it is deleted with it.
    setItemDelegate(new SwatchDelegate(this));
    for (COLORREF colour : Colours())
        addItem(QString(), QVariant(uint(colour)));
    // The first colour is chosen whatever the cell's text.
    setCurrentIndex(0);
    RECT rect = cellRect;
    const int width = rect.right - rect.left;
    // A negative cell width gives a list 4 pixels wide.
    setGeometry(rect.left, rect.top, width < 0 ? 4 : width, rect.bottom - rect.top);
    show();
    setFocus(Qt::OtherFocusReason);
}

COLORREF CInPlaceColorList::GetChosenColour() const
{
    // 0 when no entry is chosen.
    return currentIndex() < 0 ? 0 : COLORREF(itemData(currentIndex()).toUInt());
}

void CInPlaceColorList::FillResult(LV_DISPINFO& info, std::string& buffer) const
{
    // The colour itself rides in the text pointer; the length is that of its decimal text.
    const COLORREF colour = m_nLastChar == VK_ESCAPE ? 0 : GetChosenColour();
    char digits[16];
    // The length is that of the decimal text, so colour 255 gives "255" and cchTextMax 3.
    std::snprintf(digits, sizeof digits, "%d", int(colour));
    buffer = digits;
    info.item.pszText = ColourAsText(colour);
    info.item.cchTextMax = int(buffer.size());
}

void CInPlaceColorList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn without text or icon, so the chosen colour can fill the field.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const COLORREF colour = GetChosenColour();
    const QRect swatch = field.adjusted(2, 2, -2, -2);
    painter.fillRect(swatch, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    painter.setPen(Qt::black);
    // Shrunk by one pixel on the right and bottom, since a 1-pixel pen draws one pixel past the
    // rectangle there.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
