/*
 * Implements the annotation items. The base item keeps a rectangle and a logical pen and brush,
 * with the GDI pen and brush made from them, and eight resize handles numbered clockwise from the
 * top-left corner. Lines, pen strokes, texts and channel items change the handles, the drawing or
 * the archived fields. Archiving writes the rectangle, pen and brush first, then each kind's own
 * fields, and on load remakes the GDI objects from what was read. DrawAt selects the item's pen
 * and brush, lets the kind draw, restores the old objects and adds the handles on screen only.
 */
#include "zave/document/item.h"

#include "zave/document/caliper_items.h"
#include "zave/document/item_dialogs.h"
#include "zave/document/items.h"
#include "zave/document/mervane_doc.h"
#include "zave/document/palette_colors.h"

#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/sound.h"

#include <algorithm>
#include <cstring>

namespace {

// Half of a span, rounded down.
LONG Half(LONG span) { return span >> 1; }

// One function both writes and reads, so the order rectangle, pen, brush is the same on both sides
// and a stored item reads back field for field.
void SerializeItemPart(zave::CArchive& ar, RECT& rect, LOGPEN& pen, LOGBRUSH& brush)
{
    if (ar.IsStoring())
        ar << rect << pen << brush;
    else
        ar >> rect >> pen >> brush;
}

// The selected item is one for the whole program, not one per document; this file sets and reads
// it only through the two functions below.
CItem* g_SelectedItem = nullptr;

}  // namespace

CItem* GetSelectedItem() { return g_SelectedItem; }

void SetSelectedItem(CItem* item) { g_SelectedItem = item; }

// ---- CItem ---------------------------------------------------------------------------------

CItem::CItem()
    : m_HandleBrush(GetSysColor(COLOR_BTNFACE)),
      m_HandlePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW))
{
    // The line width is kLineWidth and both colours are the ones currently chosen; the pen and
    // brush objects are made from these descriptions so that drawing uses them.
    m_LogPen.lopnStyle = PS_SOLID;
    m_LogPen.lopnWidth = POINT{kLineWidth, 0};
    m_LogPen.lopnColor = GetSelectedLineColor();
    m_LogBrush.lbStyle = BS_SOLID;
    m_LogBrush.lbColor = GetSelectedFillColor();
    m_LinePen.CreatePenIndirect(&m_LogPen);
    m_FillBrush.CreateBrushIndirect(&m_LogBrush);
}

void CItem::Serialize(zave::CArchive& ar)
{
    zave::CObject::Serialize(ar);
    SerializeItemPart(ar, m_Rect, m_LogPen, m_LogBrush);
    // On load the old GDI objects are deleted and made again from the read descriptions; without
    // this the item would keep drawing in its constructor's colours.
    if (ar.IsLoading()) {
        m_LinePen.DeleteObject();
        m_LinePen.CreatePenIndirect(&m_LogPen);
        m_FillBrush.DeleteObject();
        m_FillBrush.CreateBrushIndirect(&m_LogBrush);
    }
}

void CItem::Invalidate()
{
    // An item not yet added to a document has no views to redraw; otherwise every view gets hint 1
    // and this item.
    if (m_pDocument)
        m_pDocument->UpdateAllViews(nullptr, 1, this);
}

// The base item only plays a tone on a double click; the text item opens its dialog instead.
void CItem::OnDoubleClick() { zave::sound::CurrentPlayer()->PlayTone(1000, 100); }

void CItem::MoveBy(LONG dx, LONG dy)
{
    m_Rect.left += dx;
    m_Rect.right += dx;
    m_Rect.top += dy;
    m_Rect.bottom += dy;
}

UINT CItem::GetHandleCursor(SHORT handle)
{
    // Opposite handles share a cursor: corners 1 and 5 get the NW-SE arrow, 3 and 7 the NE-SW one,
    // 2 and 6 vertical, 4 and 8 horizontal; any other number, such as 0 for the body, gets the
    // move cursor.
    switch (handle) {
    case 1:
    case 5:
        return IDC_SIZENWSE;
    case 2:
    case 6:
        return IDC_SIZENS;
    case 3:
    case 7:
        return IDC_SIZENESW;
    case 4:
    case 8:
        return IDC_SIZEWE;
    default:
        return IDC_SIZEALL;
    }
}

