#pragma once
// The signal views. CMervaneView is the base of both panes: the paper's background colour
// (the main frame's scan background), its grid, and the client size kept across a print
// preview. CScanView is the live sweep pane, CStaticView the review pane, which lives in
// CStaticFrameWnd, the frame in the right pane of the main frame's splitter.

#include "wintypes.h"
#include "zave/docview/frame.h"
#include "zave/docview/view.h"

class CMervaneDoc;

class CMervaneView : public CView {
public:
    explicit CMervaneView(QWidget* parent = nullptr);

    CMervaneDoc* GetDocument() const;
    BOOL GetShowGrid() const { return m_ShowGrid; }
    void SetShowGrid(BOOL show);
    // The client size kept by the view; a print preview restores it.
    SIZE GetClientSize() const { return m_ClientSize; }
    void SetClientSize(SIZE size);

    // The background the frame gives the signal panes (its scan background colour).
    COLORREF GetBackgroundColor() const;

    void OnDraw(CDC* dc) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BOOL m_ShowGrid = TRUE;
    SIZE m_ClientSize{0, 0};
};

class CScanView : public CMervaneView {
public:
    explicit CScanView(QWidget* parent = nullptr);
    ~CScanView() override;

    // Connects the view's event sink to the document's sampler, and disconnects it.
    void AdviseSampler();
    void UnadviseSampler();
    // The sweep starts again at the left edge at its next end.
    void ResetSweep();
    // The sweep cursor goes back to the left edge.
    void ResetSweepPosition();
    // Recomputes the sweep's points for acquisition time t (ms) after a speed or gain change.
    void RefillSweep(DWORD t);
};

class CStaticView : public CMervaneView {
public:
    explicit CStaticView(QWidget* parent = nullptr) : CMervaneView(parent) {}
};

class CStaticFrameWnd : public CFrameWnd {
public:
    explicit CStaticFrameWnd(QWidget* parent = nullptr);
    void SetMainFrame(CFrameWnd* frame) { m_MainFrame = frame; }
    CFrameWnd* GetMainFrame() const { return m_MainFrame; }
    CStaticView* GetReviewView() const;
    // Commands the review frame does not handle go on to the main frame.
    BOOL OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui) override;

private:
    CFrameWnd* m_MainFrame = nullptr;
};

// The property of the main window that holds its scan background (a COLORREF).
inline constexpr const char* kScanBackgroundProperty = "scanBackgroundColor";
