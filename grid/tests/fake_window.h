#pragma once
// A grid engine on a fake window that keeps what the grid asks of its window, so the rules run
// without a display; drawing at once goes to a recorder.

#include "zave/draw/recorder.h"
#include "zave/grid/grid_engine.h"

#include <map>
#include <vector>

namespace zave::grid::testing {

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class FakeWindow : public GridWindow {
public:
    RECT client{0, 0, 400, 300};
    std::vector<RECT> invalidated;
    int invalidatedAll = 0;
    struct Bar {
        int max = 0;
        int page = 0;
        int pos = 0;
    } bars[2];
    struct Scrolled {
        int dx;
        int dy;
        RECT area;
    };
    std::vector<Scrolled> scrolled;
    bool focus = false;
    int focusTaken = 0;
    bool capture = false;
    GridCursor cursor = GridCursor::Arrow;
    std::vector<GridCursor> cursors;
    POINT cursorPos{};
    std::map<UINT, UINT> timers;
    std::vector<RECT> inverted;
    bool canDraw = false;
    zave::draw::Recorder recorder;
    std::vector<EditorRequest> editors;
    int editsEnded = 0;
    std::vector<Message> sent;
    std::vector<Message> posted;
    UINT id = 1039;

    RECT GetClientRect() const override { return client; }
    void Invalidate(const RECT* rect) override;
    void ScrollWindow(int dx, int dy, const RECT& area) override { scrolled.push_back({dx, dy, area}); }
    void SetScrollBar(int bar, int max, int page, int pos) override { bars[bar] = {max, page, pos}; }
    bool HasFocus() const override { return focus; }
    void SetFocus() override;
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    bool HasCapture() const override { return capture; }
    void SetCursor(GridCursor c) override
    {
        cursor = c;
        cursors.push_back(c);
    }
    POINT GetCursorPos() const override { return cursorPos; }
    void SetTimer(UINT timer, UINT elapse) override { timers[timer] = elapse; }
    void KillTimer(UINT timer) override { timers.erase(timer); }
    void InvertRect(const RECT& rect) override { inverted.push_back(rect); }
    bool DrawNow(const std::function<void(CDC&)>& draw) override;
    void OpenEditor(const EditorRequest& request) override;
    void EndInPlaceEdit() override { ++editsEnded; }
    LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostToParent(UINT message, WPARAM wParam, LPARAM lParam) override { posted.push_back({message, wParam, lParam}); }
    UINT GetDlgCtrlID() const override { return id; }
    LPARAM GetHandle() const override { return 0x1234; }

    // Set by the test: runs when the grid sends its parent a message (the parent's handler).
    std::function<void(const Message&)> onSend;
    void ClearRecords();
};

// The engine on a fake window, with system colours the test may change.
class TestGrid : public GridEngine {
public:
    TestGrid(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0)
        : GridEngine(rows, cols, fixedRows, fixedCols)
    {
        AttachWindow(&window);
    }
    ~TestGrid() override { AttachWindow(nullptr); }

    FakeWindow window;
    std::map<int, COLORREF> systemColours;
    std::vector<std::pair<int, int>> emptied;

    // Uniform sizes, so tests can reason in round numbers.
    void SizeAll(int colWidth, int rowHeight);
    // Fills every cell with "r<row>c<col>".
    void FillTexts();
    // A press and release on a point, with the keys given.
    void Click(POINT point, UINT flags = 0);

protected:
    COLORREF GetSystemColour(int index) const override;
    void EmptyCell(CGridCell* cell, int row, int col) override;
};

}  // namespace zave::grid::testing
