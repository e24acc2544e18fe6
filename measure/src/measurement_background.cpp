/*
 * Paints the measurement screen's background at run time into a client-sized QImage. A CDC wraps a
 * PainterDevice on a QPainter so that GDI-style calls draw into the image.
 * MakeMeasurementBackground fills the window colour, then draws the panels, the white fields and
 * empty check boxes at the layout rectangles, the paper grids of the large and small views, and
 * the three buttons with their icons. Each helper selects its own pen and brush before drawing,
 * but later drawing covers earlier drawing, so each button face is drawn before its icon.
 */
#include "measurement_background.h"

#include "lead_display.h"
#include "measurement_dlg.h"
#include "measurement_layout.h"

#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"

#include <QPainter>

namespace zave::measure {

namespace {

constexpr COLORREF kWindowColour = RGB(226, 231, 238);
constexpr COLORREF kPanelColour = RGB(242, 245, 249);
constexpr COLORREF kPanelBorder = RGB(164, 176, 192);
constexpr COLORREF kFieldColour = RGB(255, 255, 255);
constexpr COLORREF kFieldBorder = RGB(190, 200, 212);
constexpr COLORREF kMinorGrid = RGB(250, 222, 222);
constexpr COLORREF kMajorGrid = RGB(238, 178, 178);

// Moves every edge outwards by `by`: with by 1, {10,10,20,20} becomes {9,9,21,21}.
RECT Grown(const RECT& r, int by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// Selects a 1 px border pen and a fill brush, then draws the rectangle, which is filled with the
// brush and outlined with the pen.
void Box(CDC& dc, const RECT& r, COLORREF fill, COLORREF border)
{
    dc.SelectObject(CPen(PS_SOLID, 1, border));
    dc.SelectObject(CBrush(fill));
    dc.Rectangle(&r);
}

// Paper lines every minor step of time and amplitude, every fifth one darker; amplitudes are
// counted from the middle of the view, where the baseline lies.
void Grid(CDC& dc, const RECT& view, double pixelsPerStepX, double pixelsPerStepY, bool minorLines)
{
    // Horizontal lines are placed symmetrically about this middle row, so the baseline at k = 0
    // always falls on a major line.
    const int middle = view.top + (view.bottom - view.top) / 2;
    // Pass 0 draws the minor lines and pass 1 the major ones over them, so where the two cross the
    // darker colour wins. Small views skip pass 0 and show major lines only.
    for (int pass = minorLines ? 0 : 1; pass < 2; ++pass) {
        dc.SelectObject(CPen(PS_SOLID, 1, pass == 0 ? kMinorGrid : kMajorGrid));
        // Vertical lines start at k = 1, leaving the left border alone, and stop once within a
        // pixel of the right border. k is multiplied before truncation, so a fractional step does
        // not build up rounding error.
        for (int k = 1;; ++k) {
            const int x = view.left + static_cast<int>(k * pixelsPerStepX);
            if (x >= view.right - 1) break;
            // Each line is drawn only in its own pass: every fifth k in pass 1, all others in pass
            // 0.
            if ((k % 5 == 0) == (pass == 1)) {
                dc.MoveTo(x, view.top + 1);
                dc.LineTo(x, view.bottom - 1);
            }
        }
        // Each k draws one line above and one below the middle; at k = 0 both are the middle line.
        // The loop stops when the upper line reaches the top and tests only that line, so the
        // lower one relies on the middle being at half height.
        for (int k = 0;; ++k) {
            const int up = middle - static_cast<int>(k * pixelsPerStepY);
            const int down = middle + static_cast<int>(k * pixelsPerStepY);
            if (up <= view.top) break;
            if ((k % 5 == 0) == (pass == 1)) {
                dc.MoveTo(view.left + 1, up);
                dc.LineTo(view.right - 1, up);
                dc.MoveTo(view.left + 1, down);
                dc.LineTo(view.right - 1, down);
            }
        }
    }
}

void PaperView(CDC& dc, const RECT& view, bool minorLines)
{
    Box(dc, view, kFieldColour, kPanelBorder);
    // Pixels per 40 ms step scale with the view's width: a view 1000 px wide spanning 2000 ms
    // would get 20 px per step.
    const double width = view.right - view.left;
    const double height = view.bottom - view.top;
    // 40 ms and 100 µV a step.
    Grid(dc, view, width * 40.0 / kViewMilliseconds, height * 100.0 / kViewMicrovolts, minorLines);
}

void Button(CDC& dc, const RECT& r)
{
    // A light face with a dark border, then a white line along the inner left and top edges, which
    // makes the button look raised.
    Box(dc, r, RGB(250, 251, 253), RGB(140, 152, 170));
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(255, 255, 255)));
    dc.MoveTo(r.left + 1, r.bottom - 2);
    dc.LineTo(r.left + 1, r.top + 1);
    dc.LineTo(r.right - 2, r.top + 1);
}

void AcceptIcon(CDC& dc, const RECT& r)
{
    // Each icon is centred on its rectangle and drawn with a 3 px pen.
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    dc.SelectObject(CPen(PS_SOLID, 3, RGB(30, 150, 60)));
    dc.MoveTo(cx - 8, cy);
    dc.LineTo(cx - 3, cy + 5);
    dc.LineTo(cx + 8, cy - 6);
}

void CancelIcon(CDC& dc, const RECT& r)
{
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    dc.SelectObject(CPen(PS_SOLID, 3, RGB(200, 40, 40)));
    dc.MoveTo(cx - 6, cy - 6);
    dc.LineTo(cx + 6, cy + 6);
    dc.MoveTo(cx + 6, cy - 6);
    dc.LineTo(cx - 6, cy + 6);
}

void PrintIcon(CDC& dc, const RECT& r)
{
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // A printer built from three boxes: the sheet on top, the body, and the output sheet
    // overlapping the body's lower edge.
    Box(dc, RECT{cx - 6, cy - 8, cx + 6, cy - 1}, RGB(255, 255, 255), RGB(70, 80, 95));
    Box(dc, RECT{cx - 10, cy - 2, cx + 10, cy + 5}, RGB(120, 132, 150), RGB(70, 80, 95));
    Box(dc, RECT{cx - 6, cy + 3, cx + 6, cy + 9}, RGB(255, 255, 255), RGB(70, 80, 95));
}

}  // namespace

