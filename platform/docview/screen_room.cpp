#include "zave/docview/screen_room.h"

#include <QWidget>

#include <algorithm>

namespace zave::docview {

QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

QRect FitOnScreen(const QRect& available, const QMargins& frame, const QSize& wanted, const QPoint& at)
{
    const QRect room = available.marginsRemoved(frame);
    const QSize size = wanted.boundedTo(room.size()).expandedTo(QSize(0, 0));
    // Past the room's right or bottom edge it moves back; before its left or top edge, on.
    const int x = std::max(room.left(), std::min(at.x(), room.left() + room.width() - size.width()));
    const int y = std::max(room.top(), std::min(at.y(), room.top() + room.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

}  // namespace zave::docview
