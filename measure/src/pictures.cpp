/*
 * Draws the fixed images the dialog paints beneath its live content: the background of each screen
 * and the tick of a check box. MakePicture picks a builder by id. Each builder goes through
 * Picture, which wraps a fresh QImage in a QPainter, a PainterDevice and a CDC, fills it with one
 * colour and runs a drawing lambda with GDI-style calls. A screen background is drawn in layers:
 * the top row of buttons and icons, then panels, label fields, paper views with their grids and
 * zoom buttons. Positions come from layout functions such as MeasurementGeometry, WideGeometry and
 * TableRowBand, the first two also used when the screens place their views.
 */
#include "pictures.h"

#include "lead_display.h"
#include "measurement_dlg.h"
#include "measurement_layout.h"

#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"

#include <QPainter>

#include <algorithm>

namespace zave::measure {

namespace {

constexpr COLORREF kWindowColour = RGB(226, 231, 238);
constexpr COLORREF kPanelColour = RGB(242, 245, 249);
constexpr COLORREF kPanelBorder = RGB(164, 176, 192);
constexpr COLORREF kFieldColour = RGB(255, 255, 255);
constexpr COLORREF kFieldBorder = RGB(190, 200, 212);
constexpr COLORREF kMinorGrid = RGB(250, 222, 222);
constexpr COLORREF kMajorGrid = RGB(238, 178, 178);
constexpr COLORREF kIconInk = RGB(70, 80, 95);
constexpr COLORREF kAcceptGreen = RGB(30, 150, 60);

// Grows a rectangle on all four sides: {10,10,20,20} grown by 1 gives {9,9,21,21}.
RECT Grown(const RECT& r, int by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// The pen and brush stay selected after the call, so shapes drawn next with no new selection use
// them.
void Box(CDC& dc, const RECT& r, COLORREF fill, COLORREF border)
{
    dc.SelectObject(CPen(PS_SOLID, 1, border));
    dc.SelectObject(CBrush(fill));
    dc.Rectangle(&r);
}

void Line(CDC& dc, int x1, int y1, int x2, int y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

// Paper lines every minor step of time and amplitude, every fifth one darker; amplitudes are
// counted from the middle of the view, where the baseline lies.
void Grid(CDC& dc, const RECT& view, double pixelsPerStepX, double pixelsPerStepY, bool minorLines)
{
    // Integer middle of the view; amplitude lines are paired above and below it.
    const int middle = view.top + (view.bottom - view.top) / 2;
    // Pass 0 draws the minor lines and pass 1 the major ones. Without minorLines only pass 1 runs,
    // so small views get just the darker lines. Both steps must be positive, or the inner loops do
    // not end.
    for (int pass = minorLines ? 0 : 1; pass < 2; ++pass) {
        dc.SelectObject(CPen(PS_SOLID, 1, pass == 0 ? kMinorGrid : kMajorGrid));
        // k starts at 1 so the left border is not drawn over, and the loop stops before the right
        // border.
        for (int k = 1;; ++k) {
            const int x = view.left + static_cast<int>(k * pixelsPerStepX);
            if (x >= view.right - 1) break;
            // The minor pass takes the k not divisible by 5 and the major pass takes 5, 10 and so
            // on, which gives a darker line every fifth step.
            if ((k % 5 == 0) == (pass == 1)) {
                Line(dc, x, view.top + 1, x, view.bottom - 1);
            }
        }
        // k = 0 is the baseline, drawn as a major line. The loop stops when the upper line reaches
        // the top edge, and the lower line is drawn at the same distance below.
        for (int k = 0;; ++k) {
            const int up = middle - static_cast<int>(k * pixelsPerStepY);
            const int down = middle + static_cast<int>(k * pixelsPerStepY);
            if (up <= view.top) break;
            if ((k % 5 == 0) == (pass == 1)) {
                Line(dc, view.left + 1, up, view.right - 1, up);
                Line(dc, view.left + 1, down, view.right - 1, down);
            }
        }
    }
}

void PaperView(CDC& dc, const RECT& view, bool minorLines)
{
    Box(dc, view, kFieldColour, kPanelBorder);
    // Pixels per step: for example, a 400-pixel-wide view covering 800 ms gives 400 × 40 / 800 =
    // 20 pixels per 40 ms step.
    const double width = view.right - view.left;
    const double height = view.bottom - view.top;
    // 40 ms and 100 µV a step.
    Grid(dc, view, width * 40.0 / kViewMilliseconds, height * 100.0 / kViewMicrovolts, minorLines);
}

// A raised button, or a pressed one for the screen that is showing.
void Button(CDC& dc, const RECT& r, bool pressed = false)
{
    // A pressed button gets a blue-grey fill and a darker border.
    Box(dc, r, pressed ? RGB(214, 226, 242) : RGB(250, 251, 253), pressed ? RGB(80, 110, 160) : RGB(140, 152, 170));
    // A highlight along the left and top inner edges, from bottom-left up to top-left and then
    // across to the top-right.
    dc.SelectObject(CPen(PS_SOLID, 1, pressed ? RGB(180, 196, 220) : RGB(255, 255, 255)));
    dc.MoveTo(r.left + 1, r.bottom - 2);
    dc.LineTo(r.left + 1, r.top + 1);
    dc.LineTo(r.right - 2, r.top + 1);
}

POINT Centre(const RECT& r)
{
    // Integer centre, rounded down for odd sizes.
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void AcceptIcon(CDC& dc, const RECT& r)
{
    const POINT c = Centre(r);
    dc.SelectObject(CPen(PS_SOLID, 3, kAcceptGreen));
    dc.MoveTo(c.x - 8, c.y);
    dc.LineTo(c.x - 3, c.y + 5);
    dc.LineTo(c.x + 8, c.y - 6);
}

void CancelIcon(CDC& dc, const RECT& r)
{
    const POINT c = Centre(r);
    dc.SelectObject(CPen(PS_SOLID, 3, RGB(200, 40, 40)));
    Line(dc, c.x - 6, c.y - 6, c.x + 6, c.y + 6);
    Line(dc, c.x + 6, c.y - 6, c.x - 6, c.y + 6);
}

void PrintIcon(CDC& dc, const RECT& r)
{
    const POINT c = Centre(r);
    Box(dc, RECT{c.x - 6, c.y - 8, c.x + 6, c.y - 1}, RGB(255, 255, 255), kIconInk);
    Box(dc, RECT{c.x - 10, c.y - 2, c.x + 10, c.y + 5}, RGB(120, 132, 150), kIconInk);
    Box(dc, RECT{c.x - 6, c.y + 3, c.x + 6, c.y + 9}, RGB(255, 255, 255), kIconInk);
}

// A small ECG complex: the measurement screen.
void MeasurementIcon(CDC& dc, const RECT& r)
{
    const POINT c = Centre(r);
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(20, 20, 20)));
    // Nine points, matching the count passed to Polyline.
    const POINT wave[] = {{c.x - 13, c.y + 4}, {c.x - 6, c.y + 4}, {c.x - 3, c.y + 6}, {c.x, c.y - 8},
                          {c.x + 3, c.y + 8}, {c.x + 5, c.y + 4}, {c.x + 8, c.y + 1}, {c.x + 11, c.y + 4},
                          {c.x + 14, c.y + 4}};
    dc.Polyline(wave, 9);
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 250)));
    dc.SelectObject(CBrush(RGB(0, 0, 250)));
    // A filled blue dot just above the peak at c.y − 8.
    dc.Ellipse(c.x - 2, c.y - 10, c.x + 3, c.y - 5);
}

