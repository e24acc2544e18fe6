/*
 * Turns mouse events in a signal view into editing actions, with one tool object per mode, picked
 * by number in CreateTool. Handlers receive the view, convert client points to document
 * coordinates through it, and act either on the view's selected item or on the item a drawing tool
 * last added. Most tools take the mouse capture on a press and drop it on release, so handlers
 * test HasCapture to tell a drag from a hover. Those that act on release read the capture before
 * the base release clears it. The caliper tools hand control back to the selection tool once their
 * drag ends.
 */
#include "zave/views/tools.h"

#include "zave/document/caliper_items.h"
#include "zave/document/global_protocol.h"
#include "zave/document/items.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/mervane_view.h"

#include "zave/core/helpers.h"

#include <algorithm>

namespace {

// kSignalTop and kSignalBottom are the vertical extent, in document units, that a time caliper is
// stretched to, whatever the mouse's height.
constexpr LONG kSignalTop = 0;
constexpr LONG kSignalBottom = -19000;
constexpr UINT kSelectionToolCommand = kFirstToolCommand;

// Client to document conversion through the view; the text tool keeps client points until release
// and converts only then.
POINT Logical(CMervaneView* view, POINT client) { return view->ClientToDoc(client); }

// The views and the document: redraw everything (0), an item (1), an area (2).
void UpdateViews(CMervaneView* view, CView* sender, LPARAM hint, void* object = nullptr)
{
    if (CMervaneDoc* document = view->GetDocument())
        document->UpdateAllViews(sender, hint, object);
}

// A finished caliper: selected, the other views told that the drag is over, the selection
// tool current again.
void EndCaliper(CMervaneView* view, CItem* item)
{
    view->SelectItem(item);
    UpdateViews(view, view, 4);
    // Capture is released here rather than through CTool::OnLButtonUp, so callers skip the base
    // handler on this path.
    view->ReleaseCapture();
    view->SendCommandToMainWindow(kSelectionToolCommand);
}

}  // namespace

// Numbers 0 to 8 give the nine tools; any other number gives a plain CTool, whose handlers shown
// here only take and release the mouse capture.
std::unique_ptr<CTool> CreateTool(int number)
{
    switch (number) {
    case 0: return std::make_unique<CSelectionTool>();
    case 1: return std::make_unique<CZoomTool>();
    case 2: return std::make_unique<CCaliperTool>();
    case 3: return std::make_unique<CRectTool>();
    case 4: return std::make_unique<CLineTool>();
    case 5: return std::make_unique<CPenTool>();
    case 6: return std::make_unique<CTextTool>();
    case 7: return std::make_unique<CCaliperVoltageTool>();
    case 8: return std::make_unique<CMeasurementsTool>();
    default: return std::make_unique<CTool>();
    }
}

// ---- base ----------------------------------------------------------------------------------

void CTool::OnLButtonDown(CMervaneView* view, UINT, POINT) { view->SetCapture(); }

void CTool::OnLButtonUp(CMervaneView* view, UINT, POINT) { view->ReleaseCapture(); }

// ---- selection -----------------------------------------------------------------------------

CItem* CSelectionTool::SelectItemAt(CMervaneView* view, POINT point)
{
    CItem* item = view->HitTestItem(Logical(view, point));
    if (item && item != CMervaneView::GetSelectedItem())
        view->SelectItem(item);
    return item;
}

void CSelectionTool::OnLButtonDown(CMervaneView* view, UINT flags, POINT point)
{
    CTool::OnLButtonDown(view, flags, point);
    const POINT logical = Logical(view, point);
    // A selected item is tried first, even when the press is outside it; only with no selection
    // does the hit test pick one.
    CItem* item = CMervaneView::GetSelectedItem();
    if (!item)
        item = view->HitTestItem(logical);
    if (!item)
        return;
    if (item != CMervaneView::GetSelectedItem())
        view->SelectItem(item);
    // HitTest answers -1 off the item; 0 moves the whole item, and any other value is dragged as a
    // handle.
    m_Handle = item->HitTest(logical.x, logical.y);
    if (m_Handle == -1) {
        // Away from the selected item: another item under the point moves instead.
        m_Mode = SelectItemAt(view, point) ? kMoving : kNothing;
    } else {
        m_Mode = m_Handle == 0 ? kMoving : kDraggingHandle;
        view->SetToolCursor(item->GetHandleCursor(m_Handle));
    }
    // m_Last stays in client coordinates; each move converts only the difference from it.
    m_Last = point;
}

