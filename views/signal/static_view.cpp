// The review view and its frame. The view reads the frames of its window from the recording
// store at every paint and draws them through the review page; what it shows is decided by
// ReviewLayout, the view only gathers the document's settings and forwards.

#include "zave/views/mervane_view.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/mervane_doc.h"

#include "zave/core/frame_messages.h"
#include "zave/draw/painter_device.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <climits>


CStaticView::CStaticView(QWidget* parent) : CMervaneView(parent) { setFocusPolicy(Qt::ClickFocus); }

CGlobalProtocol* CStaticView::GetGlobalProtocol()
{
    CMervaneDoc* document = GetDocument();
    return document ? document->GetReviewProtocol() : nullptr;
}

DWORD CStaticView::GetWindowEndPosition() const
{
    CMervaneDoc* document = GetDocument();
    if (!document)
        return 0;
    const CGlobalProtocol* review = document->GetReviewProtocol();
    return ReviewLayout::WindowEnd(document->GetCurrentPosition(), GetLogicalWidth(), review ? review->GetSpeed() : 25);
}

void CStaticView::OnUpdate(CView* sender, LPARAM hint, void* hintObject)
{
    if (hint == 0 || hint == 1 || hint == 2 || hint == kReviewOnlyHint)
        CMervaneView::OnUpdate(sender, hint, hintObject);
}

ReviewPage CStaticView::BuildPage(const RECT& area, std::vector<SHORT>& words)
{
    words.clear();
    ReviewPage page;
    page.area = area;
    page.background = GetBackgroundColor();
    page.showGrid = GetShowGrid() != 0;
    CMervaneDoc* document = GetDocument();
    CGlobalProtocol* review = document ? document->GetReviewProtocol() : nullptr;
    if (!review)
        return page;
    zave::com::ComPtr<ISampler> sampler = document->GetSampler();
    UINT stored = 0;
    if (sampler && FAILED(sampler->GetSize(&stored)))
        stored = 0;

    page.speed = review->GetSpeed();
    page.channelHeight = review->GetChannelHeight();
    page.lineWidth = document->GetLineWidth();
    page.position = document->GetCurrentPosition();
    page.frames = ReviewLayout::FramesFor(page.position, area.left, area.right, page.speed, stored);

    // One block read of the frames shown. Word indexes past INT_MAX would turn negative, which
    // the sampler takes as a request to load saved data: such a window is not read.
    const std::int64_t index = std::int64_t(page.frames.first) * ReviewLayout::kFrameWords;
    const std::int64_t count = std::int64_t(page.frames.count) * ReviewLayout::kFrameWords;
    if (sampler && count > 0 && index + count <= INT_MAX) {
        words.resize(std::size_t(count));
        if (FAILED(sampler->GetRTBlock(INT(index), words.data(), UINT(count))))
            words.clear();
    }

    for (SHORT channel : review->GetVisibleChannels()) {
        if (const CChannelDescriptor* descriptor = review->GetChannelDescriptor(channel))
            page.channels.push_back(ReviewPageChannel{descriptor->GetInputIndex(), descriptor->GetGain(),
                                                      descriptor->IsClipped() != 0,
                                                      CProtocol::ColorFromIndex(descriptor->GetColorIndex())});
    }
    for (const CStoreZone* zone : document->GetStoreZones())
        if (zone)
            page.zones.push_back(ReviewZone{zone->GetStart(), zone->GetEnd()});
    return page;
}