// A beat over its basal beat: the comparison screen.
void ComparisonIcon(CDC& dc, const RECT& r)
{
    const POINT c = Centre(r);
    // Six points each for the basal beat and the beat, matching both Polyline counts.
    const POINT basal[] = {{c.x - 13, c.y + 5}, {c.x - 4, c.y + 5}, {c.x - 1, c.y - 5}, {c.x + 2, c.y + 7},
                           {c.x + 5, c.y + 5}, {c.x + 13, c.y + 5}};
    const POINT beat[] = {{c.x - 13, c.y + 3}, {c.x - 3, c.y + 3}, {c.x, c.y - 9}, {c.x + 3, c.y + 6},
                          {c.x + 6, c.y + 2}, {c.x + 13, c.y + 2}};
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(220, 120, 0)));
    dc.Polyline(basal, 6);
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(20, 20, 20)));
    dc.Polyline(beat, 6);
}

// Two calipers with the interval between them: the manual measurement screen.
void ManualIcon(CDC& dc, const RECT& r)
{
    const POINT c = Centre(r);
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 250)));
    Line(dc, c.x - 8, c.y - 9, c.x - 8, c.y + 9);
    Line(dc, c.x + 8, c.y - 9, c.x + 8, c.y + 9);
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(200, 0, 0)));
    // The interval line runs between the calipers, and the four short strokes make arrowheads at
    // both ends.
    Line(dc, c.x - 7, c.y, c.x + 8, c.y);
    Line(dc, c.x - 7, c.y, c.x - 4, c.y - 3);
    Line(dc, c.x - 7, c.y, c.x - 4, c.y + 3);
    Line(dc, c.x + 7, c.y, c.x + 4, c.y - 3);
    Line(dc, c.x + 7, c.y, c.x + 4, c.y + 3);
}

