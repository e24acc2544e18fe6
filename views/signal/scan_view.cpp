// The live sweep view and its sampler event sink. The sweep's rules are CSweep's; the view
// answers its host calls, draws the buffers and carries the sink.

#include "zave/views/mervane_view.h"

#include "zave/document/caliper_items.h"
#include "zave/signal/channel_descriptor.h"
#include "zave/document/item_dialogs.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/sweep_painter.h"

#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"
#include "zave/draw/painter_device.h"
#include "zave/widgets/small_dialogs.h"

#include <QDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>


// ---- the sweep's host ----------------------------------------------------------------------

class CScanView::Host : public SweepHost {
public:
    // Each callback looks up the document when it runs, so without one it does nothing or answers
    // false or 0; callbacks can arrive on the sampler's thread through OnSamplesReady.
    explicit Host(CScanView& view) : view_(view) {}

    void OnFrame(UINT frame) override
    {
        if (CMervaneDoc* document = view_.GetDocument())
            document->OnSamplePending(frame);
    }
    bool IsPaused() override
    {
        CMervaneDoc* document = view_.GetDocument();
        return document && document->IsPaused();
    }
    bool IsPauseRequested() override
    {
        CMervaneDoc* document = view_.GetDocument();
        return document && document->IsPauseRequested();
    }
    void Pause() override
    {
        if (CMervaneDoc* document = view_.GetDocument())
            document->OnScanPause();
    }
    void OnSweepEnd(DWORD frames) override
    {
        if (CMervaneDoc* document = view_.GetDocument())
            document->OnSweepEnd(frames);
    }
    void TriggerBeep() override
    {
        if (CMervaneDoc* document = view_.GetDocument())
            document->TriggerBeep();
    }
    void NotifyMainFrame(WPARAM field, LPARAM value) override
    {
        view_.SendToMainFrame(zave::frame::WM_SET_BAR_FIELD, field, value);
    }
    // InvalidateLogicalStrip posts the repaint to the main thread, so this can be called from the
    // sampler's thread.
    void InvalidateStrip(LONG left, LONG right) override { view_.InvalidateLogicalStrip(left, right); }
    void InvalidateAll() override
    {
        CScanView* view = &view_;
        zave::docview::PostToMainThread([view] { view->update(); }, view);
    }
    bool ReadWords(INT index, SHORT* words, UINT count) override
    {
        // Refused before the sampler sees it: the sampler takes a negative word index as a request
        // to load saved data.
        if (index < 0)
            return false;
        CMervaneDoc* document = view_.GetDocument();
        zave::com::ComPtr<ISampler> sampler = document ? document->GetSampler() : nullptr;
        return sampler && SUCCEEDED(sampler->GetRTBlock(index, words, count));
    }
    UINT RecordedFrames() override
    {
        CMervaneDoc* document = view_.GetDocument();
        return document ? document->GetRecordedFrames() : 0;
    }
    // Settings the host cannot find keep their defaults: no document returns them all, and no
    // monitoring protocol leaves the channels and the height.
    SweepSettings ReadSettings() override
    {
        SweepSettings settings;
        CMervaneDoc* document = view_.GetDocument();
        if (!document)
            return settings;
        if (CGlobalProtocol* protocol = document->GetMonitoringProtocol()) {
            // Capped at CSweep::kChannels so the fixed channels array is never indexed past its
            // end.
            settings.channelCount = std::min(protocol->GetChannelCount(), CSweep::kChannels);
            for (int c = 0; c < settings.channelCount; ++c) {
                if (const CChannelDescriptor* descriptor = protocol->GetChannelDescriptor(c))
                    settings.channels[std::size_t(c)] =
                        SweepChannel{descriptor->GetInputIndex(), descriptor->GetGain(), descriptor->IsClipped() != 0};
            }
            settings.channelHeight = protocol->GetChannelHeight();
        }
        settings.speed = document->GetMonitoringSpeed();
        // The width is read from the atomic copy that OnInitialUpdate and OnMappingChanged keep,
        // since this can run on the sampler's thread.
        settings.widthMs = CSweep::WidthMsOf(view_.m_SweepLogicalWidth.load(), settings.speed);
        settings.triggerMode = document->IsTriggerMode() != 0;
        if (const CChannelDescriptor* trigger = document->GetTriggerDescriptor())
            settings.trigger = SweepTrigger{trigger->GetInputIndex(), trigger->GetGain(), trigger->GetTriggerLevel()};
        return settings;
    }

private:
    CScanView& view_;
};

