/*
 * Time and voltage calipers: items drawn over a signal pane that measure an interval between two
 * lines and show it as a label. Each kind keeps its lines in m_Rect, offers three drag handles,
 * lets clicks between its lines fall through to the signal, and toggles its label unit on right or
 * double click. Draw formats the label from the document's speed or the channel protocol. It also
 * records in m_LabelWidth how far the label sticks out past the lines. GetBounds adds that width,
 * so bounds are only right after a Draw.
 */
#include "zave/document/caliper_items.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/document/mervane_doc.h"

#include "zave/core/helpers.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT kBpmLabel = 2059;  // " %d bpm "
constexpr LONG kLabelFontHeight = 250;

// Only used on paper; on screen LabelStyle selects the stock ANSI_VAR_FONT instead.
CFont MakeLabelFont()
{
    CFont font;
    font.CreateFont(kLabelFontHeight, FW_NORMAL, "Arial");
    return font;
}

// The label's look: a white text on black on the screen, black on white on paper, in a box
// of the background; the caliper's own font on paper. Restores the device context after.
class LabelStyle {
public:
    LabelStyle(CDC* dc, const CFont& printFont) : dc_(dc)
    {
        const bool printing = dc->IsPrinting();
        oldFont_ = dc->SelectObject(printing ? printFont : CFont::Stock(ANSI_VAR_FONT));
        oldText_ = dc->SetTextColor(printing ? RGB(0, 0, 0) : RGB(255, 255, 255));
        oldBack_ = dc->SetBkColor(printing ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // OPAQUE fills the text box with the background colour, so the label stays readable over
        // the lines it crosses.
        oldMode_ = dc->SetBkMode(OPAQUE);
    }
    ~LabelStyle()
    {
        dc_->SetBkMode(oldMode_);
        dc_->SetBkColor(oldBack_);
        dc_->SetTextColor(oldText_);
        dc_->SelectObject(oldFont_);
    }
    // Not copyable, so the device context is restored exactly once.
    LabelStyle(const LabelStyle&) = delete;
    LabelStyle& operator=(const LabelStyle&) = delete;

private:
    CDC* dc_;
    CFont oldFont_;
    COLORREF oldText_;
    COLORREF oldBack_;
    int oldMode_;
};

// The item's own document comes first, then the view's; null when there is neither.
CMervaneDoc* DocumentOf(CMervaneDoc* own, const SignalPane* view)
{
    if (own)
        return own;
    return view ? view->GetDocument() : nullptr;
}

}  // namespace

// ---- time caliper --------------------------------------------------------------------------

CCaliperItem::CCaliperItem() : m_Font(MakeLabelFont()) {}

// The bars run from 0 to kSignalBottom; handles 1 and 2 drag the left and right bar, handle 3 the
// horizontal bar at m_BarY.
CCaliperItem::CCaliperItem(LONG left, LONG right, SignalPane* view) : m_pView(view), m_Font(MakeLabelFont())
{
    m_Rect = RECT{left, 0, right, kSignalBottom};
}

void CCaliperItem::Serialize(zave::CArchive& ar)
{
    // Only m_BarY is added to what CItem stores; the unit toggle and label width are not written.
    CItem::Serialize(ar);
    if (ar.IsStoring())
        ar << m_BarY;
    else
        ar >> m_BarY;
}

void CCaliperItem::OnRightClick()
{
    m_InMilliseconds = m_InMilliseconds ? FALSE : TRUE;
    Invalidate();
}

void CCaliperItem::OnDoubleClick() { OnRightClick(); }

// Bars span the full height, so only horizontal motion applies.
void CCaliperItem::MoveBy(LONG dx, LONG /*dy*/)
{
    m_Rect.left += dx;
    m_Rect.right += dx;
}

