/*
 * Draws a horizontal slider by hand and lets the user drag store-zone edges on it. The channel
 * shows the document's store zones in red and an optional range in blue. Below it sit triangle
 * markers for each zone's ends and an arrow at the range start, and above them a five-sided thumb.
 * The zones are read again from the document (the slider's own, or the main frame's active one) on
 * every paint and mouse event. Dragging a zone marker moves that zone's start or end, reports the
 * change in length to the document, and refreshes all views on release.
 */
#include "zave/shell/mac_slider.h"

#include "zave/document/mervane_doc.h"
#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/widgets/ui_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using zave::widgets::ToColorRef;
using zave::widgets::ToQColor;

namespace {

// COLORREF values are 0x00BBGGRR, so 0xFF is pure red and 0xFF0000 pure blue.
constexpr COLORREF kZoneRed = 0x000000FF;
constexpr COLORREF kRangeBlue = 0x00FF0000;
constexpr COLORREF kZoneMarkerPen = 0x0039B6FF;
constexpr COLORREF kRangeMarkerPen = 0x00FF8000;
constexpr int kThumbWidth = 11;

}  // namespace

CMacSliderCtrl::CMacSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // The relief shades come from the palette's button colour at construction.
    BuildShades(ToColorRef(palette().color(QPalette::Button)));
    // Mouse tracking delivers moves with no button held, so the cursor can change over zone
    // markers.
    setMouseTracking(true);
}

CMacSliderCtrl::~CMacSliderCtrl() = default;

// m_Light2 is lightened twice, from the already lightened m_Light1. The thumb and the channel edge
// use these shades.
void CMacSliderCtrl::BuildShades(COLORREF face)
{
    m_Face = face;
    m_Light1 = zave::shell::LightenColor(face, 51);
    m_Light2 = zave::shell::LightenColor(m_Light1, 51);
    m_Dark1 = zave::shell::DarkenColor(face, 51);
}

void CMacSliderCtrl::BeginRange(LONG position)
{
    // A new range starts with zero width at `position`, and SetRangeEnd stretches it. ClearRange
    // uses -1 for both ends.
    m_RangeStart = m_RangeEnd = position;
    update();
}

void CMacSliderCtrl::SetRangeEnd(LONG position)
{
    m_RangeEnd = position;
    update();
}

void CMacSliderCtrl::ClearRange()
{
    m_RangeStart = m_RangeEnd = -1;
    update();
}

CMervaneDoc* CMacSliderCtrl::GetDocument() const
{
    if (m_Document)
        return m_Document;
    // Without a set document, the slider falls back to the main frame's active document. It
    // returns null when there is no frame or that document is not a CMervaneDoc.
    CFrameWnd* frame = AfxGetMainWnd();
    return frame ? dynamic_cast<CMervaneDoc*>(frame->GetActiveDocument()) : nullptr;
}

std::vector<zave::shell::ZoneSpan> CMacSliderCtrl::Zones() const
{
    // This is empty when there is no document, so nothing zone-related is drawn or hit.
    std::vector<zave::shell::ZoneSpan> zones;
    if (CMervaneDoc* document = GetDocument()) {
        for (const CStoreZone* zone : document->GetStoreZones())
            zones.push_back({zone->GetStart(), zone->GetEnd()});
    }
    return zones;
}

zave::shell::SliderGeometry CMacSliderCtrl::Geometry() const { return {minimum(), maximum(), width()}; }

RECT CMacSliderCtrl::ClientRect() const { return RECT{0, 0, width(), height()}; }

void CMacSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    DrawChannel(painter);
    DrawTics(painter);
    DrawThumb(painter);
}