// ---- the sampler's event sink --------------------------------------------------------------

class CScanView::XCScanNotifier final : public IEvent {
public:
    explicit XCScanNotifier(CScanView& view) : view_(view) {}

    // IUnknown, IDispatch and IEvent all get the same IEvent pointer, with a reference added as
    // COM requires of a returned interface.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!(riid == IUnknown::iid) && !(riid == IDispatch::iid) && !(riid == IEvent::iid))
            return E_NOINTERFACE;
        *ppv = static_cast<IEvent*>(this);
        AddRef();
        return S_OK;
    }
    // The view owns the sink; the count only follows the references handed out.
    ULONG AddRef() override { return ++refs_; }
    // Never deletes, however low the count falls; the count starts at 1 for the view's reference
    // and only feeds Idle.
    ULONG Release() override { return --refs_; }
    // Late binding is not offered: type information and names are refused, so only direct IEvent
    // calls reach the view.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // Each event is forwarded only until Detach; after that it is still answered with S_OK but the
    // view is not touched.
    HRESULT Fire(UINT uTick) override
    {
        if (!detached_)
            view_.OnSamplesReady(uTick);
        return S_OK;
    }
    HRESULT EndOfSession() override
    {
        if (!detached_)
            view_.OnEndOfSession();
        return S_OK;
    }
    HRESULT DataLost() override
    {
        if (!detached_)
            view_.OnDataLost();
        return S_OK;
    }
    HRESULT StateChange(INT state) override
    {
        if (!detached_)
            view_.OnStateChange(state);
        return S_OK;
    }

    // The sampler calls its sinks through references taken before the call, so a call still
    // running after Unadvise holds one: the view's own reference is the only one left once
    // every call has returned.
    bool Idle() const { return refs_.load() <= 1; }
    // Calls that still arrive leave the view alone.
    void Detach() { detached_ = true; }

private:
    CScanView& view_;
    std::atomic<ULONG> refs_{1};
    std::atomic<bool> detached_{false};
};

// ---- the view ------------------------------------------------------------------------------

CScanView::CScanView(QWidget* parent)
    : CMervaneView(parent), m_Host(std::make_unique<Host>(*this)), m_Sink(std::make_unique<XCScanNotifier>(*this))
{
}

// Unadvise stops new events, Detach makes late ones leave the view alone, and the wait lets calls
// in progress return. Only then is the document's pointer to m_Sweep's lock cleared, since that
// lock ends with the view.
CScanView::~CScanView()
{
    // The sampler must not call a sink that is gone, nor the document take a lock that is.
    UnadviseSampler();
    m_Sink->Detach();
    WaitForSinkCalls();
    if (CMervaneDoc* document = GetDocument())
        document->SetSweepLock(nullptr);
}

// The wait keeps serving main-thread requests, because a sink call such as OnStateChange blocks in
// RunOnMainThread and could never return if the main thread only waited.
void CScanView::WaitForSinkCalls()
{
    // A block that the sampler was handing out when the scan ended may still be drawn and
    // analysed; once this returns, nothing of that run reaches the view or the document. The
    // sampler's own thread never waits for itself (an end of session ends the scan from there).
    if (zave::docview::IsMainThread())
        zave::docview::WaitServingMainThreadRequests([this] { return m_Sink->Idle(); });
}

// Null until OnInitialUpdate or OnMappingChanged stores the top-level frame; atomic because host
// callbacks read it off the main thread.
CWnd* CScanView::MainFrame() const { return m_MainFrame.load(); }

void CScanView::SendToMainFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* frame = MainFrame())
        frame->SendUserMessage(message, wParam, lParam);
}

