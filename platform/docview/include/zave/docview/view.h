#pragma once
// CView: a window that shows a document and draws it through a CDC. It repaints through
// OnPrepareDC and OnDraw, hears the document's changes through OnUpdate, becomes its frame's
// active view when clicked or focused, and offers commands to itself before its document.

#include "zave/docview/print_info.h"
#include "zave/docview/wnd.h"
#include "zave/draw/dc.h"

#include <QWidget>

class CDocument;
class CFrameWnd;

class CView : public QWidget, public CWnd {
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return document_; }
    // The nearest frame around the view, and the top-level one.
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;

    // Once per document made new or opened; the base repaints through OnUpdate.
    virtual void OnInitialUpdate();
    // The document changed (see CDocument::UpdateAllViews); the base repaints the view.
    virtual void OnUpdate(CView* sender, LPARAM hint, void* hintObject);
    virtual void OnDraw(CDC* dc);
    // Sets up the context before drawing: the mapping above all. Printing passes its info.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);

    void Invalidate(BOOL erase = TRUE);
    // Makes the view the active view of every frame around it.
    void Activate();

    // The view's own tables, then its document's.
    BOOL OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CDocument;
    CDocument* document_ = nullptr;
};