RECT CCaliperItem::GetHandleRect(SHORT handle)
{
    switch (handle) {
    // Handles 1 and 2 are 200 wide, centred on each bar and lying above the signal, from -200 to
    // 0; handle 3 is a 200 square on the left bar at m_BarY.
    case 1: return RECT{m_Rect.left - 100, -200, m_Rect.left + 100, 0};
    case 2: return RECT{m_Rect.right - 100, -200, m_Rect.right + 100, 0};
    case 3: return RECT{m_Rect.left - 100, m_BarY - 100, m_Rect.left + 100, m_BarY + 100};
    default: return RECT{};
    }
}

void CCaliperItem::MoveHandle(SHORT handle, LONG dx, LONG dy)
{
    if (handle == 1)
        m_Rect.left += dx;
    else if (handle == 2)
        m_Rect.right += dx;
    else if (handle == 3)
        m_BarY += dy;
}

UINT CCaliperItem::GetHandleCursor(SHORT handle) { return handle == 3 ? IDC_SIZENS : IDC_SIZEWE; }

// Strict comparisons leave a point exactly on a bar to CItem::HitTest; with crossed bars (left >
// right) nothing is excluded.
SHORT CCaliperItem::HitTest(LONG x, LONG y)
{
    // Between the bars lies the signal being measured, not the caliper.
    if (m_Rect.left < x && x < m_Rect.right)
        return -1;
    return CItem::HitTest(x, y);
}

RECT CCaliperItem::GetBounds()
{
    RECT r = m_Rect;
    // The label is drawn right of whichever bar is larger, so that side grows: left 1000, right
    // 400, label 300 gives left 1300.
    if (r.left > r.right)
        r.left += m_LabelWidth;
    else
        r.right += m_LabelWidth;
    return r;
}

// Live panes measure at the monitoring speed, others at the review protocol's speed; 0 when there
// is no document or review protocol.
SHORT CCaliperItem::GetMeasuringSpeed() const
{
    CMervaneDoc* document = DocumentOf(m_pDocument, m_pView);
    if (!document)
        return 0;
    if (m_pView && m_pView->IsLivePane())
        return document->GetMonitoringSpeed();
    const CGlobalProtocol* review = document->GetReviewProtocol();
    return review ? review->GetSpeed() : 0;
}

std::string CCaliperItem::FormatLabel(SHORT speed) const
{
    // Example with width 800, speed 25: ms is 800*10/25 = 320, bpm is 6000*25/800 = 187.5. Crossed
    // bars give a negative width and value.
    const LONG width = m_Rect.right - m_Rect.left;
    if (m_InMilliseconds)
        return FormatCLocale(" %d ms ", MulDiv(width, 10, speed));
    return FormatResourceString(kBpmLabel, MulDiv(6000, speed, width));
}

void CCaliperItem::Draw(CDC* dc)
{
    const LONG left = m_Rect.left;
    const LONG right = m_Rect.right;
    dc->MoveTo(left, 0);
    dc->LineTo(left, kSignalBottom);
    const LONG width = right - left;
    // The label is built before drawing because its extent decides where it goes.
    const std::string label = FormatLabel(GetMeasuringSpeed());
    dc->MoveTo(right, 0);
    dc->LineTo(right, kSignalBottom);
    dc->MoveTo(left, m_BarY);
    dc->LineTo(right, m_BarY);
    {
        LabelStyle style(dc, m_Font);
        const SIZE extent = dc->GetTextExtent(label);
        // It is centred when the gap exceeds the text by more than 100: width 1000 and text 600
        // put it at left + 200. Otherwise it sits 50 past the larger bar and its width is kept for
        // GetBounds.
        if (std::abs(width) > extent.cx + 100) {
            dc->TextOut(left + ((width - extent.cx) >> 1), m_BarY + (extent.cy >> 1), label);
            m_LabelWidth = 0;
        } else {
            dc->TextOut(std::max(right + 50, left + 50), m_BarY + (extent.cy >> 1), label);
            m_LabelWidth = extent.cx;
        }
    }
    // Drawn after the LabelStyle block has restored the device context.
    const POINT leftHead[] = {{left, m_BarY}, {left + 100, m_BarY + 50}, {left + 100, m_BarY - 50}};
    const POINT rightHead[] = {{right, m_BarY}, {right - 100, m_BarY + 50}, {right - 100, m_BarY - 50}};
    dc->Polyline(leftHead, 3);
    dc->Polyline(rightHead, 3);
}