void CSelectionTool::OnMouseMove(CMervaneView* view, UINT, POINT point)
{
    CItem* item = CMervaneView::GetSelectedItem();
    if (!item)
        return;
    // Without capture the move is a hover: only the cursor changes, and only over handles numbered
    // above 0.
    if (!view->HasCapture()) {
        const POINT logical = Logical(view, point);
        if (const SHORT handle = item->HitTest(logical.x, logical.y); handle > 0)
            view->SetToolCursor(item->GetHandleCursor(handle));
        return;
    }
    // The mapping has no origin offset, so a distance converts like a point.
    const POINT d = Logical(view, POINT{point.x - m_Last.x, point.y - m_Last.y});
    // The bounds are read before the change so that the area update (hint 2) can repaint where the
    // item was.
    RECT old = item->GetBounds();
    if (m_Mode == kMoving)
        item->MoveBy(d.x, d.y);
    else if (m_Mode == kDraggingHandle)
        item->MoveHandle(m_Handle, d.x, d.y);
    if (m_Mode != kNothing) {
        UpdateViews(view, nullptr, 2, &old);
        item->Invalidate();
    }
    // Updated after every move, so successive moves add up: a press at x 100 with moves to 103 and
    // then 105 shifts the item by the logical equivalents of 3 and then 2.
    m_Last = point;
    // In kNothing mode m_Handle stays -1, so no cursor is set.
    if (m_Handle >= 0)
        view->SetToolCursor(item->GetHandleCursor(m_Handle));
}

void CSelectionTool::OnLButtonUp(CMervaneView* view, UINT flags, POINT point)
{
    CTool::OnLButtonUp(view, flags, point);
    UpdateViews(view, nullptr, 4);
}

BOOL CSelectionTool::OnLButtonDblClk(CMervaneView* view, UINT, POINT point)
{
    // A double click selects the item under the point, possibly replacing the selection, and
    // passes it the double click; FALSE tells the caller that nothing was hit.
    CItem* item = SelectItemAt(view, point);
    if (!item)
        return FALSE;
    item->OnDoubleClick();
    return TRUE;
}

void CSelectionTool::OnRButtonDown(CMervaneView* view, UINT, POINT point)
{
    if (CItem* item = SelectItemAt(view, point))
        item->OnRightClick();
}

// ---- zoom ----------------------------------------------------------------------------------

SHORT CZoomTool::FasterSpeed(SHORT speed) { return SHORT(std::min<int>(kFastest, 2 * speed)); }

// Doubling and halving are clamped to kFastest and kSlowest; halving uses integer division, so 25
// becomes 12, and 12 doubled becomes 24, not 25.
SHORT CZoomTool::SlowerSpeed(SHORT speed) { return SHORT(std::max<int>(kSlowest, speed / 2)); }

// The live pane sweeps at the document's monitoring speed: its zoom goes through the speed
// command, so the sweep, the protocol and the bars agree; the review pane's protocol keeps its
// own speed.
void CZoomTool::ApplySpeed(CMervaneView* view, SHORT (*next)(SHORT))
{
    CMervaneDoc* document = view->GetDocument();
    CGlobalProtocol* protocol = view->GetGlobalProtocol();
    if (!document || !protocol)
        return;
    // Both panes start from the view's protocol speed; only where the result is stored differs.
    const SHORT speed = next(protocol->GetSpeed());
    if (view->IsLivePane())
        document->SetMonitoringSpeed(speed);
    else
        protocol->SetSpeed(speed);
    UpdateViews(view, nullptr, 0);
}

void CZoomTool::OnLButtonDown(CMervaneView* view, UINT, POINT) { ApplySpeed(view, &FasterSpeed); }

void CZoomTool::OnRButtonDown(CMervaneView* view, UINT, POINT) { ApplySpeed(view, &SlowerSpeed); }

// ---- drawing tools -------------------------------------------------------------------------

void CDrawTool::Add(CMervaneView* view, std::shared_ptr<CItem> item)
{
    // m_pItem is assigned before the move, because after std::move the parameter is empty; the
    // tool keeps its own reference to the new item.
    m_pItem = item;
    view->AddItem(std::move(item));
}

