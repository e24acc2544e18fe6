// The grid widget: it shows the engine, paints it through the drawing layer and hands it the
// user's input; its window services are those of a Qt widget.

#include "zave/grid/grid_ctrl.h"

#include "zave/draw/painter_device.h"
#include "zave/draw/recorder.h"
#include "zave/grid/in_place_editors.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

using zave::grid::EditorKind;
using zave::grid::EditorRequest;
using zave::grid::GridCursor;

namespace {

UINT MouseFlags(const QMouseEvent* event)
{
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

POINT MousePoint(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return POINT{p.x(), p.y()};
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

// The engine's window services, on the grid's viewport (the client area).
class CGridCtrl::Window : public zave::grid::GridWindow {
public:
    explicit Window(CGridCtrl& grid) : m_Grid(grid) {}

    // A dialog sizes and fills its grid before showing it, when Qt has not laid the viewport
    // out yet: the client area is then worked out from the grid's own size.
    RECT GetClientRect() const override
    {
        if (m_Grid.isVisible()) {
            const QSize size = m_Grid.viewport()->size();
            return RECT{0, 0, size.width(), size.height()};
        }
        QSize size = m_Grid.contentsRect().size();
        if (m_Grid.verticalScrollBar()->maximum() > 0)
            size.rwidth() -= m_Grid.verticalScrollBar()->sizeHint().width();
        if (m_Grid.horizontalScrollBar()->maximum() > 0)
            size.rheight() -= m_Grid.horizontalScrollBar()->sizeHint().height();
        return RECT{0, 0, std::max(0, size.width()), std::max(0, size.height())};
    }

    void Invalidate(const RECT* rect) override
    {
        if (rect)
            m_Grid.viewport()->update(ToQRect(*rect));
        else
            m_Grid.viewport()->update();
    }

    // Repainting the moved area costs no more than moving its pixels on a buffered window,
    // and cannot leave stale pixels behind.
    void ScrollWindow(int, int, const RECT& area) override { Invalidate(&area); }

    void SetScrollBar(int bar, int max, int page, int pos) override
    {
        QScrollBar* scrollBar = bar == SB_HORZ ? m_Grid.horizontalScrollBar() : m_Grid.verticalScrollBar();
        const int limit = max <= 0 ? 0 : std::max(0, max - page + 1);
        scrollBar->setRange(0, limit);
        scrollBar->setPageStep(std::max(1, page));
        scrollBar->setValue(pos);
        scrollBar->setSliderPosition(pos);
    }

    bool HasFocus() const override { return m_Grid.hasFocus(); }
    void SetFocus() override { m_Grid.setFocus(Qt::OtherFocusReason); }
    // Qt gives the pressed widget every mouse event until the release; the flag keeps the
    // capture's bookkeeping.
    void SetCapture() override { m_bCapture = true; }
    void ReleaseCapture() override { m_bCapture = false; }
    bool HasCapture() const override { return m_bCapture; }

    void SetCursor(GridCursor cursor) override
    {
        if (cursor == GridCursor::Wait) {
            if (!m_bWaitCursor)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            m_bWaitCursor = true;
            return;
        }
        if (m_bWaitCursor) {
            QApplication::restoreOverrideCursor();
            m_bWaitCursor = false;
        }
        m_Grid.viewport()->setCursor(cursor == GridCursor::SizeWE   ? Qt::SizeHorCursor
                                     : cursor == GridCursor::SizeNS ? Qt::SizeVerCursor
                                                                    : Qt::ArrowCursor);
    }

    POINT GetCursorPos() const override
    {
        const QPoint p = m_Grid.viewport()->mapFromGlobal(QCursor::pos());
        return POINT{p.x(), p.y()};
    }

    void SetTimer(UINT id, UINT elapse) override { m_Grid.CWnd::SetTimer(id, elapse); }
    void KillTimer(UINT id) override { m_Grid.CWnd::KillTimer(id); }

    // Bands are painted inverted over the cells until inverted again.
    void InvertRect(const RECT& rect) override
    {
        const auto it = std::find(m_Bands.begin(), m_Bands.end(), rect);
        if (it != m_Bands.end())
            m_Bands.erase(it);
        else
            m_Bands.push_back(rect);
        Invalidate(&rect);
    }
    const std::vector<RECT>& Bands() const { return m_Bands; }

    // A widget paints only when Qt asks it to, so cells are invalidated instead.
    bool DrawNow(const std::function<void(CDC&)>&) override { return false; }

    void OpenEditor(const EditorRequest& request) override
    {
        switch (request.kind) {
        case EditorKind::Text:
            new CInPlaceEdit(&m_Grid, request.rect, request.style, request.row, request.col, request.text,
                             request.firstChar);
            break;
        case EditorKind::List:
            new CInPlaceList(&m_Grid, request.rect, request.row, request.col, request.options, request.text,
                             request.firstChar);
            break;
        case EditorKind::Colour:
            new CInPlaceColorList(&m_Grid, request.rect, request.row, request.col, request.options, request.text,
                                  request.firstChar);
            break;
        }
    }

    std::vector<InPlaceEditor*> OpenEditors() const
    {
        std::vector<InPlaceEditor*> editors;
        for (QObject* child : m_Grid.viewport()->children())
            if (auto* editor = dynamic_cast<InPlaceEditor*>(child); editor && !editor->IsEnded())
                editors.push_back(editor);
        return editors;
    }

    void EndInPlaceEdit() override
    {
        if (OpenEditors().empty())
            return;
        m_Grid.setFocus(Qt::OtherFocusReason);
        // Without an active window no focus moves, so whatever is still open ends here.
        for (InPlaceEditor* editor : OpenEditors())
            editor->EndEdit();
    }

    LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return m_Grid.DeliverToParent(message, wParam, lParam);
    }

    void PostToParent(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        QTimer::singleShot(0, &m_Grid, [grid = &m_Grid, message, wParam, lParam] {
            grid->DeliverToParent(message, wParam, lParam);
        });
    }

    UINT GetDlgCtrlID() const override { return m_Grid.GetDlgCtrlID(); }
    LPARAM GetHandle() const override { return reinterpret_cast<LPARAM>(static_cast<QWidget*>(&m_Grid)); }

private:
    CGridCtrl& m_Grid;
    bool m_bCapture = false;
    bool m_bWaitCursor = false;
    std::vector<RECT> m_Bands;
};

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols, QWidget* parent)
    : QAbstractScrollArea(parent), CWnd(this), GridEngine(nRows, nCols, nFixedRows, nFixedCols),
      m_Window(std::make_unique<Window>(*this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // The grid paints every pixel of its client area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(SB_HORZ, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(SB_VERT, action); });
    PreSubclassWindow();
}

CGridCtrl::~CGridCtrl()
{
    for (QObject* child : viewport()->children())
        if (auto* editor = dynamic_cast<InPlaceEditor*>(child))
            editor->Abandon();
    AttachWindow(nullptr);
}

BOOL CGridCtrl::Create(const RECT& rect, QWidget* pParentWnd, UINT nID)
{
    setParent(pParentWnd);
    zave::docview::SetControlId(this, int(nID));
    if (rect.right > rect.left && rect.bottom > rect.top)
        setGeometry(ToQRect(rect));
    show();
    return TRUE;
}

void CGridCtrl::PreSubclassWindow() { AttachWindow(m_Window.get()); }

UINT CGridCtrl::GetDlgCtrlID() const
{
    const int id = zave::docview::GetControlId(this);
    return id < 0 ? 0 : UINT(id);
}

CWnd* CGridCtrl::ParentWnd() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* wnd = dynamic_cast<CWnd*>(w))
            return wnd;
    return nullptr;
}

