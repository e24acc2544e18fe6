/*
 * A signal pane that fills itself with a background colour taken from its outermost widget and can
 * draw a 5 mm grid on top. The grid's scale comes from the screen width, not the pane's. The
 * second class is a frame window embedded as an ordinary child widget: it handles commands itself
 * first and passes the rest to the main frame.
 */
#include "mervane_view.h"

#include "mervane_doc.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVariant>

namespace {

// The dark blue paper the panes start with.
constexpr COLORREF kDefaultBackground = 0x9C4D00;

QColor FromColorRef(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

}  // namespace

CMervaneView::CMervaneView(QWidget* parent) : CView(parent)
{
    // paintEvent fills the whole rectangle before anything else, so Qt need not clear the widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(0, 0);
}

CMervaneDoc* CMervaneView::GetDocument() const { return dynamic_cast<CMervaneDoc*>(CView::GetDocument()); }

void CMervaneView::SetShowGrid(BOOL show)
{
    m_ShowGrid = show;
    update();
}

void CMervaneView::SetClientSize(SIZE size)
{
    m_ClientSize = size;
    update();
}

COLORREF CMervaneView::GetBackgroundColor() const
{
    // top starts as window() and ends as the outermost ancestor; with no parent it stays window().
    // A missing property gives the default paper.
    const QWidget* top = window();
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        top = w;
    const QVariant value = top ? top->property(kScanBackgroundProperty) : QVariant();
    return value.isValid() ? COLORREF(value.toUInt()) : kDefaultBackground;
}

void CMervaneView::resizeEvent(QResizeEvent* event)
{
    // Every resize overwrites any size given to SetClientSize with the widget's real size.
    m_ClientSize = SIZE{width(), height()};
    CView::resizeEvent(event);
}

// Drawing is done in paintEvent, so the framework's draw hook does nothing.
void CMervaneView::OnDraw(CDC*) {}

void CMervaneView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor paper = FromColorRef(GetBackgroundColor());
    painter.fillRect(rect(), paper);
    if (!m_ShowGrid)
        return;
    // 5 mm squares with every fifth line stronger; the screen's width counts as 200 mm
    // whatever the pane's, so both panes draw the same squares.
    const QScreen* shown = screen();
    // On a screen 1920 px wide, unit is 9.6 px, so squares are 48 px and the strong lines are 240
    // px apart. Without a screen, the pane's own width is used.
    const double unit = (shown ? shown->geometry().width() : width()) / 200.0;  // 1 mm
    // At 0.5 px per mm or less, squares would be 2.5 px or smaller, so no grid is drawn.
    if (unit <= 0.5)
        return;
    const QColor minor = paper.lighter(125);
    const QColor major = paper.lighter(160);
    for (int i = 0;; ++i) {
        const int x = int(i * 5 * unit);
        if (x > width())
            break;
        painter.setPen(i % 5 == 0 ? major : minor);
        painter.drawLine(x, 0, x, height());
    }
    for (int i = 0;; ++i) {
        const int y = int(i * 5 * unit);
        if (y > height())
            break;
        painter.setPen(i % 5 == 0 ? major : minor);
        painter.drawLine(0, y, width(), y);
    }
}

// Qt::Widget makes the frame sit inside its parent instead of opening as a top-level window.
CStaticFrameWnd::CStaticFrameWnd(QWidget* parent) : CFrameWnd(parent) { setWindowFlags(Qt::Widget); }

// Null when the central widget is missing or is not a CStaticView.
CStaticView* CStaticFrameWnd::GetReviewView() const { return dynamic_cast<CStaticView*>(centralWidget()); }

BOOL CStaticFrameWnd::OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui)
{
    if (CFrameWnd::OnCmdMsg(id, phase, ui))
        return TRUE;
    // Commands the frame does not handle go to the main frame. With no main frame set, the result
    // is FALSE.
    return m_MainFrame && m_MainFrame->OnCmdMsg(id, phase, ui);
}
