#pragma once
// The printing coordinates and the geometry every composed page shares. A page is drawn in
// 0.01 mm per logical unit with y pointing up: the drawing rectangle has its top at 0 and its
// bottom negative, so every y below the top edge of the paper is negative. Each routine that
// draws into a box moves the window origin to the box's top-left corner and puts it back.

#include "zave/docview/print_info.h"
#include "zave/draw/dc.h"
#include "zave/print/format_layout.h"

#include <optional>
#include <vector>

namespace zave::print {

// Maps the device context to the printing coordinates and sets the page's drawing rectangle
// from the device's printable area, as the print loop does before each page.
void PreparePrintingDC(CDC& dc, CPrintInfo& info);

// 10 mm binding margin: a page narrower than tall moves its left edge right, any other page
// moves its top edge down. The top is kept as a distance below the paper's top edge (the boxes
// below take y = -top - ...).
void ShiftForBinding(RECT& page);

// The boxes of a page, from its rectangle after the binding shift.
struct PageFrame {
    explicit PageFrame(const RECT& page);

    RECT page;
    int left;   // page.left + 200
    int right;  // page.right - 100
    RECT HeaderBox() const;                         // -page.top - 200 down to -page.top - 3500
    RECT StageLineBox() const;                      // 50 to 600 below the header
    RECT FooterBox() const;                         // page.bottom + 500 down to page.bottom
};

// Stacked blocks of a text page must fit within this height.
constexpr int kPageFitLimit = 22000;
// Height kept above the footer for a rhythm strip.
constexpr int kRhythmBand = 3500;

// The cells, rhythm strip and measurement boxes of a 12-lead page. "Measured" pages keep 20 mm
// under the rhythm strip for the measurement boxes.
struct EcgPageGeometry {
    EcgPageGeometry(const RECT& page, const EcgPageLayout& layout, bool measured);

    PageFrame frame;
    RECT stageLine{};
    RECT cellArea{};
    int cellWidth = 0;
    int cellHeight = 0;  // negative
    std::vector<RECT> cells;             // cell n = rows x column + row
    std::optional<RECT> rhythmStrip;     // when the layout has one
    std::optional<RECT> measurementBox;  // measured pages with a rhythm strip
};

// The box of a measurement picture of w x h pixels: 135 mm tall from y -5100 to -18600, as wide
// as the picture's aspect asks, centred on the page; nothing for a picture without height.
std::optional<RECT> MeasurementPictureBox(const RECT& page, int pictureWidth, int pictureHeight);
// Stretches the whole picture into that box.
void DrawMeasurementPicture(CDC& dc, const RECT& page, const QImage& picture);

// Moves the window origin so that `corner` becomes logical (0, 0); the old origin comes back
// when the scope ends.
class OriginScope {
public:
    OriginScope(CDC& dc, POINT corner);
    OriginScope(CDC& dc, const RECT& box) : OriginScope(dc, POINT{box.left, box.top}) {}
    ~OriginScope();
    OriginScope(const OriginScope&) = delete;
    OriginScope& operator=(const OriginScope&) = delete;

private:
    CDC& dc_;
    POINT old_;
};

// Keeps the font, pen, text colour, background mode and text alignment of a device context and
// puts them back when the scope ends.
class DrawStateScope {
public:
    explicit DrawStateScope(CDC& dc);
    ~DrawStateScope();
    DrawStateScope(const DrawStateScope&) = delete;
    DrawStateScope& operator=(const DrawStateScope&) = delete;

private:
    CDC& dc_;
    CFont font_;
    CPen pen_;
    CBrush brush_;
    COLORREF textColor_;
    int bkMode_;
    UINT textAlign_;
};

// Arial of a cell height in printing units (the heights the pages give) and a weight.
CFont PrintFont(int height, int weight = FW_NORMAL, int escapement = 0);

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace zave::print
