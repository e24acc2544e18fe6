#pragma once
// What a device context hands to the device it draws on: each primitive in logical
// coordinates with the pen, brush, font and text state it was drawn with, and the mapping in
// force. A back end turns it into pixels (QPainter on a widget, an image or a printer) or
// keeps it (the recorder that tests read).

#include "zave/draw/gdi.h"
#include "zave/draw/mapping.h"

#include <QImage>

#include <string>
#include <vector>

namespace zave::draw {

struct DeviceInfo {
    int width = 0;    // drawable area in device pixels
    int height = 0;
    int horzRes = 0;  // HORZRES/VERTRES: the whole screen for a window, the page for a printer
    int vertRes = 0;
    int dpiX = 96;
    int dpiY = 96;
    int physicalWidth = 0;    // paper size and printable offset, in device pixels (printers)
    int physicalHeight = 0;
    int physicalOffsetX = 0;
    int physicalOffsetY = 0;
    bool printing = false;
};

enum class PrimitiveKind {
    Line,        // points[0] to points[1]
    Polyline,    // points
    Polygon,     // points, filled alternately
    Rectangle,   // rect, pen outline and brush fill
    Ellipse,     // rect, pen outline and brush fill
    FillRect,    // rect filled with brush, no outline
    FocusRect,   // rect, dotted and inverting: drawn twice it is gone
    InvertRect,  // rect, colours inverted
    TextOut,     // text at points[0] with textAlign; lines holds the one placed run
    DrawText,    // text in rect with format; lines holds every placed line
    Image,       // image stretched from source into rect
};

// One laid-out line of text: its characters and the logical point of the top-left corner
// of its cell (for rotated text the corner the rotation turns about).
struct TextLine {
    std::string text;
    POINT origin{};
    LONG width = 0;  // logical
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct Primitive {
    PrimitiveKind kind = PrimitiveKind::Line;
    std::vector<POINT> points;
    RECT rect{};
    CPen pen;
    CBrush brush;
    CFont font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    UINT format = 0;      // DrawText format
    int rop2 = R2_COPYPEN;
    std::string text;     // UTF-8, as given (DrawText: before any prefix or ellipsis work)
    std::vector<TextLine> lines;
    LONG lineHeight = 0;  // logical cell height of the text's lines
    QImage image;
    RECT source{};        // pixels of the image
};

class DrawDevice {
public:
    virtual ~DrawDevice() = default;
    virtual DeviceInfo Info() const = 0;
    virtual void Draw(const Primitive& primitive, const Mapping& mapping) = 0;
};

}  // namespace zave::draw