LRESULT CGridCtrl::DeliverToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_Listener)
        m_Listener(message, wParam, lParam);
    CWnd* parent = ParentWnd();
    if (!parent)
        return 0;
    if (message == WM_COMMAND)
        return parent->OnCommand(UINT(wParam & 0xFFFF));
    if (message >= WM_USER)
        return parent->SendUserMessage(message, wParam, lParam);
    return 0;
}

LRESULT CGridCtrl::SendNotifyToParent(LV_DISPINFO& info)
{
    if (m_Listener)
        m_Listener(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&info));
    // The parent reflects a notification from one of its controls back to that control.
    return OnEndInPlaceEdit(info);
}

QFont CGridCtrl::GetQFont() const
{
    const LOGFONTA& lf = GetFont().GetLogFont();
    QFont font;
    font.setFamilies({QString::fromStdString(zave::draw::MapFaceName(lf.lfFaceName)), QStringLiteral("Liberation Sans")});
    // A positive height is the cell height; the character height is about four fifths of it.
    font.setPixelSize(std::max(1, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight * 4 / 5 : 13));
    font.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    return font;
}

int CGridCtrl::GetTextWidth(const std::string& text) const
{
    zave::draw::Recorder device;
    CDC dc(device);
    dc.SelectObject(GetFont());
    return dc.GetTextExtent(text).cx;
}

