// The main frame on the screen it opens on: bars that would reach past the screen's edge move
// into a line beside the others, so that the frame, its status bar and every bar stay on it.

#include "zave/shell/main_frame.h"

#include "zave/docview/screen_room.h"
#include "zave/shell/frame_rules.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/ptv_ctrl_bar.h"
#include "zave/shell/status_splash.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A bar's length along its line when it is shown in `area` of the frame, else 0.
int LengthIn(const QMainWindow& frame, QToolBar* bar, Qt::ToolBarArea area, Qt::Orientation along)
{
    if (!bar || bar->isHidden() || frame.toolBarArea(bar) != area)
        return 0;
    const QSize size = bar->sizeHint().expandedTo(bar->minimumSizeHint());
    return along == Qt::Vertical ? size.height() : size.width();
}

// The thickness of a line of bars: its thickest shown bar.
int Thickness(const QMainWindow& frame, const std::vector<QToolBar*>& bars, Qt::ToolBarArea area)
{
    int thickest = 0;
    for (QToolBar* bar : bars)
        if (bar && !bar->isHidden() && frame.toolBarArea(bar) == area)
            thickest = std::max(thickest, area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea
                                              ? bar->sizeHint().width()
                                              : bar->sizeHint().height());
    return thickest;
}

// Puts the breaks the room calls for between the bars of one line of `area`.
void BreakLine(QMainWindow& frame, const std::vector<QToolBar*>& bars, Qt::ToolBarArea area, int room)
{
    const Qt::Orientation along =
        area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea ? Qt::Vertical : Qt::Horizontal;
    std::vector<int> lengths;
    for (QToolBar* bar : bars)
        lengths.push_back(LengthIn(frame, bar, area, along));
    const std::vector<bool> breaks = zave::shell::BarLineBreaks(lengths, room);
    for (std::size_t i = 1; i < bars.size(); ++i) {
        QToolBar* bar = bars[i];
        if (!bar || frame.toolBarArea(bar) != area)
            continue;
        // Only a change of break lays the frame out again.
        if (frame.toolBarBreak(bar) == breaks[i])
            continue;
        if (breaks[i])
            frame.insertToolBarBreak(bar);
        else
            frame.removeToolBarBreak(bar);
    }
}

// Tells the frame when one of its bars is shown or hidden, whatever showed it.
class BarVisibilityWatch : public QObject {
public:
    BarVisibilityWatch(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

}  // namespace

void CMainFrame::WatchBars()
{
    if (!m_BarWatch) {
        m_BarWatch = new BarVisibilityWatch(this, [this] {
            // Once, after every bar of a layout has been shown or hidden.
            if (m_FitPending)
                return;
            m_FitPending = true;
            QTimer::singleShot(0, this, [this] {
                m_FitPending = false;
                FitToScreen();
            });
        });
    }
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        bar->installEventFilter(m_BarWatch);
}

void CMainFrame::FitToScreen()
{
    QScreen* shown = screen();
    if (!shown || !m_wndStatusBar)
        return;
    // The program opens its frame maximised, on the screen's whole room. A frame the user
    // brought back to a size of his own has its bars in their lines as the frame lays them out.
    const QRect available = shown->availableGeometry();
    // A frame that bars grew past the screen's edge loses its maximised state; it was not the
    // user who made it so: it goes back to the screen's room.
    const bool grown = m_KeepsScreen && !available.contains(frameGeometry());
    const bool onScreen = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) || grown;
    m_KeepsScreen = onScreen;
    // The screen's room inside the window system's title bar and borders, once the frame has them.
    const QRect room = zave::docview::FitOnScreen(available, zave::docview::FrameMargins(*this), available.size(),
                                                  available.topLeft());
    const int width = onScreen ? room.width() : std::numeric_limits<int>::max();
    const int height = onScreen ? room.height() : std::numeric_limits<int>::max();

    // The bottom rows: the Position toolbar with the filters, then the store and late-potential
    // bars; the filters go to a row of their own when the two do not fit side by side. The left
    // column and the right bars stand beside the bottom rows' room, not under it, so the rows and
    // the columns are settled together: taller rows leave the column less height.
    const std::vector<QToolBar*> firstRow{m_wndPositionBar, m_wndFilterBar};
    const std::vector<QToolBar*> secondRow{&m_wndStoreBar, m_wndPtvCtrlBar};
    const std::vector<QToolBar*> column{m_wndRateBar,  m_wndControlPanel, m_wndErgoBar,    m_wndPressBar,
                                        m_wndErgoPlot, m_wndTrendsBar,    m_wndSignalsData};
    const int top = Thickness(*this, {m_wndStandardBar, m_wndScanBar, m_wndToolsBar, m_wndGainBar, m_wndPrintPositionBar},
                              Qt::TopToolBarArea);
    const int menu = menuBar() ? menuBar()->sizeHint().height() : 0;
    const auto sideWidth = [&](Qt::ToolBarArea area) {
        int total = 0;
        int line = 0;
        for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
            if (bar->isHidden() || bar->isFloating() || toolBarArea(bar) != area)
                continue;
            if (toolBarBreak(bar)) {
                total += line;
                line = 0;
            }
            line = std::max(line, bar->sizeHint().expandedTo(bar->minimumSizeHint()).width());
        }
        return total + line;
    };
    int bottom = 0;
    for (int pass = 0; pass < 3; ++pass) {
        // The left column, top to bottom, in as many columns side by side as the height needs.
        const int room = height - menu - top - bottom - m_wndStatusBar->sizeHint().height();
        BreakLine(*this, column, Qt::LeftToolBarArea, room);
        const int rowRoom = width == std::numeric_limits<int>::max()
                                ? width
                                : width - sideWidth(Qt::LeftToolBarArea) - sideWidth(Qt::RightToolBarArea);
        BreakLine(*this, firstRow, Qt::BottomToolBarArea, rowRoom);
        BreakLine(*this, secondRow, Qt::BottomToolBarArea, rowRoom);
        int rows = 0;
        for (const auto* row : {&firstRow, &secondRow}) {
            const bool split = row->size() > 1 && (*row)[1] && toolBarBreak((*row)[1]);
            rows += split ? Thickness(*this, {(*row)[0]}, Qt::BottomToolBarArea) +
                                Thickness(*this, {(*row)[1]}, Qt::BottomToolBarArea)
                          : Thickness(*this, *row, Qt::BottomToolBarArea);
        }
        if (rows == bottom)
            break;
        bottom = rows;
    }

    // A maximised frame keeps the screen's room. Bars shown before their lines were broken may
    // have grown it past the screen's edge, and a window never shrinks back by itself.
    if (onScreen) {
        if (QLayout* frameLayout = layout())
            frameLayout->activate();
        if (geometry() != room && !room.isEmpty())
            setGeometry(room);
        if (grown)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    CFrameWnd::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FitToScreen();
}
