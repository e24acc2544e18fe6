#pragma once
// CGridCtrl: the program's table control. Rows and columns of cells, the first ones optionally
// fixed as headers; the user selects cells, sizes rows and columns with the mouse, sorts rows
// (in list mode) and edits a cell in place with an editor chosen by the cell's kind (text,
// option list, colour; a check cell toggles). Callers fill and read it through GridItem and
// the operations of GridEngine, which hold all of its rules; this widget shows the engine,
// paints it through the drawing layer and hands it the user's input.
//
// What the parent hears: WM_GRID_CELL_CHANGED (0x50B, sent) when an edit changes a cell that
// asks for it, and a click (WM_COMMAND with the grid's id and code 0, posted) after every
// left-button release over a cell. A parent window that is a CWnd (the grid's nearest CWnd
// ancestor) receives the first through OnUserMessage and the second as the command of the
// grid's id. A parent listener, when set, also sees both, and the end-of-edit notification
// (WM_NOTIFY with an LV_DISPINFO) that the editors send through the parent before the grid
// takes the result back.

#include "zave/docview/wnd.h"
#include "zave/grid/grid_engine.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <functional>
#include <memory>

// The window class name dialog templates give the grid.
inline constexpr const char* GRIDCTRL_CLASSNAME = "MFCGridCtrl";

class CGridCtrl : public QAbstractScrollArea, public CWnd, public zave::grid::GridEngine {
public:
    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0,
                       QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // Places the grid in its parent with its control id (its object name) and shows it. A grid
    // put in a layout instead gets its id with zave::docview::SetControlId.
    BOOL Create(const RECT& rect, QWidget* pParentWnd, UINT nID);
    // Runs when the grid gets its window (at construction): it applies its own font again and
    // sets its scroll bars.
    virtual void PreSubclassWindow();
    UINT GetDlgCtrlID() const;

    // A listener that refers to its parent is cleared in the parent's destructor: an editor
    // still open ends (and reports) while the parent's widget is being destroyed.
    using ParentListener = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;
    void SetParentListener(ParentListener listener) { m_Listener = std::move(listener); }

    // An in-place editor's end-of-edit notification, sent to the parent, which reflects it back
    // to the grid: the grid stores the result (OnEndInPlaceEdit). Returns the grid's answer.
    LRESULT SendNotifyToParent(LV_DISPINFO& info);

    // The grid font as a Qt font (the editors' font) and a text's width in it, in pixels.
    QFont GetQFont() const;
    int GetTextWidth(const std::string& text) const;

    void OnTimer(UINT_PTR nIDEvent) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    class Window;
    friend class Window;

    void OnScrollAction(int bar, int action);
    LRESULT DeliverToParent(UINT message, WPARAM wParam, LPARAM lParam);
    CWnd* ParentWnd() const;

    std::unique_ptr<Window> m_Window;
    ParentListener m_Listener;
};