void CItem::MoveHandle(SHORT handle, LONG dx, LONG dy)
{
    RECT& r = m_Rect;
    // Only the edges that meet at the handle move; handle 3 with dx 5 and dy -2 moves the right
    // edge by 5 and the top by -2. Dragging past the opposite edge leaves the rectangle inverted,
    // which is why handle squares are normalised before use.
    switch (handle) {
    case 1: r.left += dx; r.top += dy; break;
    case 2: r.top += dy; break;
    case 3: r.right += dx; r.top += dy; break;
    case 4: r.right += dx; break;
    case 5: r.right += dx; r.bottom += dy; break;
    case 6: r.bottom += dy; break;
    case 7: r.left += dx; r.bottom += dy; break;
    case 8: r.left += dx; break;
    default: break;
    }
}

SHORT CItem::HitTest(LONG x, LONG y)
{
    // Returns the first handle whose square holds the point, so a lower number wins where squares
    // overlap; 0 means inside the body and -1 outside.
    const SHORT count = GetHandleCount();
    for (SHORT handle = 1; handle <= count; ++handle) {
        if (Contains(Normalized(GetHandleRect(handle)), x, y))
            return handle;
    }
    // The rectangle as stored: one drawn downwards (top > bottom) holds no point here.
    return Contains(m_Rect, x, y) ? SHORT(0) : SHORT(-1);
}

void CItem::SetRect(LONG left, LONG top, LONG right, LONG bottom) { m_Rect = RECT{left, top, right, bottom}; }

POINT CItem::GetHandlePoint(SHORT handle) const
{
    const RECT& r = m_Rect;
    // Half rounds down: for left 10 and right 15 the middle handles sit at x 12.
    const LONG midX = r.left + Half(r.right - r.left);
    const LONG midY = r.top + Half(r.bottom - r.top);
    switch (handle) {
    case 1: return POINT{r.left, r.top};
    case 2: return POINT{midX, r.top};
    case 3: return POINT{r.right, r.top};
    case 4: return POINT{r.right, midY};
    case 5: return POINT{r.right, r.bottom};
    case 6: return POINT{midX, r.bottom};
    case 7: return POINT{r.left, r.bottom};
    case 8: return POINT{r.left, midY};
    default: return POINT{};
    }
}

RECT CItem::HandleSquare(POINT p)
{
    // A square 2 * kHandleHalf wide centred on the point.
    return RECT{p.x - kHandleHalf, p.y - kHandleHalf, p.x + kHandleHalf, p.y + kHandleHalf};
}