void CCaliperTool::OnLButtonDown(CMervaneView* view, UINT flags, POINT point)
{
    CTool::OnLButtonDown(view, flags, point);
    m_Down = Logical(view, point);
    // The caliper starts with zero width at the pressed x; mouse moves stretch it.
    Add(view, std::make_shared<CCaliperItem>(m_Down.x, m_Down.x, view));
}

void CCaliperTool::OnMouseMove(CMervaneView* view, UINT, POINT point)
{
    CItem* item = GetItem();
    if (!view->HasCapture() || !item)
        return;
    item->Invalidate();
    // Only x follows the mouse, and the caliper spans kSignalTop to kSignalBottom; a drag to the
    // left gives a left edge larger than the right.
    item->SetRect(m_Down.x, kSignalTop, Logical(view, point).x, kSignalBottom);
}

void CCaliperTool::OnLButtonUp(CMervaneView* view, UINT flags, POINT point)
{
    CItem* item = GetItem();
    // With no capture or no item there is no drag to finish, so only the base release runs;
    // otherwise EndCaliper releases the capture itself.
    if (!view->HasCapture() || !item) {
        CTool::OnLButtonUp(view, flags, point);
        return;
    }
    EndCaliper(view, item);
}

void CCaliperVoltageTool::OnLButtonDown(CMervaneView* view, UINT flags, POINT point)
{
    CTool::OnLButtonDown(view, flags, point);
    m_Down = Logical(view, point);
    CMervaneDoc* document = view->GetDocument();
    // The caliper is bound to the document's caliper channel, or to an empty name when the view
    // has no document.
    Add(view, std::make_shared<CCaliperVoltageItem>(m_Down.x, m_Down.x, view,
                                                    document ? document->GetCaliperChannel() : std::string()));
}

void CCaliperVoltageTool::OnMouseMove(CMervaneView* view, UINT, POINT point)
{
    CItem* item = GetItem();
    if (!view->HasCapture() || !item)
        return;
    item->Invalidate();
    // The band spans the whole client width, mapped to document x, while its height runs from the
    // pressed y to the current y: the reverse of the time caliper.
    const RECT client = view->GetClientRect();
    const POINT left = Logical(view, POINT{client.left, client.top});
    const POINT right = Logical(view, POINT{client.right, client.bottom});
    item->SetRect(left.x, m_Down.y, right.x, Logical(view, point).y);
}

void CCaliperVoltageTool::OnLButtonUp(CMervaneView* view, UINT flags, POINT point)
{
    CItem* item = GetItem();
    if (!view->HasCapture() || !item) {
        CTool::OnLButtonUp(view, flags, point);
        return;
    }
    EndCaliper(view, item);
}

std::shared_ptr<CItem> CRectTool::MakeItem(POINT p) { return std::make_shared<CRectItem>(p.x, p.y, p.x, p.y); }

std::shared_ptr<CItem> CLineTool::MakeItem(POINT p) { return std::make_shared<CLineItem>(p.x, p.y, p.x, p.y); }

void CRectTool::OnLButtonDown(CMervaneView* view, UINT flags, POINT point)
{
    CTool::OnLButtonDown(view, flags, point);
    m_Down = Logical(view, point);
    m_Last = m_Down;
    // MakeItem picks the item kind; the item starts as a single point at the pressed position.
    Add(view, MakeItem(m_Down));
}

void CRectTool::OnMouseMove(CMervaneView* view, UINT, POINT point)
{
    CItem* item = GetItem();
    if (!view->HasCapture() || !item)
        return;
    item->Invalidate();
    m_Last = point;
    const POINT p = Logical(view, point);
    // The rectangle is anchored at the press and follows the mouse, so its corners may come in any
    // order.
    item->SetRect(m_Down.x, m_Down.y, p.x, p.y);
}

void CRectTool::OnLButtonUp(CMervaneView* view, UINT flags, POINT point)
{
    // HasCapture is read before CTool::OnLButtonUp releases the capture; after that call the test
    // would fail.
    if (CItem* item = GetItem(); item && view->HasCapture())
        view->SelectItem(item);
    CTool::OnLButtonUp(view, flags, point);
}

