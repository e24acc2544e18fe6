/*
 * Turns TextOut and DrawText calls into placed lines of text. Text is measured with the DeviceFont
 * in device pixels, where it stands upright; positions are worked out there and converted back to
 * logical points through the Mapping. PlaceTextOut moves one line from its reference point by the
 * alignment, turned by the font's escapement. PlaceDrawText strips prefixes, expands tabs, splits
 * and wraps the text, shortens lines with an ellipsis and stacks them from the rectangle's top.
 * Both return a TextPlacement with logical origins, widths, line height and DrawText's height;
 * PlaceDrawText also fills the DT_CALCRECT rectangle.
 */
#include "text_layout.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zave::draw {

namespace {

struct DevicePoint {
    double x;
    double y;
};

// Takes off the window origin, scales, then adds the viewport origin; ToLogical undoes this in
// reverse and rounds to the nearest unit.
DevicePoint ToDevice(double x, double y, const Mapping& m)
{
    return {m.LogicalToDeviceX(x - m.GetWindowOrg().x) + m.GetViewportOrg().x,
            m.LogicalToDeviceY(y - m.GetWindowOrg().y) + m.GetViewportOrg().y};
}

POINT ToLogical(DevicePoint d, const Mapping& m)
{
    return {LONG(std::lround(m.DeviceToLogicalX(d.x - m.GetViewportOrg().x) + m.GetWindowOrg().x)),
            LONG(std::lround(m.DeviceToLogicalY(d.y - m.GetViewportOrg().y) + m.GetWindowOrg().y))};
}

// The absolute value keeps a size positive on an axis that runs the other way, such as
// MM_HIMETRIC's upward y.
LONG LogicalWidth(double deviceWidth, const Mapping& m)
{
    return LONG(std::lround(std::abs(m.DeviceToLogicalX(deviceWidth))));
}

LONG LogicalHeight(double deviceHeight, const Mapping& m)
{
    return LONG(std::lround(std::abs(m.DeviceToLogicalY(deviceHeight))));
}

// "&x" marks a mnemonic and is drawn as "x"; "&&" is one ampersand.
QString StripPrefixes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // An ampersand followed by any character is skipped and that character kept, so "&File &&
    // Print" becomes "File & Print"; a final lone ampersand is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out += text[i];
    }
    return out;
}

QString ExpandTabs(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\t') {
            // Pads with at least one blank up to the next multiple of 8 characters of output, so
            // "ab\t" becomes "ab" and six blanks.
            do
                out += u' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// Greedy word wrap: as many blank-separated words as fit; a word wider than the line stands
// alone (clipped), as the drawing code expects rather than being split.
QStringList WrapParagraph(const QString& paragraph, double width, const DeviceFont& font)
{
    QStringList lines;
    QString line;
    qsizetype i = 0;
    // Each step takes the blanks before the next word together with that word. The first word of a
    // line is always accepted, however wide. An overflowing word starts a new line without its
    // leading blanks. An empty paragraph still yields one empty line.
    while (i < paragraph.size()) {
        qsizetype end = i;
        while (end < paragraph.size() && paragraph[end] == u' ')
            ++end;
        while (end < paragraph.size() && paragraph[end] != u' ')
            ++end;
        const QString candidate = line + paragraph.mid(i, end - i);
        if (!line.isEmpty() && font.Advance(candidate) > width) {
            lines << line;
            qsizetype start = i;
            while (start < end && paragraph[start] == u' ')
                ++start;
            line = paragraph.mid(start, end - start);
        } else {
            line = candidate;
        }
        i = end;
    }
    lines << line;
    return lines;
}

QString EndEllipsis(const QString& line, double width, const DeviceFont& font)
{
    if (font.Advance(line) <= width)
        return line;
    const QString dots = QStringLiteral("...");
    QString head = line;
    // Chops one character at a time; when nothing fits, only "..." is left, which may itself be
    // wider than the line.
    while (!head.isEmpty() && font.Advance(head + dots) > width)
        head.chop(1);
    return head + dots;
}

}  // namespace

