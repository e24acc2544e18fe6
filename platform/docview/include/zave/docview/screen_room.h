#pragma once
// A top-level window on the screen it opens on: the window system's frame (title bar and
// borders) around the window's inside, and where the inside goes so that the frame stays within
// the screen's available room. The main window fills that room; other windows keep a size of
// their own within it.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace zave::docview {

// The window system's frame around `window`'s inside: none before the window is first shown,
// nor on a platform without decorations.
QMargins FrameMargins(const QWidget& window);

// The inside (as QWidget::setGeometry takes it) of a window that wants `wanted` on a screen
// whose available room is `available`, in a frame of `frame`: as large as wanted but no larger
// than the room the frame leaves, and moved from `at` (the inside's wanted top left) as little
// as it takes for the frame to lie on the screen.
QRect FitOnScreen(const QRect& available, const QMargins& frame, const QSize& wanted, const QPoint& at);

}  // namespace zave::docview