// A grid of cells: the measurements table screen.
void TableIcon(CDC& dc, const RECT& r)
{
    const POINT c = Centre(r);
    Box(dc, RECT{c.x - 11, c.y - 8, c.x + 12, c.y + 9}, RGB(255, 255, 255), kIconInk);
    // Header band of the icon: a null pen leaves it without an outline inside the box.
    dc.SelectObject(CBrush(RGB(200, 214, 236)));
    dc.SelectObject(CPen(PS_NULL, 0, 0));
    dc.Rectangle(c.x - 10, c.y - 7, c.x + 12, c.y - 3);
    // The ink pen is selected again because the null pen is still selected.
    dc.SelectObject(CPen(PS_SOLID, 1, kIconInk));
    Line(dc, c.x - 11, c.y - 3, c.x + 11, c.y - 3);
    Line(dc, c.x - 11, c.y + 1, c.x + 11, c.y + 1);
    Line(dc, c.x - 11, c.y + 5, c.x + 11, c.y + 5);
    Line(dc, c.x - 4, c.y - 8, c.x - 4, c.y + 8);
    Line(dc, c.x + 4, c.y - 8, c.x + 4, c.y + 8);
}

void ZoomButtons(CDC& dc, const ScreenGeometry& g)
{
    Button(dc, g.zoomOut);
    Button(dc, g.zoomIn);
    // The pen is two pixels wide; the zoom-out button gets a minus and the zoom-in button a plus.
    dc.SelectObject(CPen(PS_SOLID, 2, kIconInk));
    const POINT out = Centre(g.zoomOut);
    Line(dc, out.x - 4, out.y, out.x + 4, out.y);
    const POINT in = Centre(g.zoomIn);
    Line(dc, in.x - 4, in.y, in.x + 4, in.y);
    Line(dc, in.x, in.y - 4, in.x, in.y + 4);
}

// The top row: the heart-rate field and the seven buttons, the showing screen's pressed.
void TopRow(CDC& dc, int screen)
{
    // The panel behind the row is drawn first so the fields and buttons lie on it.
    Box(dc, RECT{20, 20, 574, 66}, kPanelColour, kPanelBorder);
    // The field is one pixel larger than kHeartRateBox on each side, so its border stays outside
    // the value's box.
    Box(dc, Grown(kHeartRateBox, 1), kFieldColour, kFieldBorder);
    // Only the four screen buttons can show as pressed; print, cancel and accept are always
    // raised.
    Button(dc, kTableScreenButton, screen == kTableScreen);
    TableIcon(dc, kTableScreenButton);
    Button(dc, kManualScreenButton, screen == kManualScreen);
    ManualIcon(dc, kManualScreenButton);
    Button(dc, kComparisonScreenButton, screen == kComparisonScreen);
    ComparisonIcon(dc, kComparisonScreenButton);
    Button(dc, kMeasurementScreenButton, screen == kMeasurementScreen);
    MeasurementIcon(dc, kMeasurementScreenButton);
    Button(dc, kPrintButton);
    PrintIcon(dc, kPrintButton);
    Button(dc, kCancelButton);
    CancelIcon(dc, kCancelButton);
    Button(dc, kAcceptButton);
    AcceptIcon(dc, kAcceptButton);
}