TextPlacement PlaceTextOut(int x, int y, std::string_view text, UINT align, const DeviceFont& font,
                           const Mapping& mapping)
{
    const QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const double width = font.Advance(qtext);
    const double height = font.CellHeight();
    double dx = 0;
    // TA_CENTER shares a bit with TA_RIGHT, and TA_BASELINE shares one with TA_BOTTOM, so the
    // wider flag is tested whole and first.
    if ((align & TA_CENTER) == TA_CENTER)
        dx = -width / 2;
    else if (align & TA_RIGHT)
        dx = -width;
    double dy = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        dy = -font.ascent;
    else if (align & TA_BOTTOM)
        dy = -height;
    // The offset turns with the text; a counter-clockwise turn on a device whose y grows down.
    const double angle = font.escapement * std::numbers::pi / 180.0;
    const DevicePoint anchor = ToDevice(x, y, mapping);
    // Worked example: escapement -900 with TA_RIGHT gives dx = -width and dy = 0, so the corner
    // lands `width` device pixels above the anchor, and the text then reads downwards from there.
    const DevicePoint corner{anchor.x + dx * std::cos(angle) + dy * std::sin(angle),
                             anchor.y - dx * std::sin(angle) + dy * std::cos(angle)};
    TextPlacement placement;
    placement.lineHeight = LogicalHeight(height, mapping);
    placement.lines.push_back({std::string(text), ToLogical(corner, mapping), LogicalWidth(width, mapping)});
    // TextOut's height is one cell.
    placement.height = int(placement.lineHeight);
    return placement;
}

TextPlacement PlaceDrawText(std::string_view text, const RECT& rect, UINT format, const DeviceFont& font,
                            const Mapping& mapping)
{
    QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (!(format & DT_NOPREFIX))
        qtext = StripPrefixes(qtext);
    if (format & DT_EXPANDTABS)
        qtext = ExpandTabs(qtext);

    const DevicePoint a = ToDevice(rect.left, rect.top, mapping);
    const DevicePoint b = ToDevice(rect.right, rect.bottom, mapping);
    // Sorting the device corners makes the box independent of which way each logical axis runs.
    const double left = std::min(a.x, b.x);
    const double right = std::max(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const double bottom = std::max(a.y, b.y);
    const double width = right - left;
    // Lines step by a whole number of logical units, as a text metric's height is one.
    const double lineHeight = std::abs(mapping.LogicalToDeviceY(double(LogicalHeight(font.CellHeight(), mapping))));

    QStringList lines;
    if (format & DT_SINGLELINE) {
        QString line = qtext;
        // A single line drops its breaks, so "one\ntwo" draws as "onetwo".
        line.remove(u'\r');
        line.remove(u'\n');
        lines << line;
    } else {
        QString normalized = qtext;
        // CRLF and lone CR both become LF, so each paragraph is split the same way.
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalized.replace(u'\r', u'\n');
        for (const QString& paragraph : normalized.split(u'\n')) {
            if (format & DT_WORDBREAK)
                lines << WrapParagraph(paragraph, width, font);
            else
                lines << paragraph;
        }
    }
    if (format & DT_END_ELLIPSIS) {
        // The ellipsis is applied per line, after wrapping.
        for (QString& line : lines)
            line = EndEllipsis(line, width, font);
    }

    double y = top;
    const bool singleLine = format & DT_SINGLELINE;
    // Vertical centring and bottom alignment apply only to single lines; wrapped text always
    // starts at the top.
    if (singleLine && (format & DT_VCENTER))
        y = top + (bottom - top - lineHeight) / 2;
    else if (singleLine && (format & DT_BOTTOM))
        y = bottom - lineHeight;

    TextPlacement placement;
    placement.lineHeight = LogicalHeight(lineHeight, mapping);
    double widest = 0;
    for (const QString& line : lines) {
        const double lineWidth = font.Advance(line);
        widest = std::max(widest, lineWidth);
        double x = left;
        // When both flags are set, DT_CENTER wins.
        if (format & DT_CENTER)
            x = left + (width - lineWidth) / 2;
        else if (format & DT_RIGHT)
            x = right - lineWidth;
        placement.lines.push_back({line.toStdString(), ToLogical({x, y}, mapping), LogicalWidth(lineWidth, mapping)});
        y += lineHeight;
    }
    // The height covers every stacked line, converted back to logical units.
    placement.height = int(LogicalHeight(y - top, mapping));

    // The calculated rectangle keeps its left and top corner and takes the text's size, each
    // edge moving the way its axis runs.
    placement.calcRect = rect;
    const double logicalWidth = std::abs(mapping.DeviceToLogicalX(widest));
    const double logicalHeight = std::abs(mapping.DeviceToLogicalY(lineHeight * double(lines.size())));
    // The text's size takes the sign of each axis's scale, so with y upwards bottom = top -
    // height, e.g. -1000 - height.
    placement.calcRect.right = rect.left + LONG(std::lround(mapping.ScaleX() > 0 ? logicalWidth : -logicalWidth));
    placement.calcRect.bottom = rect.top + LONG(std::lround(mapping.ScaleY() > 0 ? logicalHeight : -logicalHeight));
    return placement;
}

}  // namespace zave::draw
