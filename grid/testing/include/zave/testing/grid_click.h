#pragma once
// A user's click on a grid cell, for the tests of the windows that hold grids.

#include "zave/grid/grid_ctrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

#include <gtest/gtest.h>

namespace zave::testing {

// Presses and releases the left button in the middle of the cell and lets the grid handle the
// release, which tells its owner of the click. A cell off the grid fails the test fatally: call
// it inside ASSERT_NO_FATAL_FAILURE where the rest of the test needs the click.
inline void ClickGridCell(CGridCtrl* grid, int row, int col)
{
    RECT cell{};
    ASSERT_TRUE(grid->GetCellRect(row, col, &cell)) << row << ", " << col;
    const QPointF at((cell.left + cell.right) / 2.0, (cell.top + cell.bottom) / 2.0);
    QWidget* target = grid->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

}  // namespace zave::testing