void CScanView::InvalidateLogicalStrip(LONG left, LONG right)
{
    zave::docview::PostToMainThread(
        [this, left, right] {
            RECT strip{left, 0, right, -kClientHeightUnits};
            DocToClientRect(&strip);
            // min and max put the ends in order whichever way the mapping runs, and the rectangle
            // is widened by a pixel on each side.
            update(QRect(QPoint(std::min(strip.left, strip.right), 0), QPoint(std::max(strip.left, strip.right), height()))
                       .adjusted(-1, 0, 1, 0));
        },
        this);
}

void CScanView::AdviseSampler()
{
    // Any earlier connection is dropped first, so the sink is never advised twice.
    UnadviseSampler();
    CMervaneDoc* document = GetDocument();
    zave::com::ComPtr<ISampler> sampler = document ? document->GetSampler() : nullptr;
    if (!sampler)
        return;
    zave::com::ComPtr<IConnectionPointContainer> container;
    if (FAILED(sampler.As(container)))
        return;
    zave::com::ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(IEvent::iid, point.Put())) || !point)
        return;
    DWORD cookie = 0;
    const HRESULT result = point->Advise(m_Sink.get(), &cookie);
    // A failed Advise shows its HRESULT in hex; 16 bytes hold the at most 8 hex digits and the
    // terminator.
    if (FAILED(result)) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", unsigned(result));
        AfxMessageBox(text);
        return;
    }
    std::lock_guard lock(m_SinkLock);
    m_ConnectionPoint = point;
    m_Cookie = cookie;
}

// The connection is taken out under the lock but unadvised and waited for outside it. A second
// call finds a null point and a zero cookie and does nothing.
void CScanView::UnadviseSampler()
{
    zave::com::ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    {
        std::lock_guard lock(m_SinkLock);
        point = std::exchange(m_ConnectionPoint, nullptr);
        cookie = std::exchange(m_Cookie, 0);
    }
    if (point && cookie) {
        point->Unadvise(cookie);
        WaitForSinkCalls();
    }
}

void CScanView::ResetSweep() { m_Sweep.RequestRestart(); }

void CScanView::ResetSweepPosition() { m_Sweep.ResetPosition(); }

void CScanView::RefillSweep(DWORD t)
{
    m_Sweep.Refill(t, *m_Host);
    update();
}

// Reached from the sink's Fire on the sampler's thread and from WM_SAMPLES_READY on the main
// thread; CSweep does the work.
void CScanView::OnSamplesReady(UINT first) { m_Sweep.OnSamplesReady(first, *m_Host); }

// Passes the store's frame count at the moment of the loss, 0 without a sampler, to AddBookMark;
// without a document nothing is marked.
void CScanView::OnDataLost()
{
    CMervaneDoc* document = GetDocument();
    zave::com::ComPtr<ISampler> sampler = document ? document->GetSampler() : nullptr;
    UINT frames = 0;
    if (sampler)
        sampler->GetSize(&frames);
    if (document)
        document->AddBookMark(0, frames);
}

void CScanView::OnEndOfSession()
{
    if (CMervaneDoc* document = GetDocument())
        document->EndScan();
    // On the sampler's thread, which the main thread may be waiting for: told without waiting.
    PostMessageBox(FormatResourceString(kEndOfSessionText), MB_ICONINFORMATION);
}

