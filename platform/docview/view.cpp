/*
 * Gives each view a white, click-focused widget that finds its document and frames by walking up
 * its parents. An update reaches OnUpdate, which by default only schedules a repaint. Painting
 * wraps a QPainter in a CDC and calls OnPrepareDC before OnDraw, so a subclass's mapping is set
 * before it draws. Commands are tried on the view first and then on its document. A mouse press or
 * focus gain makes the view active in every enclosing frame, and destruction unhooks it from its
 * document and from any frame still holding it active.
 */
#include "zave/docview/view.h"

#include "zave/docview/document.h"
#include "zave/docview/frame.h"
#include "zave/draw/painter_device.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>

CView::CView(QWidget* parent) : QWidget(parent), CWnd(this)
{
    // Views draw on white, as their window class asks.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
}

CView::~CView()
{
    if (document_)
        document_->RemoveView(this);
    // Every enclosing frame is checked, not only the nearest.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w); frame && frame->GetActiveView() == this)
            frame->ForgetActiveView();
    }
}

CFrameWnd* CView::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            return frame;
    }
    return nullptr;
}

CFrameWnd* CView::GetTopLevelFrame() const
{
    CFrameWnd* top = nullptr;
    // The last frame found going upward is the outermost one.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            top = frame;
    }
    return top;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, void*) { Invalidate(); }

void CView::OnDraw(CDC*) {}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::Invalidate(BOOL) { update(); }

void CView::Activate()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            frame->SetActiveView(this);
    }
}

BOOL CView::OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui)
{
    if (DispatchOwnCommand(id, phase, ui))
        return TRUE;
    return document_ && document_->OnCmdMsg(id, phase, ui);
}

bool CView::event(QEvent* event)
{
    // Activation happens before the event is passed on.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        Activate();
    return QWidget::event(event);
}

void CView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForWindow(size(), screen()));
    CDC dc(device);
    OnPrepareDC(&dc, nullptr);
    OnDraw(&dc);
}
