#pragma once
// CColorComboBox: a drop-down list whose items are colour swatches. Each item has no text and
// carries its colour (a COLORREF) as its data; the channel properties dialogs use it for the
// channel colour, where an item's position is the channel colour index.

#include "zave/wintypes.h"

#include <QComboBox>

class CColorComboBox : public QComboBox {
public:
    static constexpr int kItemHeight = 20;
    // Each swatch is the item's rectangle less this on every side.
    static constexpr int kSwatchInset = 5;

    explicit CColorComboBox(QWidget* parent = nullptr);

    // Adds an item of that colour; returns its position.
    int AddColor(COLORREF color);
    // White, yellow, magenta, red, cyan, green, blue: the first seven colours of the channel
    // colour table, in its order.
    void AddDefaultColors();
    COLORREF GetColor(int index) const;

    // The order of two items when the list is sorted: equal colours are equal; otherwise the
    // darker (smaller red + green + blue) comes first; of two equally bright ones the first comes
    // first when the second has a smaller blue, green or red part. Negative, 0 or positive.
    static int CompareColors(COLORREF first, COLORREF second);

protected:
    void paintEvent(QPaintEvent* event) override;
};