// Only state 0 is handled. A detached thread shows the no-device dialog on the main thread while
// this thread retries RestartScan every kDeviceRetryMs, until the dialog closes or a restart
// succeeds; a success closes the dialog with cancel.
void CScanView::OnStateChange(INT state)
{
    if (state != 0)
        return;
    // The dialog lives on the main thread; `ended` and `dialog` are touched only there.
    struct Wait {
        QPointer<QDialog> dialog;
        bool ended = false;
        std::atomic<bool> closed{false};
    };
    // Shared so the record outlives whichever of the two threads finishes last.
    auto wait = std::make_shared<Wait>();
    CScanView* view = this;
    // RunOnMainThread blocks until the dialog ends, so it runs on its own thread and this one
    // keeps retrying.
    std::thread([view, wait] {
        const int result = zave::docview::RunOnMainThread([view, wait] {
            // A restart that came before the dialog opened cancels without showing it.
            if (wait->ended)
                return IDCANCEL;
            CMsgDialog message(FormatResourceString(kNoDeviceCaption), FormatResourceString(kNoDeviceText), view);
            QDialog* dialog = message.CreateDialogWindow();
            // Stored so a successful restart can close the dialog; QPointer turns null once it is
            // deleted.
            wait->dialog = dialog;
            const int answer = dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
            delete dialog;
            return answer;
        });
        // The waiting worker is let go first: stopping the scan waits for it to end.
        wait->closed = true;
        // OK asks the main frame to stop the scan; cancel, whether from the user or from a
        // restart, leaves it running.
        if (result == IDOK) {
            if (CWnd* frame = view->MainFrame())
                frame->SendCommand(kScanStopCommand);
        }
    }).detach();

    CMervaneDoc* document = GetDocument();
    while (!wait->closed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDeviceRetryMs));
        if (wait->closed || !document)
            break;
        if (document->RestartScan()) {
            // Closing runs on the main thread, where ended and dialog live; ended also covers a
            // dialog not yet opened.
            zave::docview::RunOnMainThread([wait] {
                wait->ended = true;
                if (wait->dialog)
                    wait->dialog->done(IDCANCEL);
            });
            break;
        }
    }
}

// ---- items on the document's own list ------------------------------------------------------

CItem* CScanView::HitTestItem(POINT logical)
{
    CMervaneDoc* document = GetDocument();
    return document ? HitTestIn(document->GetItems(), logical) : nullptr;
}

void CScanView::AddItem(std::shared_ptr<CItem> item)
{
    CMervaneDoc* document = GetDocument();
    if (!item || !document)
        return;
    // The item is tied to the document before it joins the list, and every view is told with hint
    // 1 and the item.
    item->SetDocument(document);
    document->GetItems().push_back(item);
    document->UpdateAllViews(nullptr, 1, item.get());
}

// With two or more calipers of the item's kind the user chooses between this caliper and
// every caliper of the sweep; other items just go.
void CScanView::RemoveItem(CItem* item)
{
    CMervaneDoc* document = GetDocument();
    if (!document || !item)
        return;
    ItemList& items = document->GetItems();
    int choice = 0;
    // The choice dialog appears only with two or more calipers like this item; cancelling it
    // removes nothing.
    if (CountCalipersLike(items, item) >= 2) {
        CCalipersSelectionDialog dialog(this);
        if (dialog.DoModal() != IDOK)
            return;
        choice = dialog.m_Choice;
    }
    // Choice 0, also the default when no dialog was shown, removes just this item.
    if (choice == 0) {
        TakeItemOut(items, item);
        return;
    }
    // Every caliper on the list is gathered before any is removed, so the list is not changed
    // while it is walked.
    std::vector<CItem*> calipers;
    for (const auto& held : items)
        if (IsCaliper(held.get()))
            calipers.push_back(held.get());
    for (CItem* caliper : calipers) {
        if (caliper == GetSelectedItem())
            ClearSelection();
        TakeItemOut(items, caliper);
    }
}

// ---- document updates and messages ---------------------------------------------------------

void CScanView::OnInitialUpdate()
{
    CMervaneView::OnInitialUpdate();
    // The main frame and the sweep width are cached in atomics here for the host callbacks on the
    // sampler's thread.
    m_MainFrame = GetTopLevelFrame();
    m_SweepLogicalWidth = GetLogicalWidth();
    CMervaneDoc* document = GetDocument();
    CGlobalProtocol* protocol = document ? document->GetMonitoringProtocol() : nullptr;
    // The sweep starts with the monitoring channel height, or 0 without a protocol; then the
    // document gets the sweep's lock, which the destructor takes back.
    m_Sweep.Initialize(protocol ? protocol->GetChannelHeight() : 0);
    if (document)
        document->SetSweepLock(&m_Sweep.Lock());
}

void CScanView::OnUpdate(CView* sender, LPARAM hint, void* hintObject)
{
    // Only hints 0, 1, 2 and 4 reach the base class; any other update leaves the live sweep alone.
    if (hint == 0 || hint == 1 || hint == 2 || hint == 4)
        CMervaneView::OnUpdate(sender, hint, hintObject);
}

LRESULT CScanView::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SAMPLES_READY) {
        OnSamplesReady(UINT(lParam));
        return 0;
    }
    return CMervaneView::OnUserMessage(message, wParam, lParam);
}