void CStaticView::NotifyMainFrame(UINT storeFrames)
{
    CMervaneDoc* document = GetDocument();
    CFrameWnd* frame = GetTopLevelFrame();
    if (!document || !frame || frame == GetParentFrame())
        return;
    using namespace zave::frame;
    const LPARAM position = LPARAM(document->GetCurrentPosition());
    // The monitoring speed in the low word, 100 x the gain of all channels in the high word.
    const DWORD gain = WORD(int(document->GetAllGainsTimes100()));
    const LPARAM speedGain = LPARAM((gain << 16) | WORD(document->GetMonitoringSpeed()));
    frame->SendUserMessage(WM_SET_BAR_FIELD, kSpeedField, speedGain);
    frame->SendUserMessage(WM_SET_BAR_FIELD, kTimeField, position);
    frame->SendUserMessage(WM_REVIEW_POSITION, 0, position);
    frame->SendUserMessage(WM_SET_BAR_FIELD, kPanelListField, 0);
    frame->SendUserMessage(WM_SET_BAR_FIELD, kReviewTimeField, position);
    frame->SendUserMessage(WM_REVIEW_POSITION, 0, position);
    frame->SendUserMessage(WM_RECORDING_SIZE, 0, LPARAM(storeFrames));
}

void CStaticView::OnDraw(CDC* dc)
{
    CMervaneDoc* document = GetDocument();
    zave::com::ComPtr<ISampler> sampler = document ? document->GetSampler() : nullptr;
    UINT stored = 0;
    if (sampler && FAILED(sampler->GetSize(&stored)))
        stored = 0;
    if (!dc->IsPrinting())
        NotifyMainFrame(stored);

    const RECT area{0, 0, std::max(GetLogicalWidth(), 1), -kClientHeightUnits};
    std::vector<SHORT> words;
    const ReviewPage page = BuildPage(area, words);
    DrawReviewPage(dc, page, words);
    if (!document)
        return;
    CGlobalProtocol* review = document->GetReviewProtocol();
    if (review)
        review->DrawChanges(dc, page.frames.first, page.frames.last);
    if (CGlobalProtocol* monitoring = document->GetMonitoringProtocol())
        monitoring->DrawItems(dc);
    if (!dc->IsPrinting())
        if (CFrameWnd* frame = GetTopLevelFrame(); frame && frame != GetParentFrame())
            frame->SendUserMessage(zave::frame::WM_CHANNEL_BUTTONS, 0, 0);
}

void CStaticView::paintEvent(QPaintEvent*)
{
    // The whole page goes into a surface first and onto the screen in one copy, so the review
    // page does not flicker while the sweep runs beside it.
    if (m_Surface.size() != size())
        m_Surface = QImage(size(), QImage::Format_RGB32);
    const bool offScreen = !m_Surface.isNull();
    {
        QPainter painter;
        if (offScreen)
            painter.begin(&m_Surface);
        else
            painter.begin(this);
        zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForWindow(size(), screen()));
        CDC dc(device);
        OnPrepareDC(&dc, nullptr);
        OnDraw(&dc);
    }
    if (offScreen) {
        QPainter painter(this);
        painter.drawImage(0, 0, m_Surface);
    }
}

// The tools get no double click here: it only leaves full disclosure.
void CStaticView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (CMervaneDoc* document = GetDocument())
        document->LeaveFullDisclosure();
}

// Menu commands, the colour palette and the tools reach the review view while it has the focus.
void CStaticView::focusInEvent(QFocusEvent* event)
{
    CMervaneView::focusInEvent(event);
    if (CFrameWnd* frame = GetTopLevelFrame())
        frame->SetActiveView(this, TRUE);
}

// ---- the review frame ----------------------------------------------------------------------

CStaticFrameWnd::CStaticFrameWnd(QWidget* parent) : CFrameWnd(parent) { setWindowFlags(Qt::Widget); }

CStaticView* CStaticFrameWnd::GetReviewView() const { return dynamic_cast<CStaticView*>(centralWidget()); }

BOOL CStaticFrameWnd::OnCreateClient(CCreateContext* context)
{
    auto* view = new CStaticView(this);
    zave::docview::SetControlId(view, int(CStaticView::kCreateId));
    setCentralWidget(view);
    if (context)
        CreateView(context, view);
    SetActiveView(view);
    view->show();
    zave::docview::SetControlId(view, int(CStaticView::kFirstPaneId));
    return TRUE;
}

BOOL CStaticFrameWnd::OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui)
{
    if (CFrameWnd::OnCmdMsg(id, phase, ui))
        return TRUE;
    return m_MainFrame && m_MainFrame->OnCmdMsg(id, phase, ui);
}
