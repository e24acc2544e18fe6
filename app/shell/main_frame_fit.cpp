// The main frame on the screen it opens on: bars that would reach past the screen's edge move
// into a line beside the others, so that the frame, its status bar and every bar stay on it.

#include "zave/shell/main_frame.h"

#include "zave/shell/frame_rules.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/ptv_ctrl_bar.h"
#include "zave/shell/status_splash.h"

#include <QEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>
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
        if (frame.toolBarBreak(bar))
            frame.removeToolBarBreak(bar);
        if (breaks[i])
            frame.insertToolBarBreak(bar);
    }
}

}  // namespace

void CMainFrame::FitToScreen()
{
    QScreen* shown = screen();
    if (!shown || !m_wndStatusBar)
        return;
    // The program opens its frame maximised, on the screen's whole room. A frame the user
    // brought back to a size of his own has its bars in their lines as the frame lays them out.
    const bool onScreen = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const QRect available = shown->availableGeometry();
    // The window system's title bar and borders, once the frame has them.
    const QSize decoration = frameGeometry().size() - geometry().size();
    const int width = onScreen ? available.width() - decoration.width() : std::numeric_limits<int>::max();
    const int height = onScreen ? available.height() - decoration.height() : std::numeric_limits<int>::max();

    // The bottom rows: the Position toolbar with the filters, then the store and late-potential
    // bars; the filters go to a row of their own when the two do not fit side by side.
    const std::vector<QToolBar*> firstRow{m_wndPositionBar, m_wndFilterBar};
    const std::vector<QToolBar*> secondRow{&m_wndStoreBar, m_wndPtvCtrlBar};
    BreakLine(*this, firstRow, Qt::BottomToolBarArea, width);
    BreakLine(*this, secondRow, Qt::BottomToolBarArea, width);
    int bottom = 0;
    for (const auto* row : {&firstRow, &secondRow}) {
        const bool split = row->size() > 1 && (*row)[1] && toolBarBreak((*row)[1]);
        bottom += split ? Thickness(*this, {(*row)[0]}, Qt::BottomToolBarArea) +
                              Thickness(*this, {(*row)[1]}, Qt::BottomToolBarArea)
                        : Thickness(*this, *row, Qt::BottomToolBarArea);
    }
    const int top = Thickness(*this, {m_wndStandardBar, m_wndScanBar, m_wndToolsBar, m_wndGainBar, m_wndPrintPositionBar},
                              Qt::TopToolBarArea);
    const int menu = menuBar() ? menuBar()->sizeHint().height() : 0;

    // The left column, top to bottom, in as many columns side by side as the height needs.
    const int room = height - menu - top - bottom - m_wndStatusBar->sizeHint().height();
    BreakLine(*this,
              {m_wndRateBar, m_wndControlPanel, m_wndErgoBar, m_wndPressBar, m_wndErgoPlot, m_wndTrendsBar,
               m_wndSignalsData},
              Qt::LeftToolBarArea, room);
}

void CMainFrame::changeEvent(QEvent* event)
{
    CFrameWnd::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FitToScreen();
}