void CScanView::OnMappingChanged()
{
    m_SweepLogicalWidth = GetLogicalWidth();
    if (!m_MainFrame.load())
        m_MainFrame = GetTopLevelFrame();
}

void CScanView::mouseDoubleClickEvent(QMouseEvent*) {}

// ---- drawing -------------------------------------------------------------------------------

void CScanView::DrawSweep(CDC* dc, const RECT& clip)
{
    // The store size is sent to the main frame on every paint, before anything is drawn.
    CMervaneDoc* document = GetDocument();
    zave::com::ComPtr<ISampler> sampler = document ? document->GetSampler() : nullptr;
    UINT frames = 0;
    if (sampler)
        sampler->GetSize(&frames);
    SendToMainFrame(zave::frame::WM_RECORDING_SIZE, 0, LPARAM(frames));

    SweepPage page;
    // Normalised so that left <= right and top >= bottom, because logical y grows upward.
    page.area = RECT{std::min(clip.left, clip.right), std::max(clip.top, clip.bottom), std::max(clip.left, clip.right),
                     std::min(clip.top, clip.bottom)};
    page.background = GetBackgroundColor();
    page.showGrid = GetShowGrid() != 0;
    page.drawTraces = frames > 0;
    CGlobalProtocol* protocol = document ? document->GetMonitoringProtocol() : nullptr;
    // With no monitoring protocol only the background is painted, and the items are skipped too.
    if (!protocol) {
        dc->FillSolidRect(&page.area, page.background);
        return;
    }
    page.speed = document->GetMonitoringSpeed();
    page.channelHeight = protocol->GetChannelHeight();
    page.lineWidth = document->GetLineWidth();
    for (SHORT index : protocol->GetVisibleChannels()) {
        if (const CChannelDescriptor* descriptor = protocol->GetChannelDescriptor(index))
            page.channels.push_back(
                SweepPageChannel{index, descriptor->GetGain(), CProtocol::ColorFromIndex(descriptor->GetColorIndex())});
    }
    // When DrawSweepPage returns true, the review views are refreshed with kReviewOnlyHint through
    // a posted task, with this view as the sender.
    if (DrawSweepPage(dc, page, m_Sweep)) {
        CScanView* view = this;
        zave::docview::PostToMainThread(
            [view] {
                if (CMervaneDoc* doc = view->GetDocument())
                    doc->UpdateAllViews(view, kReviewOnlyHint);
            },
            this);
    }

    const CGlobalProtocol* review = document->GetReviewProtocol();
    // Items are placed from the current position at the review speed, or at the monitoring speed
    // when there is no review protocol.
    const SHORT reviewSpeed = review ? review->GetSpeed() : page.speed;
    for (const auto& item : document->GetItems())
        if (item)
            item->DrawAt(dc, document->GetCurrentPosition(), reviewSpeed);
}

void CScanView::paintEvent(QPaintEvent* event)
{
    // The surface is kept between paints and only the clip is redrawn into it, so strips painted
    // earlier stay; a new size starts it over in black.
    if (m_Surface.size() != size()) {
        m_Surface = QImage(size(), QImage::Format_RGB32);
        m_Surface.fill(Qt::black);
    }
    if (m_Surface.isNull())
        return;
    const QRect clip = event->rect();
    {
        QPainter painter(&m_Surface);
        painter.setClipRect(clip);
        zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForWindow(size(), screen()));
        CDC dc(device);
        OnPrepareDC(&dc, nullptr);
        // QRect's right and bottom are inclusive, hence the +1 for an exclusive RECT.
        const RECT logical =
            GetScreenMapping().DPtoLP(RECT{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
        DrawSweep(&dc, logical);
    }
    QPainter painter(this);
    painter.drawImage(clip, m_Surface, clip);
    // The sweep head: the strip a block repaints ends at the head.
    const int head = clip.right() + 1;
    painter.fillRect(QRect(head - 3, clip.top(), 6, clip.height()),
                     QColor(GetRValue(kSweepHeadColor), GetGValue(kSweepHeadColor), GetBValue(kSweepHeadColor)));
}