void CMacSliderCtrl::DrawChannel(QPainter& painter)
{
    const zave::shell::SliderGeometry geometry = Geometry();
    // The channel is 8 pixels tall and centred vertically; a height of 30 puts its top at 11.
    const int top = height() / 2 - 4;
    const QRect channel(0, top, width() - 1, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    painter.drawRoundedRect(channel, 2, 2);
    // Sunken edge: dark above and left, light below and right.
    painter.setPen(ToQColor(m_Dark1));
    painter.drawLine(channel.topLeft(), channel.topRight());
    painter.drawLine(channel.topLeft(), channel.bottomLeft());
    painter.setPen(ToQColor(m_Light2));
    painter.drawLine(channel.bottomLeft(), channel.bottomRight());
    painter.drawLine(channel.topRight(), channel.bottomRight());
    // Zone and range fills are inset one pixel from the left and two from the top and bottom, so
    // the sunken edge stays visible.
    const QRect inner = channel.adjusted(1, 2, 0, -2);
    for (const zave::shell::ZoneSpan& zone : Zones()) {
        if (!zone.Shown())
            continue;
        const int a = geometry.PixelOf(LONG(zone.start));
        const int b = geometry.PixelOf(LONG(zone.end));
        painter.fillRect(QRect(QPoint(a, inner.top()), QPoint(b, inner.bottom())), ToQColor(kZoneRed));
    }
    // The range ends are put in order first, since the end may lie before the start.
    if (HasRange()) {
        const int a = geometry.PixelOf(m_RangeStart);
        const int b = geometry.PixelOf(m_RangeEnd);
        painter.fillRect(QRect(QPoint(std::min(a, b), inner.top()), QPoint(std::max(a, b), inner.bottom())),
                         ToQColor(kRangeBlue));
    }
}

void CMacSliderCtrl::DrawTics(QPainter& painter)
{
    const zave::shell::SliderGeometry geometry = Geometry();
    const RECT client = ClientRect();
    const int bottom = client.bottom - 1;
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const zave::shell::ZoneSpan& zone : Zones()) {
        if (!zone.Shown())
            continue;
        // The start triangle's pixel is kept at least 2 from the left edge. The end triangle's
        // edge is kept within the right edge, and it is drawn mirrored 4 to 14 pixels left of it.
        const int t = std::max<int>(geometry.PixelOf(LONG(zone.start)), client.left + 2);
        const int w = std::min<int>(client.right, client.left + geometry.PixelOf(LONG(zone.end)));
        painter.setPen(ToQColor(kZoneMarkerPen));
        painter.setBrush(ToQColor(kZoneRed));
        const QPoint start[3] = {{client.left + t, bottom - 10}, {client.left + t, bottom}, {client.left + t + 10, bottom}};
        painter.drawPolygon(start, 3);
        const QPoint end[3] = {{w - 4, bottom - 10}, {w - 4, bottom}, {w - 14, bottom}};
        painter.drawPolygon(end, 3);
    }
    if (HasRange()) {
        // The range arrow is a seven-point upward arrow, 10 pixels tall, spanning q+1 to q+9 at
        // the range start's pixel.
        const int b = std::max<int>(geometry.PixelOf(m_RangeStart), client.left + 2);
        const int q = client.left + b;
        const int r = bottom - 10;
        const QPoint arrow[7] = {{q + 5, r},      {q + 1, r + 4},  {q + 4, r + 4}, {q + 4, bottom},
                                 {q + 7, bottom}, {q + 7, r + 4}, {q + 9, r + 4}};
        painter.setPen(ToQColor(kRangeMarkerPen));
        painter.setBrush(ToQColor(kRangeBlue));
        painter.drawPolygon(arrow, 7);
    }
}