// An empty check box and the field of its caption and value.
void CheckField(CDC& dc, const RECT& frame)
{
    // The field starts two pixels right of the check box, which is a kCheckSize square at the
    // frame's top-left.
    Box(dc, RECT{frame.left + kCheckSize + 2, frame.top, frame.right, frame.bottom}, kFieldColour, kFieldBorder);
    Box(dc, RECT{frame.left, frame.top, frame.left + kCheckSize, frame.top + kCheckSize}, kFieldColour,
        RGB(120, 132, 150));
}

// Runs the drawing on a fresh client-sized image in the window's colour.
template <typename Draw>
QImage Picture(int width, int height, COLORREF background, Draw draw)
{
    // Format_RGB32 has no alpha, so the fill below sets every pixel.
    QImage image(width, height, QImage::Format_RGB32);
    // A device pixel ratio of 1 makes drawing coordinates equal image pixels.
    image.setDevicePixelRatio(1.0);
    QPainter painter(&image);
    zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(image));
    CDC dc(device);
    const RECT all{0, 0, width, height};
    dc.FillSolidRect(&all, background);
    draw(dc);
    return image;
}

QImage MeasurementBackground()
{
    return Picture(kClientWidth, kClientHeight, kWindowColour, [](CDC& dc) {
        TopRow(dc, kMeasurementScreen);
        // Panels: the wave and ST labels, the axes, the small views, the intervals.
        Box(dc, RECT{20, 94, 190, 564}, kPanelColour, kPanelBorder);
        Box(dc, RECT{20, 602, 574, 651}, kPanelColour, kPanelBorder);
        Box(dc, RECT{580, 20, 1001, 438}, kPanelColour, kPanelBorder);
        Box(dc, RECT{580, 470, 1001, 651}, kPanelColour, kPanelBorder);
        // Seven wave labels, three ST and three axis fields, and eight interval fields.
        for (int i = 0; i < 7; ++i) {
            CheckField(dc, WaveLabel(i));
        }
        for (int i = 0; i < 3; ++i) {
            Box(dc, StLabel(i), kFieldColour, kFieldBorder);
            Box(dc, AxisLabel(i), kFieldColour, kFieldBorder);
        }
        for (int i = 0; i < 8; ++i) {
            Box(dc, IntervalLabel(i), kFieldColour, kFieldBorder);
        }
        const ScreenGeometry g = MeasurementGeometry();
        // Only the large view gets the minor grid lines.
        PaperView(dc, g.largeView, true);
        for (const RECT& view : g.smallViews) {
            PaperView(dc, view, false);
        }
        ZoomButtons(dc, g);
    });
}

// The comparison and manual measurement screens: the large view on the left, the small views
// on the right.
QImage WideBackground(int screen)
{
    return Picture(kClientWidth, kClientHeight, kWindowColour, [screen](CDC& dc) {
        TopRow(dc, screen);
        // Only the comparison screen has the panel with the amplitude and time check fields.
        if (screen == kComparisonScreen) {
            Box(dc, RECT{676, 20, 1006, 66}, kPanelColour, kPanelBorder);
            CheckField(dc, kAmplitudeCheck);
            CheckField(dc, kTimeCheck);
        }
        const ScreenGeometry g = WideGeometry();
        Box(dc, RECT{16, 88, 440, 654}, kPanelColour, kPanelBorder);
        Box(dc, RECT{452, 88, 1006, 654}, kPanelColour, kPanelBorder);
        PaperView(dc, g.largeView, true);
        for (const RECT& view : g.smallViews) {
            PaperView(dc, view, false);
        }
        ZoomButtons(dc, g);
    });
}