// ---- voltage caliper -----------------------------------------------------------------------

CCaliperVoltageItem::CCaliperVoltageItem() : m_Font(MakeLabelFont()) {}

CCaliperVoltageItem::CCaliperVoltageItem(LONG x1, LONG x2, SignalPane* view, const std::string& channel)
    : m_Channel(channel), m_pView(view), m_Font(MakeLabelFont())
{
    // Only top and bottom matter here; Draw overwrites left and right with the pane's width.
    m_Rect = RECT{x1, 0, x2, CCaliperItem::kSignalBottom};
}

void CCaliperVoltageItem::Serialize(zave::CArchive& ar)
{
    CItem::Serialize(ar);
    // Only the bar offset is added to what CItem stores; the unit toggle is not written.
    if (ar.IsStoring())
        ar << m_BarOffset;
    else
        ar >> m_BarOffset;
}

void CCaliperVoltageItem::OnRightClick()
{
    m_InMillimetres = m_InMillimetres ? FALSE : TRUE;
    Invalidate();
}

void CCaliperVoltageItem::OnDoubleClick() { OnRightClick(); }

// The lines span the whole width, so only vertical motion applies.
void CCaliperVoltageItem::MoveBy(LONG /*dx*/, LONG dy)
{
    m_Rect.top += dy;
    m_Rect.bottom += dy;
}

RECT CCaliperVoltageItem::GetHandleRect(SHORT handle)
{
    const LONG left = m_Rect.left;
    const LONG x = left + m_BarOffset;
    switch (handle) {
    // Handles 1 and 2 sit at the left edge on the top and bottom lines; handle 3 is centred on the
    // vertical bar at the top line.
    case 1: return RECT{left, m_Rect.top - 100, left + 200, m_Rect.top + 100};
    case 2: return RECT{left, m_Rect.bottom - 100, left + 200, m_Rect.bottom + 100};
    case 3: return RECT{x - 100, m_Rect.top - 100, x + 100, m_Rect.top + 100};
    default: return RECT{};
    }
}

void CCaliperVoltageItem::MoveHandle(SHORT handle, LONG dx, LONG dy)
{
    if (handle == 1)
        m_Rect.top += dy;
    else if (handle == 2)
        m_Rect.bottom += dy;
    else if (handle == 3)
        m_BarOffset += 2 * dx;
}

UINT CCaliperVoltageItem::GetHandleCursor(SHORT handle) { return handle == 3 ? IDC_SIZEWE : IDC_SIZENS; }

SHORT CCaliperVoltageItem::HitTest(LONG x, LONG y)
{
    // Same rule as the time caliper, but between the horizontal lines.
    if (m_Rect.top < y && y < m_Rect.bottom)
        return -1;
    return CItem::HitTest(x, y);
}

RECT CCaliperVoltageItem::GetBounds()
{
    RECT r = m_Rect;
    // Whichever line has the larger y gets 1000 plus the label width; the other line gets 1000.
    if (r.top > r.bottom) {
        r.top += m_LabelWidth + 1000;
        r.bottom -= 1000;
    } else {
        r.bottom += m_LabelWidth + 1000;
        r.top -= 1000;
    }
    return r;
}

CGlobalProtocol* CCaliperVoltageItem::GetMeasuringProtocol() const
{
    // A view's protocol comes first, then the document's monitoring protocol; null when there is
    // neither.
    if (m_pView)
        return m_pView->GetGlobalProtocol();
    CMervaneDoc* document = m_pDocument;
    return document ? document->GetMonitoringProtocol() : nullptr;
}

std::string CCaliperVoltageItem::GetMeasuringChannel() const
{
    // An item's own channel wins; without one and without a document the empty name is returned.
    if (!m_Channel.empty() || !m_pDocument)
        return m_Channel;
    return m_pDocument->GetCaliperChannel();
}

