/*
 * Renders each primitive with QPainter calls in device pixels. Every logical point goes through
 * Mapping::LPtoDP, and the pen and brush are rebuilt from the primitive on each draw. Raster
 * operations are used only when the active paint engine reports support for them. Draw brackets
 * each primitive with save and restore, so composition modes, clips and pens set for one primitive
 * never reach the next. The For* functions describe a widget, image or printer target as the
 * DeviceInfo that Info() returns.
 */
#include "zave/draw/painter_device.h"

#include "device_font.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace zave::draw {

namespace {

// Only the red, green and blue channels are taken, so the color is always opaque.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Rounding goes through LPtoDP, so drawn pixels match the logical-to-device conversions exactly.
QPoint Device(POINT p, const Mapping& m)
{
    const POINT d = m.LPtoDP(p);
    return {d.x, d.y};
}

// The device rectangle of a logical one, corners sorted; right and bottom are outside it.
QRect DeviceRect(const RECT& r, const Mapping& m)
{
    // Sorting the corners gives a positive size even when a y-up mapping puts top below bottom.
    // For example, logical {0, 0, 1000, -500} at 10 units a pixel upwards becomes QRect(0, 0, 100,
    // 50).
    const QPoint a = Device(POINT{r.left, r.top}, m);
    const QPoint b = Device(POINT{r.right, r.bottom}, m);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

QPen MakePen(const CPen& pen, const Mapping& m, int dpi)
{
    if (pen.GetStyle() == PS_NULL)
        return QPen(Qt::NoPen);
    // Width 0 is one device pixel whatever the mapping: Qt's cosmetic pen.
    const int width = pen.GetWidth() == 0 ? 0 : std::max(1, int(std::lround(std::abs(pen.GetWidth() * m.ScaleX()))));
    QPen qpen(ToQColor(pen.GetColor()));
    qpen.setWidth(width);
    qpen.setJoinStyle(Qt::RoundJoin);
    qpen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    // Dash styles apply only to pens of one pixel or less; wider pens of any style are drawn
    // solid. Example: at 600 dpi, k is 6.25, so PS_DASH becomes 112.5 on and 37.5 off. Below 96
    // dpi, k stays 1.
    if (width <= 1) {
        // Dash lengths of the screen, grown with the device's resolution so paper looks alike.
        const double k = std::max(1.0, dpi / 96.0);
        switch (pen.GetStyle()) {
        case PS_DASH: qpen.setDashPattern({18 * k, 6 * k}); break;
        case PS_DOT: qpen.setDashPattern({3 * k, 3 * k}); break;
        case PS_DASHDOT: qpen.setDashPattern({9 * k, 6 * k, 3 * k, 6 * k}); break;
        case PS_DASHDOTDOT: qpen.setDashPattern({9 * k, 3 * k, 3 * k, 3 * k, 3 * k, 3 * k}); break;
        default: break;
        }
    }
    return qpen;
}

QBrush MakeBrush(const CBrush& brush)
{
    switch (brush.GetStyle()) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const int hatch = brush.GetHatch();
        // A hatch index outside 0 to 5 falls back to a solid brush of the brush's color.
        return QBrush(ToQColor(brush.GetColor()), hatch >= 0 && hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    }
    default: return QBrush(ToQColor(brush.GetColor()));
    }
}

bool HasRasterOps(QPainter& painter)
{
    // A painter with no paint engine counts as having no raster operations.
    return painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

void ApplyRop2(QPainter& painter, int rop2)
{
    // Without engine support, and for ROP2 values not listed here, the painter keeps its default
    // composition.
    if (!HasRasterOps(painter))
        return;
    switch (rop2) {
    case R2_XORPEN: painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case R2_NOTXORPEN: painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    case R2_NOT: painter.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    default: break;
    }
}

}  // namespace

PainterDevice::PainterDevice(QPainter& painter, DeviceInfo info) : painter_(painter), info_(info) {}

DeviceInfo PainterDevice::ForWindow(const QSize& size, const QScreen* screen)
{
    DeviceInfo info;
    info.width = size.width();
    info.height = size.height();
    // With no screen, the window's own size stands in for the screen resolution, and the
    // resolution defaults to 96 dpi.
    const QSize screenSize = screen ? screen->size() : size;
    info.horzRes = screenSize.width();
    info.vertRes = screenSize.height();
    info.dpiX = info.dpiY = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    return info;
}

DeviceInfo PainterDevice::ForImage(const QImage& image)
{
    DeviceInfo info;
    info.width = info.horzRes = image.width();
    info.height = info.vertRes = image.height();
    // Dots per metre times 0.0254 gives dots per inch; for example, 3780 becomes 96. An image with
    // no stored resolution counts as 96 dpi.
    info.dpiX = image.dotsPerMeterX() > 0 ? int(std::lround(image.dotsPerMeterX() * 0.0254)) : 96;
    info.dpiY = image.dotsPerMeterY() > 0 ? int(std::lround(image.dotsPerMeterY() * 0.0254)) : 96;
    return info;
}

DeviceInfo PainterDevice::ForPrinter(const QPrinter& printer)
{
    DeviceInfo info;
    const int dpi = printer.resolution();
    // Both rectangles are in printer pixels at the printer's resolution. The printable rectangle's
    // top-left corner becomes the physical offset, and the full page gives the physical size.
    const QRect paint = printer.pageLayout().paintRectPixels(dpi);
    const QRect full = printer.pageLayout().fullRectPixels(dpi);
    info.width = info.horzRes = paint.width();
    info.height = info.vertRes = paint.height();
    info.dpiX = info.dpiY = dpi;
    info.physicalWidth = full.width();
    info.physicalHeight = full.height();
    info.physicalOffsetX = paint.left();
    info.physicalOffsetY = paint.top();
    info.printing = true;
    return info;
}

void PainterDevice::Draw(const Primitive& p, const Mapping& m)
{
    // Everything set below is undone by the restore at the end, including the clip set for text.
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(MakePen(p.pen, m, info_.dpiX));
    painter_.setBrush(MakeBrush(p.brush));
    ApplyRop2(painter_, p.rop2);

    switch (p.kind) {
    case PrimitiveKind::Line:
        painter_.drawLine(Device(p.points[0], m), Device(p.points[1], m));
        break;
    case PrimitiveKind::Polyline:
    case PrimitiveKind::Polygon: {
        QPolygon polygon;
        for (const POINT& point : p.points)
            polygon << Device(point, m);
        if (p.kind == PrimitiveKind::Polyline)
            painter_.drawPolyline(polygon);
        else
            painter_.drawPolygon(polygon, Qt::OddEvenFill);
        break;
    }
    case PrimitiveKind::Rectangle:
    case PrimitiveKind::Ellipse: {
        // With a pen, Qt's drawRect covers one pixel more than the rectangle's width, so shrinking
        // by one keeps the outline inside the exclusive right and bottom edges. For example,
        // device x 10 to 60 outlines pixels 10 to 59.
        const QRect r = DeviceRect(p.rect, m).adjusted(0, 0, -1, -1);
        if (p.kind == PrimitiveKind::Rectangle)
            painter_.drawRect(r);
        else
            painter_.drawEllipse(r);
        break;
    }
    case PrimitiveKind::FillRect:
        // The fill uses the brush only and covers the sorted rectangle with right and bottom
        // excluded; the pen is not drawn.
        painter_.fillRect(DeviceRect(p.rect, m), MakeBrush(p.brush));
        break;
    case PrimitiveKind::FocusRect: {
        // Dotted and inverting where the engine can; elsewhere (PDF) a plain dotted frame.
        QPen dotted(HasRasterOps(painter_) ? Qt::white : Qt::gray);
        // A cosmetic pen with a 1-on, 1-off pattern marks every other pixel. XOR with white
        // inverts those pixels, so a second draw restores them. This overrides any mode that
        // ApplyRop2 set.
        dotted.setWidth(0);
        dotted.setDashPattern({1, 1});
        if (HasRasterOps(painter_))
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter_.setPen(dotted);
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(DeviceRect(p.rect, m).adjusted(0, 0, -1, -1));
        break;
    }
    case PrimitiveKind::InvertRect:
        if (HasRasterOps(painter_)) {
            // Filling with black under NotDestination inverts every pixel of the rectangle.
            // Engines without raster operations draw nothing at all.
            painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter_.fillRect(DeviceRect(p.rect, m), Qt::black);
        }
        break;
    case PrimitiveKind::Image: {
        const QPoint a = Device(POINT{p.rect.left, p.rect.top}, m);
        const QPoint b = Device(POINT{p.rect.right, p.rect.bottom}, m);
        // A destination given right to left or bottom to top shows the picture mirrored.
        const QImage image = p.image.mirrored(b.x() < a.x(), b.y() < a.y());
        // The source's exclusive right and bottom become the inclusive corners that QRect expects.
        QRect source(QPoint(p.source.left, p.source.top), QPoint(p.source.right - 1, p.source.bottom - 1));
        source = source.normalized();
        // The source rectangle is moved to its place in the flipped image. For example, in an
        // image 100 pixels wide, source columns 10 to 29 move to 70 to 89.
        if (b.x() < a.x())
            source.moveLeft(image.width() - source.right() - 1);
        if (b.y() < a.y())
            source.moveTop(image.height() - source.bottom() - 1);
        painter_.drawImage(DeviceRect(p.rect, m), image, source);
        break;
    }
    case PrimitiveKind::TextOut:
    case PrimitiveKind::DrawText:
        DrawText(p, m);
        break;
    }
    painter_.restore();
}

void PainterDevice::DrawText(const Primitive& p, const Mapping& m)
{
    // The font size arrives as a pixel size. Converting it with the painted device's own
    // resolution gives the right em size; for example, 40 pixels at 600 dpi is 4.8 points.
    const DeviceFont font = ResolveFont(p.font, m, info_.dpiY);
    QFont qfont = font.font;
    // The exact em size: point sizes follow the painted device's own resolution.
    const int deviceDpi = painter_.device() ? painter_.device()->logicalDpiY() : info_.dpiY;
    qfont.setPointSizeF(font.pixelSize * 72.0 / deviceDpi);
    painter_.setFont(qfont);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    // The clip intersects any clip already present and holds for every line of this primitive.
    if (p.kind == PrimitiveKind::DrawText && !(p.format & DT_NOCLIP))
        painter_.setClipRect(DeviceRect(p.rect, m), Qt::IntersectClip);
    for (const TextLine& line : p.lines) {
        const QString text = QString::fromStdString(line.text);
        painter_.save();
        painter_.translate(Device(line.origin, m));
        // QPainter::rotate turns clockwise on a y-down device, so negating the escapement turns
        // the text counterclockwise about the line's origin.
        painter_.rotate(-font.escapement);
        if (p.bkMode == OPAQUE)
            painter_.fillRect(QRectF(0, 0, font.Advance(text), font.CellHeight()), ToQColor(p.bkColor));
        painter_.setPen(ToQColor(p.textColor));
        // drawText places the baseline, so dropping it by the ascent makes the origin the top of
        // the text cell and the glyphs hang below it.
        painter_.drawText(QPointF(0, font.ascent), text);
        painter_.restore();
    }
}

}  // namespace zave::draw