QImage TableBackground()
{
    return Picture(kClientWidth, kClientHeight, kWindowColour, [](CDC& dc) {
        TopRow(dc, kTableScreen);
        // The rows of a group lie in slot order except the intervals: their order on screen.
        static constexpr int kIntervalOrder[8] = {0, 3, 6, 7, 4, 5, 1, 2};
        constexpr int kLeft = 44;
        constexpr int kRight = 974;
        Box(dc, RECT{30, 86, 990, 656}, kPanelColour, kPanelBorder);
        // The header band over the lead columns.
        Box(dc, RECT{kLeft, 96, kRight, 125}, RGB(232, 224, 240), kFieldBorder);
        // The three groups of rows: amplitudes, QRS and ST, durations and intervals.
        const int groups[3][2] = {{0, 4}, {5, 7}, {8, 15}};
        for (const auto& group : groups) {
            // Starts far below any row, so the first min takes the first band. Each group box then
            // reaches 8 pixels beyond its outermost bands.
            int top = 10000;
            int bottom = 0;
            for (int slot = group[0]; slot <= group[1]; ++slot) {
                top = std::min<int>(top, TableRowBand(slot).top);
                bottom = std::max<int>(bottom, TableRowBand(slot).bottom);
            }
            Box(dc, RECT{kLeft, top - 8, kRight, bottom + 8}, kFieldColour, kFieldBorder);
        }
        // Every other row tinted in its group, so a row reads across twelve columns.
        for (int slot = 0; slot < kTableRowCount; ++slot) {
            const RECT band = TableRowBand(slot);
            // The position within the group: slots 0–4 keep their number, slots 5–7 become 0–2,
            // and the intervals use kIntervalOrder.
            const int order = slot < 5 ? slot : slot < 8 ? slot - 5 : kIntervalOrder[slot - 8];
            if (order % 2 == 1) {
                // The tint reaches 5 pixels above and 6 below the band, and stays one pixel inside
                // the group box's border.
                const RECT tint{kLeft + 1, band.top - 5, kRight - 1, band.bottom + 6};
                dc.FillSolidRect(&tint, RGB(240, 244, 250));
            }
        }
        // Column rules between the row names and the leads and between the leads.
        dc.SelectObject(CPen(PS_SOLID, 1, RGB(214, 222, 232)));
        for (int column = 0; column < kViewCount; ++column) {
            // Each rule lies 8 pixels left of its column's header cell. It is drawn through the
            // header band and through each group box.
            const int x = TableHeaderCell(column).left - 8;
            Line(dc, x, 97, x, 124);
            for (const auto& group : groups) {
                Line(dc, x, TableRowBand(group[0]).top - 7, x, TableRowBand(group[1]).bottom + 7);
            }
        }
    });
}

QImage CheckImage()
{
    // The tick uses fixed coordinates up to (20, 19), so it assumes kCheckSize is at least that
    // large.
    return Picture(kCheckSize, kCheckSize, kFieldColour, [](CDC& dc) {
        Box(dc, RECT{0, 0, kCheckSize, kCheckSize}, kFieldColour, RGB(120, 132, 150));
        dc.SelectObject(CPen(PS_SOLID, 3, kAcceptGreen));
        dc.MoveTo(6, 13);
        dc.LineTo(11, 19);
        dc.LineTo(20, 7);
    });
}

}  // namespace

// The comparison and manual pictures share WideBackground. An unknown id gives a null QImage.
QImage MakePicture(int id)
{
    switch (id) {
    case kCheckPicture: return CheckImage();
    case kComparisonPicture: return WideBackground(kComparisonScreen);
    case kManualPicture: return WideBackground(kManualScreen);
    case kMeasurementPicture: return MeasurementBackground();
    case kTablePicture: return TableBackground();
    default: return {};
    }
}

}  // namespace zave::measure