std::string CCaliperVoltageItem::FormatLabel(const CGlobalProtocol& protocol) const
{
    const LONG height = m_Rect.bottom - m_Rect.top;
    const SHORT h = SHORT(protocol.GetChannelHeight());
    if (m_InMillimetres)
        return FormatCLocale(" %.2f mm ", height * 4096.0 / (h * 200));
    int k = protocol.GetLeadInput(GetMeasuringChannel());
    // X, Y, Z and names outside the lead table measure with the first lead.
    if (k >= protocol.GetLeadCount() || k < 0)
        k = 0;
    const CChannelDescriptor* descriptor = protocol.GetChannelDescriptor(k);
    const double gain = descriptor ? descriptor->GetGain() : 0.0;
    const std::string name = protocol.GetLeadName(k);
    // A missing descriptor or a gain of zero or less shows dashes instead of a value.
    if (gain > 0)
        return FormatCLocale(" %s: %.3f mV ", name.c_str(), height * 4096.0 / (h * 2000 * gain));
    return FormatCLocale(" %s: --- mV ", name.c_str());
}

void CCaliperVoltageItem::Draw(CDC* dc)
{
    // The lines always span the full pane, whatever x1 and x2 were given.
    m_Rect.left = 0;
    m_Rect.right = dc->GetWindowExt().cx;
    const LONG left = m_Rect.left;
    const LONG right = m_Rect.right;
    const LONG top = m_Rect.top;
    const LONG bottom = m_Rect.bottom;
    dc->MoveTo(left, top);
    dc->LineTo(right, top);
    dc->SelectStockObject(dc->IsPrinting() ? BLACK_PEN : WHITE_PEN);
    const LONG height = bottom - top;
    const CGlobalProtocol* protocol = GetMeasuringProtocol();
    const std::string label = protocol ? FormatLabel(*protocol) : std::string();
    dc->MoveTo(left, bottom);
    dc->LineTo(right, bottom);
    const LONG x = left + m_BarOffset;
    dc->MoveTo(x, top);
    dc->LineTo(x, bottom);
    const POINT topHead[] = {{x, top}, {x + 50, top - 100}, {x - 50, top - 100}, {x, top}};
    const POINT bottomHead[] = {{x, bottom}, {x + 50, bottom + 100}, {x - 50, bottom + 100}, {x, bottom}};
    dc->Polyline(topHead, 4);
    dc->Polyline(bottomHead, 4);
    // Without a protocol there is no label, and the bounds shrink back to the lines.
    if (label.empty()) {
        m_LabelWidth = 0;
        return;
    }
    LabelStyle style(dc, m_Font);
    const SIZE extent = dc->GetTextExtent(label);
    // A label that fits between the lines sits next to the bar by the bottom line; otherwise it
    // goes 50 beyond the larger y. Its width is kept for GetBounds.
    if (std::abs(height) > extent.cy + 100) {
        dc->TextOut(x + 100, bottom + (extent.cy >> 1), label);
        m_LabelWidth = 0;
    } else {
        dc->TextOut(x + 100, std::max(top, bottom) + 50, label);
        m_LabelWidth = extent.cx;
    }
}

// ---- kinds ---------------------------------------------------------------------------------

bool IsCaliper(const CItem* item)
{
    // Null is not a caliper.
    return item && (item->IsKindOf<CCaliperItem>() || item->IsKindOf<CCaliperVoltageItem>());
}

// Counts items of the same caliper kind as item, item itself included if it is in the list; null
// entries are skipped, and any non-caliper gives 0.
int CountCalipersLike(const std::list<std::shared_ptr<CItem>>& items, const CItem* item)
{
    if (!IsCaliper(item))
        return 0;
    const bool time = item->IsKindOf<CCaliperItem>();
    return int(std::count_if(items.begin(), items.end(), [time](const std::shared_ptr<CItem>& held) {
        return held && (time ? held->IsKindOf<CCaliperItem>() : held->IsKindOf<CCaliperVoltageItem>());
    }));
}
