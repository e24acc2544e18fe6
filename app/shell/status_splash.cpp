/*
 * A status bar with labelled panes and a blinking indicator, and a splash window for startup. The
 * indicator paints one 32 x 16 half of a rendered SVG, chosen by frameOffset_, which a one-second
 * timer flips between 0 and 32 while blinking. At most one splash exists, held in g_splash.
 * ShowSplashScreen creates it only when enabled and none exists. It hides after its timer or on
 * the first key or mouse press that reaches PreTranslateAppMessage. HideSplashScreen clears
 * g_splash and schedules deletion.
 */
#include "zave/shell/status_splash.h"

#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/shell/control_rules.h"
#include "zave/shell/resource_ids.h"
#include "zave/widgets/ui_text.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

using zave::docview::SetControlId;

namespace {

// The pictures of the status indicator (two frames of 32 x 16) and of the splash window.
QPixmap RenderSvg(const QString& path)
{
    QSvgRenderer renderer(path);
    // An SVG that fails to load gives a null pixmap, which ShowSplashScreen checks for.
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(renderer.defaultSize());
    // Filling with transparent first leaves the areas the SVG does not paint see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

constexpr UINT_PTR kBlinkTimer = 1;
constexpr UINT_PTR kSplashTimer = 1;

}  // namespace

// ---- Status bar ------------------------------------------------------------------------------

class IndicatorPane : public QWidget {
public:
    // 34 x 18 is one 32 x 16 frame plus a 1-pixel border on each side, which paintEvent removes
    // with adjusted(1, 1, -1, -1).
    IndicatorPane(CMervaneStatusBar* bar) : QWidget(bar), bar_(bar) { setFixedSize(34, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect().adjusted(1, 1, -1, -1), bar_->bitmap_, QRect(bar_->frameOffset_, 0, 32, 16));
    }

private:
    CMervaneStatusBar* bar_;
};

CMervaneStatusBar::CMervaneStatusBar(QWidget* parent)
    : QStatusBar(parent), CWnd(this), bitmap_(RenderSvg(QStringLiteral(":/shell/indicator.svg")))
{
}

void CMervaneStatusBar::AddPane(UINT id, const QString& placeholder)
{
    auto* pane = new QLabel(placeholder, this);
    SetControlId(pane, int(id));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    // The minimum width fits the placeholder text plus 16 pixels for the 4-pixel margins on each
    // side and the frame.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(placeholder) + 16);
    pane->setContentsMargins(4, 0, 4, 0);
    addPermanentWidget(pane);
    panes_[id] = pane;
}

void CMervaneStatusBar::AddIndicatorPane()
{
    indicator_ = new IndicatorPane(this);
    indicator_->setObjectName(QStringLiteral("indicator"));
    addPermanentWidget(indicator_);
}

void CMervaneStatusBar::SetPaneText(UINT id, const QString& text)
{
    // Text is set only when it changes, so repeated identical updates cause no relayout or
    // repaint.
    if (QLabel* pane = GetPane(id); pane && pane->text() != text)
        pane->setText(text);
}

QString CMervaneStatusBar::GetPaneText(UINT id) const
{
    const QLabel* pane = GetPane(id);
    return pane ? pane->text() : QString();
}

QLabel* CMervaneStatusBar::GetPane(UINT id) const
{
    const auto found = panes_.find(id);
    // An unknown id gives nullptr, and the setter and getter then do nothing or return an empty
    // string.
    return found == panes_.end() ? nullptr : found->second;
}

void CMervaneStatusBar::StartBlinking()
{
    SetTimer(kBlinkTimer, 1000);  // setting it again keeps one timer
    blinking_ = true;
}

void CMervaneStatusBar::StopBlinking()
{
    KillTimer(kBlinkTimer);
    blinking_ = false;
    // When stopped, the indicator rests on the frame at offset 32.
    frameOffset_ = 32;
    if (indicator_)
        indicator_->update();
}

void CMervaneStatusBar::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer)
        return;
    // Each tick flips the offset between the two frames: 32 becomes 0, then 0 becomes 32. Ticks
    // from other timer ids are ignored.
    frameOffset_ = frameOffset_ == 32 ? 0 : 32;
    if (indicator_)
        indicator_->update();
}

// ---- Splash window ---------------------------------------------------------------------------

namespace {
bool g_showSplash = false;
CSplashWnd* g_splash = nullptr;
}  // namespace

// This must be enabled before ShowSplashScreen, or that call does nothing.
void CSplashWnd::EnableSplashScreen(BOOL enable) { g_showSplash = enable != FALSE; }

BOOL CSplashWnd::IsSplashScreenEnabled() { return g_showSplash; }

CSplashWnd* CSplashWnd::GetInstance() { return g_splash; }

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    // A call while a splash already exists does nothing.
    if (!g_showSplash || g_splash)
        return;
    const QPixmap bitmap = RenderSvg(QStringLiteral(":/shell/splash.svg"));
    if (bitmap.isNull())
        return;  // no picture, no splash
    g_splash = new CSplashWnd(parent, bitmap);
}

CSplashWnd::CSplashWnd(QWidget* parent, const QPixmap& bitmap)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), CWnd(this),
      bitmap_(bitmap)
{
    // Closing does not delete the window. HideSplashScreen deletes it through deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(bitmap_.size());
    setCursor(Qt::ArrowCursor);
    // Centred over the screen the frame is on.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->geometry().center() - rect().center());
    show();
    // repaint paints at once instead of waiting for the event loop, which may be busy with
    // startup.
    repaint();
    // After 750 ms OnTimer hides the splash.
    SetTimer(kSplashTimer, 750);
}

CSplashWnd::~CSplashWnd()
{
    // If the window is deleted some other way, the global is still cleared so it does not point to
    // a destroyed window.
    if (g_splash == this)
        g_splash = nullptr;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, bitmap_);
}

void CSplashWnd::OnTimer(UINT_PTR) { HideSplashScreen(); }

void CSplashWnd::HideSplashScreen()
{
    KillTimer(kSplashTimer);
    hide();
    if (g_splash == this)
        g_splash = nullptr;
    // The main frame repaints the area the splash covered.
    if (CFrameWnd* frame = AfxGetMainWnd())
        frame->update();
    deleteLater();
}

BOOL CSplashWnd::PreTranslateAppMessage(QEvent* event)
{
    if (!g_splash || !event)
        return FALSE;
    // While a splash exists, a key press or mouse press hides it and is consumed by returning
    // TRUE. Every other event passes through.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        g_splash->HideSplashScreen();
        return TRUE;
    default:
        return FALSE;
    }
}
