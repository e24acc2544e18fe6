/*
 * Stands in for the window the grid engine draws and talks through, recording each request in
 * public members that tests read. ClearRecords empties the logs of invalidations, scrolls,
 * cursors, inversions, drawing, editors and messages, but keeps state such as focus, capture, the
 * scroll bars and the timers. TestGrid adds uniform sizing, cell texts, clicks and system colours
 * a test can override.
 */
#include "fake_window.h"

#include <string>

namespace zave::grid::testing {

void FakeWindow::Invalidate(const RECT* rect)
{
    // A null rectangle means the whole window, which is counted rather than listed.
    if (rect)
        invalidated.push_back(*rect);
    else
        ++invalidatedAll;
}

void FakeWindow::SetFocus()
{
    focus = true;
    ++focusTaken;
}

bool FakeWindow::DrawNow(const std::function<void(CDC&)>& draw)
{
    // Fails until a test sets canDraw; otherwise the drawing goes to the recorder through a CDC on
    // it.
    if (!canDraw)
        return false;
    CDC dc(recorder);
    draw(dc);
    return true;
}

void FakeWindow::OpenEditor(const EditorRequest& request)
{
    editors.push_back(request);
    // An editor takes the keyboard focus from the grid.
    focus = false;
}

LRESULT FakeWindow::SendToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the handler runs, so the handler sees the message as sent.back().
    sent.push_back({message, wParam, lParam});
    if (onSend)
        onSend(sent.back());
    return 0;
}

void FakeWindow::ClearRecords()
{
    invalidated.clear();
    invalidatedAll = 0;
    scrolled.clear();
    cursors.clear();
    inverted.clear();
    recorder.Clear();
    editors.clear();
    editsEnded = 0;
    sent.clear();
    posted.clear();
}

void TestGrid::SizeAll(int colWidth, int rowHeight)
{
    for (int col = 0; col < GetColumnCount(); ++col)
        SetColumnWidth(col, colWidth);
    for (int row = 0; row < GetRowCount(); ++row)
        SetRowHeight(row, rowHeight);
    // Run after the sizes change, so the scroll bars match them.
    ResetScrollBars();
}

void TestGrid::FillTexts()
{
    for (int row = 0; row < GetRowCount(); ++row)
        for (int col = 0; col < GetColumnCount(); ++col)
            SetItemText(row, col, "r" + std::to_string(row) + "c" + std::to_string(col));
}

void TestGrid::Click(POINT point, UINT flags)
{
    OnLButtonDown(flags | MK_LBUTTON, point);
    OnLButtonUp(flags, point);
}

COLORREF TestGrid::GetSystemColour(int index) const
{
    const auto it = systemColours.find(index);
    // Indices the test has not set fall back to the engine's own colour.
    return it != systemColours.end() ? it->second : GridEngine::GetSystemColour(index);
}

void TestGrid::EmptyCell(CGridCell* cell, int row, int col)
{
    emptied.emplace_back(row, col);
    GridEngine::EmptyCell(cell, row, col);
}

}  // namespace zave::grid::testing
