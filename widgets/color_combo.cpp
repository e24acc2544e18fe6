/*
 * Shows colours as swatches in a combo box. Each item has an empty text and keeps its COLORREF as
 * an unsigned integer under Qt::UserRole; AddColor writes it, and GetColor and the delegate read
 * it. The delegate paints the open list, where every item is 20 pixels high, and paintEvent paints
 * the closed box, so neither shows any text.
 */
#include "zave/widgets/color_combo.h"

#include "zave/widgets/ui_text.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// This is the role addItem uses for its data argument, so the delegate reads back what AddColor
// stored.
constexpr int kColorRole = Qt::UserRole;

// Draws an item as its swatch, with a focus rectangle around the item that has the focus.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect item = option.rect;
        // The whole item is filled with the base colour, leaving a 5-pixel border around the
        // swatch; with the 20-pixel item height, the swatch is 10 pixels high.
        painter->fillRect(item, option.palette.base());
        const QRect swatch = item.adjusted(CColorComboBox::kSwatchInset, CColorComboBox::kSwatchInset,
                                           -CColorComboBox::kSwatchInset, -CColorComboBox::kSwatchInset);
        painter->fillRect(swatch, zave::widgets::ToQColor(COLORREF(index.data(kColorRole).toUInt())));
        if (option.state & (QStyle::State_HasFocus | QStyle::State_Selected)) {
            painter->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
            // Shrunk by one on the right and bottom so the outline stays inside the item's
            // rectangle.
            painter->drawRect(item.adjusted(0, 0, -1, -1));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width comes from the base delegate; the height is fixed at kItemHeight.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CColorComboBox::kItemHeight);
    }
};

}  // namespace

CColorComboBox::CColorComboBox(QWidget* parent) : QComboBox(parent)
{
    // The delegate is parented to the box, which deletes it along with itself.
    setItemDelegate(new SwatchDelegate(this));
    setMinimumWidth(80);
}

int CColorComboBox::AddColor(COLORREF color)
{
    addItem(QString(), QVariant::fromValue(uint(color)));
    // Items are only appended, so the new one is the last.
    return count() - 1;
}

void CColorComboBox::AddDefaultColors()
{
    for (COLORREF color : {RGB(255, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255), RGB(255, 0, 0), RGB(0, 255, 255),
                           RGB(0, 255, 0), RGB(0, 0, 255)})
        AddColor(color);
}

// An index with no item gives an empty variant and so 0, which is black.
COLORREF CColorComboBox::GetColor(int index) const { return COLORREF(itemData(index).toUInt()); }

int CColorComboBox::CompareColors(COLORREF first, COLORREF second)
{
    if (first == second)
        return 0;
    // Brightness is the plain sum of the three parts: yellow gives 255+255+0 = 510 against 765 for
    // white, so yellow sorts first.
    const int a = GetRValue(first) + GetGValue(first) + GetBValue(first);
    const int b = GetRValue(second) + GetGValue(second) + GetBValue(second);
    if (a != b)
        return a < b ? -1 : 1;
    const bool secondSmaller = GetBValue(second) < GetBValue(first) || GetGValue(second) < GetGValue(first) ||
                               GetRValue(second) < GetRValue(first);
    return secondSmaller ? -1 : 1;
}

// The closed box shows the current item's swatch in place of a text.
void CColorComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style draws only the frame and arrow.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The swatch fills the edit field less 2 pixels at each side and 3 at top and bottom.
    const QRect swatch = field.adjusted(2, 3, -2, -3);
    painter.fillRect(swatch, zave::widgets::ToQColor(GetColor(currentIndex())));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
