/*
 * A signal pane that hands Qt mouse events to the study document's current tool, maps client
 * pixels to logical units, prints the study and moves items through the clipboard. The constructor
 * makes one tool per number and registers the tool, edit, report and late-potential commands. The
 * logical width scales kScreenWidthUnits by the pane's share of the screen width, and the height
 * is kClientHeightUnits with y negative downwards. Printing reaches the print run through
 * PrintSteps, or the chosen late-potential pages for a late-potential job. Selection and item
 * changes are announced to all views with hint 1 for an item and hint 2 for removed bounds.
 */
#include "zave/views/mervane_view.h"

#include "zave/views/item_clipboard.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/tools.h"

#include "zave/analysis/ptv_dlg.h"
#include "zave/draw/painter_device.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QRubberBand>
#include <QScreen>
#include <QVariant>

#include <algorithm>

namespace {

// The dark blue paper the panes start with.
constexpr COLORREF kDefaultBackground = 0x9C4D00;

// Translates the held buttons and Shift or Ctrl into the MK_ flags the tools take. On a release,
// Qt's buttons() no longer holds the released button.
UINT KeyFlags(const QMouseEvent* event)
{
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->buttons() & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// toPoint rounds the position to whole pixels.
POINT ClientPoint(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return POINT{p.x(), p.y()};
}

// Swaps edges so left <= right and top <= bottom: {30,10,5,2} becomes {5,2,30,10}.
RECT Normalized(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The cursor shown for a tool's or a handle's resource id.
QCursor CursorFor(UINT id)
{
    // Any id that is not listed gives the arrow.
    switch (id) {
    case kZoomCursor: return QCursor(Qt::PointingHandCursor);
    case kCaliperCursor: return QCursor(Qt::SplitHCursor);
    case kVoltageCaliperCursor: return QCursor(Qt::SplitVCursor);
    case kRectCursor:
    case kLineCursor:
    case kPenCursor: return QCursor(Qt::CrossCursor);
    case kTextCursor: return QCursor(Qt::IBeamCursor);
    case kMeasurementCursor: return QCursor(Qt::WhatsThisCursor);
    case IDC_SIZENWSE: return QCursor(Qt::SizeFDiagCursor);
    case IDC_SIZENESW: return QCursor(Qt::SizeBDiagCursor);
    case IDC_SIZEWE: return QCursor(Qt::SizeHorCursor);
    case IDC_SIZENS: return QCursor(Qt::SizeVerCursor);
    case IDC_SIZEALL: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace

CMervaneView::CMervaneView(QWidget* parent) : CView(parent)
{
    // Qt does not erase the area before a paint event: what the paint leaves untouched keeps its
    // old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(0, 0);
    // Moves arrive with no button held too, so the tool's cursor is set while the mouse only
    // hovers.
    setMouseTracking(true);
    // Tool i sits at index i, the number the document stores as current.
    for (int i = 0; i < kToolCount; ++i)
        m_Tools[std::size_t(i)] = CreateTool(i);
    ReadScreenSize();

    // Commands 29999 to 30007 choose tools 0 to 8. The choice is stored in the document, so each
    // of its views reads the same current tool.
    AddCommandRange(kFirstToolCommand, kFirstToolCommand + kToolCount - 1, [this](UINT id) {
        if (CMervaneDoc* document = GetDocument())
            document->SetCurrentTool(WORD(id - kFirstToolCommand));
    });
    AddUpdateCommandUIRange(kFirstToolCommand, kFirstToolCommand + kToolCount - 1, [this](CCmdUI* ui) {
        ui->Enable(GetDocument() != nullptr);
        // Without a document the items are disabled and the radio mark falls on tool 0, since
        // GetCurrentTool then returns 0.
        ui->SetRadio(ui->m_nID == kFirstToolCommand + GetCurrentTool());
    });
    AddCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    AddCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    AddCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    AddUpdateCommandUI(ID_EDIT_COPY, [](CCmdUI* ui) { ui->Enable(GetSelectedItem() != nullptr); });
    AddUpdateCommandUI(ID_EDIT_CUT, [](CCmdUI* ui) { ui->Enable(GetSelectedItem() != nullptr); });
    // Paste is offered when the clipboard holds the item format; the bytes are read only when
    // pasted.
    AddUpdateCommandUI(ID_EDIT_PASTE, [](CCmdUI* ui) { ui->Enable(zave::scan::ClipboardOffersItem()); });
    AddCommand(kReportEditorCommand, [this] { OnReportEditor(); });
    RegisterPtvCommands();
}

CMervaneView::~CMervaneView() = default;

// Null for no document or for one of another class; the methods below test for it.
CMervaneDoc* CMervaneView::GetDocument() const { return dynamic_cast<CMervaneDoc*>(CView::GetDocument()); }

void CMervaneView::OnReportEditor()
{
    CMervaneDoc* document = GetDocument();
    if (!document)
        return;
    document->WriteLaudoFile(document->IsStoredStudy() || document->IsTestStarted());
    document->OpenLaudoLibrary();
}

void CMervaneView::SetShowGrid(BOOL show)
{
    m_ShowGrid = show;
    update();
}

void CMervaneView::SetClientSize(SIZE size)
{
    m_ClientSize = size;
    // The logical width depends on the client width, so the mapping is recomputed before the
    // repaint.
    OnMappingChanged();
    update();
}

void CMervaneView::SetScreenSize(SIZE size)
{
    m_ScreenSize = size;
    // No repaint here: the screen handler in OnInitialUpdate calls update itself.
    OnMappingChanged();
}

void CMervaneView::ReadScreenSize()
{
    // With no screen yet, the earlier size stays; a zero width makes GetLogicalWidth use the
    // client width.
    if (const QScreen* shown = screen()) {
        const QSize size = shown->geometry().size();
        m_ScreenSize = SIZE{size.width(), size.height()};
    }
}

COLORREF CMervaneView::GetBackgroundColor() const
{
    // The loop climbs to the outermost parent; a view without a parent asks its own window(),
    // which is itself. A missing property gives the dark blue default.
    const QWidget* top = window();
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        top = w;
    const QVariant value = top ? top->property(kScanBackgroundProperty) : QVariant();
    return value.isValid() ? COLORREF(value.toUInt()) : kDefaultBackground;
}

// ---- mapping -------------------------------------------------------------------------------

int CMervaneView::GetLogicalWidth() const
{
    // A pane narrower than kMinMappedWidth gets width 0, and then neither the screen mapping nor
    // OnPrepareDC sets any extents.
    if (m_ClientSize.cx < kMinMappedWidth)
        return 0;
    // With the screen 1920 pixels wide and the pane 960, the width is kScreenWidthUnits / 2, so a
    // pixel spans the same logical length at any pane width.
    const int screenWidth = m_ScreenSize.cx > 0 ? m_ScreenSize.cx : m_ClientSize.cx;
    return MulDiv(kScreenWidthUnits, m_ClientSize.cx, screenWidth);
}

zave::draw::Mapping CMervaneView::GetScreenMapping() const
{
    zave::draw::Mapping mapping;
    const int width = GetLogicalWidth();
    // Width 0 returns the mapping as constructed.
    if (width <= 0)
        return mapping;
    mapping.SetMapMode(MM_ANISOTROPIC);
    // The negative window height turns y upwards in logical units. The viewport height is at least
    // 1, so a pane with no height still gets a non-zero extent.
    mapping.SetWindowExt(width, -kClientHeightUnits);
    mapping.SetViewportExt(m_ClientSize.cx, std::max<LONG>(m_ClientSize.cy, 1));
    return mapping;
}

// Each conversion builds the mapping from the current sizes, so it follows the last resize.
POINT CMervaneView::ClientToDoc(POINT client) const { return GetScreenMapping().DPtoLP(client); }

POINT CMervaneView::DocToClient(POINT logical) const { return GetScreenMapping().LPtoDP(logical); }

void CMervaneView::DocToClientRect(RECT* rect) const
{
    if (rect)
        *rect = GetScreenMapping().LPtoDP(*rect);
}

void CMervaneView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    // A printed page comes with the printing coordinates of its print loop.
    if (!dc->IsPrinting() && !info && GetLogicalWidth() > 0) {
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(GetLogicalWidth(), -kClientHeightUnits);
        dc->SetViewportExt(m_ClientSize.cx, std::max<LONG>(m_ClientSize.cy, 1));
    }
    CView::OnPrepareDC(dc, info);
}

void CMervaneView::OnDraw(CDC*) {}

// ---- printing ------------------------------------------------------------------------------

// The print loop reaches the view's printing steps through this.
class CMervaneView::PrintSteps : public zave::print::PrintJobSteps {
public:
    explicit PrintSteps(CMervaneView& view) : view_(view) {}
    int Begin(const RECT& portraitPage) override { return view_.OnBeginPrinting(portraitPage); }
    int GetPageTotal() const override { return view_.GetPrintPageTotal(); }
    bool IsPortrait(int page) const override { return view_.IsPortraitPage(page); }
    void PrintPage(CDC& dc, CPrintInfo& info, zave::print::PreviewBarControl* bar) override
    {
        view_.OnPrint(dc, info, bar);
    }
    zave::print::EndPrintingAction End() override { return view_.OnEndPrinting(); }

private:
    CMervaneView& view_;
};

// Made on the first request and kept, so the print loop gets the same object for every job.
zave::print::PrintJobSteps& CMervaneView::GetPrintSteps()
{
    if (!m_PrintSteps)
        m_PrintSteps = std::make_unique<PrintSteps>(*this);
    return *m_PrintSteps;
}

// Without a document there is no run: one page is reported, and the other steps then draw nothing
// and return the default action.
int CMervaneView::OnBeginPrinting(const RECT& portraitPage)
{
    CMervaneDoc* document = GetDocument();
    if (!document) {
        m_PrintRun.reset();
        return 1;
    }
    // Each job gets a new run from the print study, and the late-potential page list of the
    // previous job is cleared.
    m_PrintRun = std::make_unique<zave::print::PrintRun>(document->GetPrintStudy());
    const int total = m_PrintRun->Begin(portraitPage);
    m_PtvPages.clear();
    // A late-potential job still begins the run, but counts the chosen pages instead of the run's
    // pages.
    if (document->GetPrintJobState().flags.PrintPtvJob) {
        m_PtvPages = zave::analysis::ChosenPtvPrintPages();
        return GetPrintPageTotal();
    }
    return total;
}

int CMervaneView::GetPrintPageTotal() const
{
    if (!m_PrintRun)
        return 1;
    CMervaneDoc* document = GetDocument();
    // Three chosen pages give 3; none give 1, and OnPrint then draws nothing on that page.
    if (document && document->GetPrintJobState().flags.PrintPtvJob)
        return std::max<int>(1, static_cast<int>(m_PtvPages.size()));
    return m_PrintRun->GetPageTotal();
}

bool CMervaneView::IsPortraitPage(int page) const { return !m_PrintRun || m_PrintRun->IsPortrait(page); }

void CMervaneView::OnPrint(CDC& dc, CPrintInfo& info, zave::print::PreviewBarControl* bar)
{
    if (!m_PrintRun)
        return;
    CMervaneDoc* document = GetDocument();
    if (document && document->GetPrintJobState().flags.PrintPtvJob) {
        // m_nCurPage counts from 1, so page n draws m_PtvPages[n - 1].
        const std::size_t page = info.m_nCurPage;
        dc.SetBkMode(TRANSPARENT);
        if (page >= 1 && page <= m_PtvPages.size())
            DrawPtvPage(&dc, &info, m_PtvPages[page - 1]);
        return;
    }
    m_PrintRun->PrintPage(dc, info, bar);
}

zave::print::EndPrintingAction CMervaneView::OnEndPrinting()
{
    zave::print::EndPrintingAction action;
    if (!m_PrintRun)
        return action;
    action = m_PrintRun->End();
    // The compressed print may have stepped through the leads: the document's lead is shown
    // again.
    if (CMervaneDoc* document = GetDocument(); document && document->GetPrintJobState().flags.PrintCompressedJob)
        document->SyncFullDisclosureLead();
    return action;
}

// ---- document updates ----------------------------------------------------------------------

void CMervaneView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // The screen size is read again and the mapping recomputed before the first paint of the
    // study.
    ReadScreenSize();
    OnMappingChanged();
    if (QScreen* shown = screen()) {
        // A display change gives the new resolution. The initial update may come again (a new
        // study): the connection of an earlier one is replaced, never doubled.
        QObject::disconnect(shown, &QScreen::geometryChanged, this, nullptr);
        QObject::connect(shown, &QScreen::geometryChanged, this, [this](const QRect& geometry) {
            SetScreenSize(SIZE{geometry.width(), geometry.height()});
            update();
        });
    }
    // Each initial update starts with no selected item.
    SetSelectedItem(nullptr);
}

void CMervaneView::OnUpdate(CView* sender, LPARAM, void*)
{
    // Updates this view sent itself are ignored; any other sender, null included, repaints the
    // whole view, whatever the hint.
    if (sender == this)
        return;
    Invalidate();
}

void CMervaneView::resizeEvent(QResizeEvent* event)
{
    // The size is stored and the mapping recomputed before the base handler, so what reacts to the
    // resize sees the new mapping.
    m_ClientSize = SIZE{event->size().width(), event->size().height()};
    OnMappingChanged();
    CView::resizeEvent(event);
}

// ---- tools ---------------------------------------------------------------------------------

WORD CMervaneView::GetCurrentTool() const
{
    const CMervaneDoc* document = GetDocument();
    return document ? document->GetCurrentTool() : 0;
}

CTool* CMervaneView::GetTool(int number) const
{
    // Numbers outside 0 to 8 give null, and the mouse handlers then do nothing.
    return number >= 0 && number < kToolCount ? m_Tools[std::size_t(number)].get() : nullptr;
}

void CMervaneView::SetToolCursor(UINT cursorId)
{
    setCursor(CursorFor(cursorId));
}

void CMervaneView::ShowFocusRect(const RECT* client)
{
    // A null rectangle hides the band. The band is made once as a child of the view and reused,
    // and normalizing gives it a positive size whichever way the drag goes.
    if (!client) {
        if (m_FocusRect)
            m_FocusRect->hide();
        return;
    }
    if (!m_FocusRect)
        m_FocusRect = new QRubberBand(QRubberBand::Rectangle, this);
    const RECT r = Normalized(*client);
    m_FocusRect->setGeometry(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
    m_FocusRect->show();
}

RECT CMervaneView::GetClientRect() const { return RECT{0, 0, width(), height()}; }

void CMervaneView::SendCommandToMainWindow(UINT command)
{
    // With a frame every command goes to it; without one, only tool commands are handled, and any
    // other command is dropped.
    if (CFrameWnd* frame = GetTopLevelFrame())
        frame->OnCommand(command);
    else if (command >= kFirstToolCommand && command < kFirstToolCommand + kToolCount)
        OnCommand(command);  // a view on its own chooses the tool itself
}

// Before a message the view shows the current tool's cursor, as the set-cursor message does;
// a tool may then show a handle's.
void CMervaneView::mousePressEvent(QMouseEvent* event)
{
    if (GetDocument()) {
        CTool* tool = GetTool(GetCurrentTool());
        // Only the left and right buttons reach the tool, and only with a document. The base
        // handler runs in every case.
        if (tool && event->button() == Qt::LeftButton)
            tool->OnLButtonDown(this, KeyFlags(event), ClientPoint(event));
        else if (tool && event->button() == Qt::RightButton)
            tool->OnRButtonDown(this, KeyFlags(event), ClientPoint(event));
    }
    CView::mousePressEvent(event);
}

void CMervaneView::mouseMoveEvent(QMouseEvent* event)
{
    if (CTool* tool = GetDocument() ? GetTool(GetCurrentTool()) : nullptr) {
        // The cursor is reset on every move, so a handle cursor lasts only while the tool sets it
        // again.
        SetToolCursor(tool->GetCursorId());
        tool->OnMouseMove(this, KeyFlags(event), ClientPoint(event));
    }
    CView::mouseMoveEvent(event);
}

void CMervaneView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left release reaches the tool; the right button has no release handler.
    if (CTool* tool = GetDocument() ? GetTool(GetCurrentTool()) : nullptr; tool && event->button() == Qt::LeftButton)
        tool->OnLButtonUp(this, KeyFlags(event), ClientPoint(event));
    CView::mouseReleaseEvent(event);
}

// The double click takes the place of the second press.
void CMervaneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tool's result is not used, and the base handler is not called.
    if (CTool* tool = GetDocument() ? GetTool(GetCurrentTool()) : nullptr; tool && event->button() == Qt::LeftButton)
        tool->OnLButtonDblClk(this, KeyFlags(event), ClientPoint(event));
}

// ---- selection and items -------------------------------------------------------------------

void CMervaneView::SelectItem(CItem* item)
{
    if (item == GetSelectedItem())
        return;
    // A view that is not its frame's active view leaves the selection as it is; a view without a
    // frame goes on.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this)
        return;
    CMervaneDoc* document = GetDocument();
    // The old item is unselected and announced before the new one is selected and announced; a
    // null item only clears.
    if (CItem* old = GetSelectedItem()) {
        old->Select(FALSE);
        if (document)
            document->UpdateAllViews(nullptr, 1, old);
    }
    SetSelectedItem(item);
    if (item) {
        item->Select(TRUE);
        if (document)
            document->UpdateAllViews(nullptr, 1, item);
    }
}

CGlobalProtocol* CMervaneView::GetGlobalProtocol()
{
    CMervaneDoc* document = GetDocument();
    return document ? document->GetMonitoringProtocol() : nullptr;
}

CItem* CMervaneView::HitTestIn(const std::list<std::shared_ptr<CItem>>& items, POINT p)
{
    // The first item in list order whose bounds hold the point wins, with right and bottom edges
    // excluded. A flat item, bounds {0,5,10,5}, is hit only at y 5 with both ends included: (10,5)
    // hits, (10,4) misses.
    for (const auto& item : items) {
        if (!item)
            continue;
        const RECT r = Normalized(item->GetBounds());
        const bool inside = r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
        const bool onLine = r.top == r.bottom && p.y == r.top && r.left <= p.x && p.x <= r.right;
        if (inside || onLine)
            return item.get();
    }
    return nullptr;
}

void CMervaneView::TakeItemOut(std::list<std::shared_ptr<CItem>>& items, CItem* item)
{
    const auto found = std::find_if(items.begin(), items.end(), [item](const auto& held) { return held.get() == item; });
    // An item the list does not hold leaves everything unchanged.
    if (found == items.end())
        return;
    const std::shared_ptr<CItem> keep = *found;  // alive until the views have been told
    items.erase(found);
    // The bounds are read from the kept pointer after the erase, and the views get them with hint
    // 2.
    RECT bounds = keep->GetBounds();
    if (CMervaneDoc* document = GetDocument())
        document->UpdateAllViews(nullptr, 2, &bounds);
}

// The base view works on the monitoring protocol's items (the document's item services).
CItem* CMervaneView::HitTestItem(POINT logical)
{
    CMervaneDoc* document = GetDocument();
    CGlobalProtocol* protocol = document ? document->GetMonitoringProtocol() : nullptr;
    // Only the monitoring protocol's items are searched; no document or protocol gives null.
    return protocol ? HitTestIn(protocol->GetItems(), logical) : nullptr;
}

void CMervaneView::AddItem(std::shared_ptr<CItem> item)
{
    CMervaneDoc* document = GetDocument();
    CGlobalProtocol* protocol = document ? document->GetMonitoringProtocol() : nullptr;
    // Nothing is added without an item or a monitoring protocol. The item goes last, so earlier
    // items win the hit test where they overlap.
    if (!item || !protocol)
        return;
    item->SetDocument(document);
    protocol->GetItems().push_back(item);
    document->UpdateAllViews(nullptr, 1, item.get());
}

// The document asks about calipers before it takes one out.
void CMervaneView::RemoveItem(CItem* item)
{
    if (CMervaneDoc* document = GetDocument())
        document->RemoveItem(item);
}

std::shared_ptr<CItem> CMervaneView::FindOwner(CItem* item) const
{
    // The document's own list is searched first, then the monitoring and the review protocol's
    // lists, skipping a missing protocol; an item held by none gives null.
    CMervaneDoc* document = GetDocument();
    if (!document || !item)
        return nullptr;
    for (ItemList* items : {&document->GetItems(),
                            document->GetMonitoringProtocol() ? &document->GetMonitoringProtocol()->GetItems() : nullptr,
                            document->GetReviewProtocol() ? &document->GetReviewProtocol()->GetItems() : nullptr}) {
        if (!items)
            continue;
        for (const auto& held : *items)
            if (held.get() == item)
                return held;
    }
    return nullptr;
}

// ---- clipboard -----------------------------------------------------------------------------

void CMervaneView::OnEditCopy()
{
    if (GetSelectedItem())
        zave::scan::CopyItemToClipboard(*GetSelectedItem());
}

void CMervaneView::OnEditCut()
{
    CItem* item = GetSelectedItem();
    if (!item)
        return;
    OnEditCopy();
    const std::shared_ptr<CItem> keep = FindOwner(item);  // the selection must not outlive it
    RemoveItem(item);
    // SelectItem returns early when this view is not the active view, so the selection is then
    // cleared directly.
    SelectItem(nullptr);
    if (GetSelectedItem() == item)
        ClearSelection();
}

void CMervaneView::OnEditPaste()
{
    std::shared_ptr<CItem> item = zave::scan::PasteItemFromClipboard();
    if (!item)
        return;
    item->SetDocument(GetDocument());
    AddItem(item);
    // The pasted item joins the monitoring protocol's items and becomes the selection.
    SelectItem(item.get());
}

// ---- messages ------------------------------------------------------------------------------

LRESULT CMervaneView::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A non-zero wParam sets the selected item's line colour and zero its fill colour, with the
    // colour in lParam. Without a selection nothing changes, and 0 is returned either way.
    if (message == WM_ITEM_COLOR) {
        if (CItem* item = GetSelectedItem()) {
            if (wParam)
                item->SetLineColor(COLORREF(lParam));
            else
                item->SetFillColor(COLORREF(lParam));
        }
        return 0;
    }
    return CView::OnUserMessage(message, wParam, lParam);
}