void CPenTool::OnLButtonDown(CMervaneView* view, UINT flags, POINT point)
{
    CTool::OnLButtonDown(view, flags, point);
    auto pen = std::make_shared<CPenItem>();
    const POINT p = Logical(view, point);
    // A stroke's first point is the press; each move adds one, and the release adds the last.
    pen->AddPoint(p.x, p.y);
    Add(view, std::move(pen));
}

void CPenTool::OnMouseMove(CMervaneView* view, UINT, POINT point)
{
    // The cast yields null unless the current item is a pen item, and the handler then does
    // nothing.
    auto* pen = dynamic_cast<CPenItem*>(GetItem());
    if (!view->HasCapture() || !pen)
        return;
    const POINT p = Logical(view, point);
    pen->AddPoint(p.x, p.y);
    pen->Invalidate();
}

void CPenTool::OnLButtonUp(CMervaneView* view, UINT flags, POINT point)
{
    if (auto* pen = dynamic_cast<CPenItem*>(GetItem()); pen && view->HasCapture()) {
        const POINT p = Logical(view, point);
        pen->AddPoint(p.x, p.y);
        view->SelectItem(pen);
    }
    CTool::OnLButtonUp(view, flags, point);
}

void CTextTool::OnLButtonDown(CMervaneView* view, UINT flags, POINT point)
{
    CTool::OnLButtonDown(view, flags, point);
    // During the drag the text tool keeps client points and shows only a focus rectangle; the item
    // is made on release.
    m_Down = point;
    m_Last = point;
    const RECT box{m_Down.x, m_Down.y, m_Last.x, m_Last.y};
    view->ShowFocusRect(&box);
}

void CTextTool::OnMouseMove(CMervaneView* view, UINT, POINT point)
{
    if (!view->HasCapture())
        return;
    m_Last = point;
    const RECT box{m_Down.x, m_Down.y, m_Last.x, m_Last.y};
    view->ShowFocusRect(&box);
}

void CTextTool::OnLButtonUp(CMervaneView* view, UINT flags, POINT point)
{
    // Read before the base release clears the capture; it also guards the double click, so a
    // release without a drag cannot reopen a box from an earlier drag.
    const bool dragged = view->HasCapture();
    if (dragged) {
        view->ShowFocusRect(nullptr);
        // Both corners are converted only now, from the client points kept during the drag.
        const POINT down = Logical(view, m_Down);
        const POINT last = Logical(view, m_Last);
        auto text = std::make_shared<CTextItem>(RECT{down.x, down.y, last.x, last.y},
                                                FormatResourceString(kDefaultText));
        m_pItem = text;
        view->SelectItem(text.get());
        view->AddItem(text);
    }
    CTool::OnLButtonUp(view, flags, point);
    if (CItem* item = GetItem(); dragged && item)
        item->OnDoubleClick();  // the text dialog opens on the new box at once
}

// ---- beat measurements ---------------------------------------------------------------------

LONG CMeasurementsTool::ClickedTime(CMervaneView* view, POINT point)
{
    // Clicks left of the origin count as 0. The x is turned into ms at the review protocol's
    // speed, or 25 without one, then offset by the document's current position to give a time in
    // the recording.
    CMervaneDoc* document = view->GetDocument();
    const CGlobalProtocol* review = document ? document->GetReviewProtocol() : nullptr;
    const POINT logical = Logical(view, point);
    const std::int16_t speed = review ? review->GetSpeed() : 25;
    const LONG ms = LogicalToMs(std::uint32_t(std::max<LONG>(0, logical.x)), speed);
    return ms + LONG(document ? document->GetCurrentPosition() : 0);
}

void CMeasurementsTool::OnLButtonDown(CMervaneView* view, UINT, POINT point)
{
    // While the scan runs the document says why no beat is measured.
    if (CMervaneDoc* document = view->GetDocument())
        document->OpenBeatMeasurementsAt(ClickedTime(view, point));
}

void CMeasurementsTool::OnRButtonDown(CMervaneView* view, UINT, POINT point)
{
    // The right button marks the basal beat at the clicked time, whereas the left button opens the
    // measurements.
    if (CMervaneDoc* document = view->GetDocument())
        document->SetBasalBeat(ClickedTime(view, point));
}
