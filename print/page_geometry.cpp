/*
 * Turns a printer page into logical rectangles. PreparePrintingDC switches the DC to MM_HIMETRIC
 * and stores the printable area in m_rectDraw; PageFrame and EcgPageGeometry derive the header,
 * stage line, footer and ECG cell boxes from that area, and MeasurementPictureBox places a picture
 * on it. OriginScope and DrawStateScope put back the window origin and the selected font, pen,
 * brush and text settings when they leave scope, so drawing code can change these freely.
 */
#include "zave/print/page_geometry.h"

#include <algorithm>

namespace zave::print {

void PreparePrintingDC(CDC& dc, CPrintInfo& info)
{
    dc.SetMapMode(MM_HIMETRIC);
    RECT area{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
    dc.DPtoLP(&area);
    info.m_rectDraw = area;
}

void ShiftForBinding(RECT& page)
{
    if (Width(page) < -Height(page))
        page.left += 1000;
    else
        page.top += 1000;
}

PageFrame::PageFrame(const RECT& r) : page(r), left(r.left + 200), right(r.right - 100) {}

// Uses the negated page top: for a top of 0, the header runs from y -200 down to -3500, between
// the frame's side insets.
RECT PageFrame::HeaderBox() const { return {left, -page.top - 200, right, -page.top - 3500}; }

RECT PageFrame::StageLineBox() const
{
    const RECT header = HeaderBox();
    return {left, header.bottom - 50, right, header.bottom - 600};
}

RECT PageFrame::FooterBox() const { return {left, page.bottom + 500, right, page.bottom}; }

// Lays out layout.cols by layout.rows cells column by column, so a cell's index is rows * column +
// row; with 3 rows, column 1 row 2 is cell 5. Each column gets its share of the area less a 200
// gap, and a measured page adds 2000 to the height shared among the rows.
EcgPageGeometry::EcgPageGeometry(const RECT& r, const EcgPageLayout& layout, bool measured)
    : frame(r), stageLine(frame.StageLineBox())
{
    const int bandBottom = layout.rhythmStrip ? r.bottom + kRhythmBand : r.bottom;
    cellArea = {r.left, stageLine.bottom, r.right - 100, bandBottom + 500};
    cellWidth = Width(cellArea) / layout.cols - 200;
    cellHeight = (Height(cellArea) + (measured ? 2000 : 0)) / layout.rows;
    cells.resize(static_cast<size_t>(layout.CellCount()));
    for (int i = 0; i < layout.cols; ++i) {
        for (int j = 0; j < layout.rows; ++j) {
            cells[static_cast<size_t>(layout.rows * i + j)] = {
                r.left + 200 + (cellWidth + 200) * i, stageLine.bottom + cellHeight * j - 200,
                r.left + (cellWidth + 200) * (i + 1), stageLine.bottom + cellHeight * (j + 1)};
        }
    }
    if (layout.rhythmStrip) {
        rhythmStrip = measured ? RECT{r.left + 200, cellArea.bottom + 1800, r.right - 100, r.bottom + 2600}
                               : RECT{r.left + 200, cellArea.bottom - 200, r.right - 100, r.bottom + 600};
        if (measured)
            measurementBox = RECT{r.left + 200, cellArea.bottom - 1700, r.right - 100, r.bottom + 1000};
    }
}

// Fits a picture into the fixed band from y -5100 to -18600 (13500 tall), keeping its proportions,
// then caps the width at the page's and centres it. An 800 by 600 picture comes out 18000 wide, so
// on a page 19000 wide it starts 500 in. The product is taken in long long, and non-positive sizes
// give no box.
std::optional<RECT> MeasurementPictureBox(const RECT& page, int pictureWidth, int pictureHeight)
{
    if (pictureHeight <= 0 || pictureWidth <= 0)
        return std::nullopt;
    constexpr int kTop = -5100;
    constexpr int kBottom = -18600;
    const long long width = static_cast<long long>(pictureWidth) * (kTop - kBottom) / pictureHeight;
    const int w = static_cast<int>(std::min<long long>(width, Width(page)));
    const int left = page.left + (Width(page) - w) / 2;
    return RECT{left, kTop, left + w, kBottom};
}

void DrawMeasurementPicture(CDC& dc, const RECT& page, const QImage& picture)
{
    if (const std::optional<RECT> box = MeasurementPictureBox(page, picture.width(), picture.height()))
        dc.StretchImage(*box, picture, RECT{0, 0, picture.width(), picture.height()});
}

// Offsets the window origin by -corner so that logical (0, 0) then addresses where corner was; the
// destructor restores the origin seen before.
OriginScope::OriginScope(CDC& dc, POINT corner) : dc_(dc), old_(dc.OffsetWindowOrg(-corner.x, -corner.y)) {}

OriginScope::~OriginScope() { dc_.SetWindowOrg(old_); }

// Captures the current font, pen, brush, text colour, background mode and text alignment, which
// the destructor selects and sets back.
DrawStateScope::DrawStateScope(CDC& dc)
    : dc_(dc),
      font_(dc.GetCurrentFont()),
      pen_(dc.GetCurrentPen()),
      brush_(dc.GetCurrentBrush()),
      textColor_(dc.GetTextColor()),
      bkMode_(dc.GetBkMode()),
      textAlign_(dc.GetTextAlign())
{
}

DrawStateScope::~DrawStateScope()
{
    dc_.SelectObject(font_);
    dc_.SelectObject(pen_);
    dc_.SelectObject(brush_);
    dc_.SetTextColor(textColor_);
    dc_.SetBkMode(bkMode_);
    dc_.SetTextAlign(textAlign_);
}

CFont PrintFont(int height, int weight, int escapement)
{
    CFont font;
    font.CreateFont(height, weight, "Arial", escapement);
    return font;
}

}  // namespace zave::print