void CGridCtrl::OnTimer(UINT_PTR nIDEvent) { GridEngine::OnTimer(nIDEvent); }

void CGridCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForWindow(viewport()->size(), screen()));
    CDC dc(device);
    const QRect r = event->rect();
    OnDraw(&dc, RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    for (const RECT& band : m_Window->Bands())
        dc.InvertRect(&band);
}

bool CGridCtrl::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress)
                OnLButtonDown(MouseFlags(mouse), MousePoint(mouse));
            else if (event->type() == QEvent::MouseButtonRelease)
                OnLButtonUp(MouseFlags(mouse), MousePoint(mouse));
            else
                OnLButtonDblClk(MouseFlags(mouse), MousePoint(mouse));
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        OnMouseMove(MouseFlags(mouse), MousePoint(mouse));
        return true;
    }
    case QEvent::Resize: {
        // The client area changed (scroll bars come and go with it): the bars follow.
        const bool handled = QAbstractScrollArea::viewportEvent(event);
        OnSize(false);
        return handled;
    }
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

// The grid wants every key (a dialog passes it all of them); no key moves, scrolls or selects,
// and a typed character opens the focus cell's editor with it. A grid that edits nothing leaves
// Enter to its dialog's default button.
void CGridCtrl::keyPressEvent(QKeyEvent* event)
{
    if (!IsEditable() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    event->accept();
    const QString text = event->text();
    if (text.isEmpty())
        return;
    const char32_t code = text.toUcs4().value(0);
    if (code != 0)
        OnChar(UINT(code));
}

void CGridCtrl::wheelEvent(QWheelEvent* event) { event->ignore(); }

void CGridCtrl::scrollContentsBy(int, int) {}

bool CGridCtrl::focusNextPrevChild(bool) { return false; }

bool CGridCtrl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
        OnSysColorChange();
        viewport()->update();
        break;
    case QEvent::UngrabMouse:
        OnCaptureChanged();
        break;
    case QEvent::Resize: {
        // The grid window itself was resized: it takes the focus, which ends an open edit. The
        // sizes a grid gets while its dialog is being shown leave the focus to the dialog.
        const bool handled = QAbstractScrollArea::event(event);
        OnSize(isVisible() && static_cast<QResizeEvent*>(event)->oldSize().isValid());
        return handled;
    }
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

void CGridCtrl::OnScrollAction(int bar, int action)
{
    QScrollBar* scrollBar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    UINT code = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    const int thumb = scrollBar->sliderPosition();
    if (bar == SB_HORZ)
        OnHScroll(code, UINT(thumb));
    else
        OnVScroll(code, UINT(thumb));
    // The scroll bar ends where the grid put it, not where its own step would go.
    scrollBar->setSliderPosition(GetScrollPos(bar));
}