void CMacSliderCtrl::DrawThumb(QPainter& painter)
{
    const bool pressed = isSliderDown();
    const COLORREF face = m_Face;
    // While the thumb is pressed it is drawn with shades one step darker. They are rebuilt from
    // the saved face at the end; otherwise every later paint would stay dark.
    if (pressed)
        BuildShades(zave::shell::DarkenColor(face, 51));
    const zave::shell::SliderGeometry geometry = Geometry();
    int centre = geometry.PixelOf(value());
    // The clamp keeps the 11-pixel thumb inside the widget; with width 100 the centre stays within
    // 5..94. The inner max avoids an inverted range in very narrow widgets.
    centre = std::clamp(centre, kThumbWidth / 2, std::max(kThumbWidth / 2, width() - 1 - kThumbWidth / 2));
    const QRect thumb(centre - kThumbWidth / 2, 1, kThumbWidth, std::max(8, height() - 11));
    // Pointing down: a five-sided thumb, lit on the upper left, shaded on the lower right.
    QPainterPath path;
    path.moveTo(thumb.left(), thumb.top());
    path.lineTo(thumb.right(), thumb.top());
    path.lineTo(thumb.right(), thumb.bottom() - kThumbWidth / 2);
    path.lineTo(thumb.center().x(), thumb.bottom());
    path.lineTo(thumb.left(), thumb.bottom() - kThumbWidth / 2);
    path.closeSubpath();
    painter.setPen(palette().color(QPalette::Shadow));
    painter.setBrush(ToQColor(m_Face));
    painter.drawPath(path);
    painter.setPen(ToQColor(m_Light2));
    painter.drawLine(thumb.left() + 1, thumb.top() + 1, thumb.right() - 1, thumb.top() + 1);
    painter.drawLine(thumb.left() + 1, thumb.top() + 1, thumb.left() + 1, thumb.bottom() - kThumbWidth / 2);
    painter.setPen(ToQColor(m_Dark1));
    painter.drawLine(thumb.right() - 1, thumb.top() + 1, thumb.right() - 1, thumb.bottom() - kThumbWidth / 2);
    // The grip lines alternate light and dark, starting light. At the fixed width of 11 there are
    // seven of them.
    if (isEnabled() && thumb.width() > 5) {
        const int offsets = thumb.width() > 9 ? 7 : 4;
        for (int i = 1; i <= offsets; ++i) {
            painter.setPen(ToQColor(i % 2 ? m_Light1 : m_Dark1));
            const int y = thumb.top() + 2 + i;
            painter.drawLine(thumb.left() + 3, y, thumb.right() - 3, y);
        }
    }
    if (pressed)
        BuildShades(face);
}

void CMacSliderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
        // A left press on a zone marker starts a drag. It is not passed to QSlider, so the value
        // does not jump to the click.
        if (const auto hit = zave::shell::HitZoneMarker(Zones(), Geometry(), ClientRect(), point)) {
            m_DraggedZone = hit->zone;
            m_DraggedStart = hit->startMarker;
            setCursor(Qt::SizeHorCursor);
            return;  // the slider itself does not see the click
        }
    }
    QSlider::mousePressEvent(event);
}

void CMacSliderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_DraggedZone < 0) {
        const bool over = zave::shell::HitZoneMarker(Zones(), Geometry(), ClientRect(), POINT{at.x(), at.y()}).has_value();
        setCursor(over ? Qt::SizeHorCursor : Qt::ArrowCursor);
        QSlider::mouseMoveEvent(event);
        return;
    }
    CMervaneDoc* document = GetDocument();
    // The zone list may have shrunk since the press; a stale index ends the move without change.
    if (!document || m_DraggedZone >= int(document->GetStoreZones().size()))
        return;
    const LONG position = Geometry().PositionAt(at.x());
    const auto accepted =
        zave::shell::AcceptZoneDrag(Zones(), m_DraggedZone, m_DraggedStart, position, minimum(), maximum());
    // No value means the move was refused, and the zone stays as it was.
    if (!accepted)
        return;
    CStoreZone* zone = document->GetStoreZones()[std::size_t(m_DraggedZone)];
    const int oldLength = zone->GetLength();
    if (m_DraggedStart)
        zone->SetStart(*accepted);
    else
        zone->SetEnd(*accepted);
    // The document's stored-sample count follows the zone's change in GetLength; a zone that grows
    // by 50 adds 50.
    document->AddStoredSamples(zone->GetLength() - oldLength);
    update();
}

void CMacSliderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    // All views are refreshed once when the drag ends, not on every move. m_DraggedZone then
    // returns to -1, meaning no drag.
    if (m_DraggedZone >= 0) {
        if (CMervaneDoc* document = GetDocument())
            document->UpdateAllViews(nullptr);
    }
    m_DraggedZone = -1;
    setCursor(Qt::ArrowCursor);
}