RECT CItem::Normalized(RECT r)
{
    // Swaps so that left <= right and top <= bottom: {30, 5, 10, 20} becomes {10, 5, 30, 20}.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

RECT CItem::GetHandleRect(SHORT handle)
{
    // A number outside 1..GetHandleCount gives an empty rectangle rather than a square at the
    // origin.
    if (handle < 1 || handle > GetHandleCount())
        return RECT{};
    return HandleSquare(GetHandlePoint(handle));
}

void CItem::SetLineColor(COLORREF color)
{
    // The description changes first because the pen is made from it, then the views redraw with
    // the new pen.
    m_LogPen.lopnColor = color;
    m_LinePen.DeleteObject();
    m_LinePen.CreatePenIndirect(&m_LogPen);
    Invalidate();
}

void CItem::SetFillColor(COLORREF color)
{
    m_LogBrush.lbColor = color;
    m_FillBrush.DeleteObject();
    m_FillBrush.CreateBrushIndirect(&m_LogBrush);
    Invalidate();
}

void CItem::DrawAt(CDC* dc, DWORD origin, SHORT speed)
{
    if (!dc)
        return;
    const CPen oldPen = dc->SelectObject(m_LinePen);
    const CBrush oldBrush = dc->SelectObject(m_FillBrush);
    // Origin and speed are stored before Draw so that a kind can place itself by time; with no DC
    // nothing is drawn and they keep their old values.
    m_Origin = origin;
    m_Speed = speed;
    // White shapes are drawn for a black screen; on paper they print black.
    if (dc->IsPrinting() && m_LogPen.lopnColor == RGB(255, 255, 255))
        dc->SelectStockObject(BLACK_PEN);
    // The saved pen is put back afterwards even where the stock black pen replaced the item's, so
    // the DC is returned as it came.
    Draw(dc);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    if (!dc->IsPrinting())
        DrawTracker(dc);
}

void CItem::DrawTracker(CDC* dc)
{
    if (!m_Selected)
        return;
    // Each handle is drawn as a button-face square with a shadow outline, and then its left and
    // bottom edges are drawn over in the highlight colour; the old pen and brush are put back
    // after every handle.
    const CPen highlight(PS_SOLID, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
    const SHORT count = GetHandleCount();
    for (SHORT handle = 1; handle <= count; ++handle) {
        const RECT square = Normalized(GetHandleRect(handle));
        const CPen oldPen = dc->SelectObject(m_HandlePen);
        const CBrush oldBrush = dc->SelectObject(m_HandleBrush);
        dc->Rectangle(&square);
        dc->SelectObject(highlight);
        dc->MoveTo(square.right, square.bottom);
        dc->LineTo(square.left, square.bottom);
        dc->LineTo(square.left, square.top);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
}

// ---- rectangles and lines ------------------------------------------------------------------

void CRectItem::Draw(CDC* dc) { dc->Rectangle(&m_Rect); }

RECT CLineItem::GetHandleRect(SHORT handle)
{
    // A line has only two handles, at its two ends; its rectangle holds the end points as drawn
    // and is never normalised.
    if (handle == 1)
        return HandleSquare(POINT{m_Rect.left, m_Rect.top});
    if (handle == 2)
        return HandleSquare(POINT{m_Rect.right, m_Rect.bottom});
    return RECT{};
}

void CLineItem::MoveHandle(SHORT handle, LONG dx, LONG dy)
{
    if (handle == 1) {
        m_Rect.left += dx;
        m_Rect.top += dy;
    } else if (handle == 2) {
        m_Rect.right += dx;
        m_Rect.bottom += dy;
    }
}

BOOL CLineItem::IsInTimeWindow(LONG a, LONG b)
{
    // True where either end's x lies strictly between a and b: with a 100 and b 200, a line from x
    // 50 to x 250 gives false.
    return (a < m_Rect.left && m_Rect.left < b) || (a < m_Rect.right && m_Rect.right < b);
}

void CLineItem::Draw(CDC* dc)
{
    dc->MoveTo(m_Rect.left, m_Rect.top);
    dc->LineTo(m_Rect.right, m_Rect.bottom);
}

// ---- pen strokes ---------------------------------------------------------------------------

void CPenItem::Serialize(zave::CArchive& ar)
{
    CItem::Serialize(ar);
    zave::SerializeArray(ar, m_Points);
}

SHORT CPenItem::GetHandleCount()
{
    // Each point is a handle; the count is capped at 0x7FFF so that it fits a SHORT.
    return SHORT(std::min<std::size_t>(m_Points.size(), 0x7FFF));
}

RECT CPenItem::GetHandleRect(SHORT handle)
{
    if (handle < 1 || handle > GetHandleCount())
        return RECT{};
    // Handle n is point n - 1.
    return HandleSquare(m_Points[std::size_t(handle - 1)]);
}

void CPenItem::MoveHandle(SHORT handle, LONG dx, LONG dy)
{
    if (handle < 1 || handle > GetHandleCount())
        return;
    POINT& p = m_Points[std::size_t(handle - 1)];
    p.x += dx;
    p.y += dy;
}

void CPenItem::MoveBy(LONG dx, LONG dy)
{
    // Only the points move; GetBounds derives the rectangle from them again.
    for (POINT& p : m_Points) {
        p.x += dx;
        p.y += dy;
    }
}

RECT CPenItem::GetBounds()
{
    // A stroke without points (only from a file) keeps the rectangle it was read with.
    if (m_Points.empty())
        return m_Rect;
    // The box starts at the first point and widens to cover every point: (5, 9) and (2, 12) give
    // {2, 9, 5, 12}. It is also stored in m_Rect so the rectangle follows the stroke.
    RECT r{m_Points.front().x, m_Points.front().y, m_Points.front().x, m_Points.front().y};
    for (const POINT& p : m_Points) {
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y);
        r.bottom = std::max(r.bottom, p.y);
    }
    m_Rect = r;
    return m_Rect;
}

void CPenItem::Draw(CDC* dc)
{
    // A stroke read without points has nothing to draw.
    if (!m_Points.empty())
        dc->Polyline(m_Points.data(), int(m_Points.size()));
}

// ---- text boxes ----------------------------------------------------------------------------

CTextItem::CTextItem(const RECT& rect, const std::string& text) : m_Text(text), m_PointSize(kDefaultPoints)
{
    m_Rect = rect;
    // A negative height asks GDI for the character height rather than the cell height.
    m_LogFont.lfHeight = -PointsToLogical(kDefaultPoints);
    m_LogFont.lfWeight = FW_NORMAL;
    std::strcpy(m_LogFont.lfFaceName, "Arial");
    MakeFont();
}

void CTextItem::MakeFont()
{
    // A face name read from a file may fill all 32 bytes; the font is made from a copy that
    // ends within them, while the description keeps the bytes as read.
    LOGFONTA font = m_LogFont;
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(&font);
}

void CTextItem::Serialize(zave::CArchive& ar)
{
    CItem::Serialize(ar);
    if (ar.IsStoring()) {
        // Text, point size, then font description, the same on both sides; after a load the font
        // object is remade from the description read.
        ar << m_Text << m_PointSize << m_LogFont;
    } else {
        ar >> m_Text >> m_PointSize >> m_LogFont;
        MakeFont();
    }
}

void CTextItem::Draw(CDC* dc)
{
    const CFont oldFont = dc->SelectObject(m_Font);
    const bool whiteOnPaper = dc->IsPrinting() && m_LogPen.lopnColor == RGB(255, 255, 255);
    // The text takes the pen's colour, with white printed as black, over a transparent background;
    // the DC's colour, mode and font are restored afterwards.
    const COLORREF oldColor = dc->SetTextColor(whiteOnPaper ? RGB(0, 0, 0) : m_LogPen.lopnColor);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    RECT rect = m_Rect;
    dc->DrawText(m_Text, &rect, DT_WORDBREAK);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
    dc->SelectObject(oldFont);
}

void CTextItem::ApplyTextDialog(const CTextDialog& dialog)
{
    m_Text = dialog.m_Text;
    // The pen is remade because Draw takes the text colour from it.
    m_LogPen.lopnColor = dialog.m_Color;
    m_LinePen.DeleteObject();
    m_LinePen.CreatePenIndirect(&m_LogPen);
    m_LogFont = dialog.m_LogFont;
    // The dialog returns the height in points; it is kept as the point size and turned into
    // logical units before the font is made.
    m_PointSize = SHORT(m_LogFont.lfHeight);
    m_LogFont.lfHeight = PointsToLogical(m_PointSize);
    MakeFont();
    Invalidate();
}

void CTextItem::OnDoubleClick()
{
    CTextDialog dialog(m_LogFont, m_Text, m_LogPen.lopnColor, AfxGetMainWnd());
    // A cancelled dialog leaves the item unchanged.
    if (dialog.DoModal() == IDOK)
        ApplyTextDialog(dialog);
}

// ---- channel items -------------------------------------------------------------------------

void CChannelItem::Serialize(zave::CArchive& ar)
{
    CItem::Serialize(ar);
    // Both texts, both values, then the channel, the same order in both directions after the base
    // part.
    if (ar.IsStoring())
        ar << m_FirstText << m_SecondText << m_FirstValue << m_SecondValue << m_Channel;
    else
        ar >> m_FirstText >> m_SecondText >> m_FirstValue >> m_SecondValue >> m_Channel;
}

// ---- registry ------------------------------------------------------------------------------

void RegisterItemClasses()
{
    // Registers the base, the five kinds in this file and the two caliper kinds.
    zave::RuntimeClass<CItem>();
    zave::RuntimeClass<CRectItem>();
    zave::RuntimeClass<CLineItem>();
    zave::RuntimeClass<CPenItem>();
    zave::RuntimeClass<CTextItem>();
    zave::RuntimeClass<CChannelItem>();
    zave::RuntimeClass<CCaliperItem>();
    zave::RuntimeClass<CCaliperVoltageItem>();
}