QImage MakeMeasurementBackground()
{
    // Format_RGB32 at a pixel ratio of 1 gives one image pixel per client pixel, whatever the
    // screen's scaling.
    QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    QPainter painter(&image);
    zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(image));
    CDC dc(device);

    const RECT all{0, 0, kClientWidth, kClientHeight};
    // A fresh QImage holds uninitialised data, so the whole area is filled before anything else is
    // drawn.
    dc.FillSolidRect(&all, kWindowColour);

    // Panels: the top row, the wave and ST labels, the axes, the small views, the intervals.
    Box(dc, RECT{20, 20, 574, 66}, kPanelColour, kPanelBorder);
    Box(dc, RECT{20, 94, 190, 564}, kPanelColour, kPanelBorder);
    Box(dc, RECT{20, 602, 574, 651}, kPanelColour, kPanelBorder);
    Box(dc, RECT{580, 20, 1001, 438}, kPanelColour, kPanelBorder);
    Box(dc, RECT{580, 470, 1001, 651}, kPanelColour, kPanelBorder);

    // This field is one pixel larger than the heart-rate box on every side.
    Box(dc, Grown(kHeartRateBox, 1), kFieldColour, kFieldBorder);
    // Each of the 7 wave labels gets an empty check square kCheckSize wide at its top left,
    // followed by a value field after a 2 px gap.
    for (int i = 0; i < 7; ++i) {
        const RECT frame = WaveLabel(i);
        Box(dc, RECT{frame.left + kCheckSize + 2, frame.top, frame.right, frame.bottom}, kFieldColour, kFieldBorder);
        Box(dc, RECT{frame.left, frame.top, frame.left + kCheckSize, frame.top + kCheckSize}, kFieldColour,
            RGB(120, 132, 150));
    }
    for (int i = 0; i < 3; ++i) {
        Box(dc, StLabel(i), kFieldColour, kFieldBorder);
        Box(dc, AxisLabel(i), kFieldColour, kFieldBorder);
    }
    for (int i = 0; i < 8; ++i) {
        Box(dc, IntervalLabel(i), kFieldColour, kFieldBorder);
    }

    // Only the large view has minor lines; each lead's small view shows the major grid.
    PaperView(dc, kLargeView, true);
    for (int lead = 0; lead < ::peltrix::kLeadCount; ++lead) {
        PaperView(dc, SmallView(lead), false);
    }

    Button(dc, kPrintButton);
    PrintIcon(dc, kPrintButton);
    Button(dc, kCancelButton);
    CancelIcon(dc, kCancelButton);
    Button(dc, kAcceptButton);
    AcceptIcon(dc, kAcceptButton);
    return image;
}

}  // namespace zave::measure
