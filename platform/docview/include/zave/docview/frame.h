#pragma once
// CFrameWnd: a frame window (the main window, or a frame inside one of its panes) that holds
// views, keeps the active one, and owns the program's commands: one QAction per command id
// for menus, tool bars and accelerators, buttons and panes bound to ids, and their enabled,
// checked and radio states refreshed from the state handlers whenever a menu opens and on an
// idle timer.

#include "zave/docview/view.h"
#include "zave/docview/wnd.h"

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>

class CDocument;
class CDocTemplate;
class CView;
class QAction;
class QMenu;
class QKeyEvent;
class QTimer;

// What a frame is created with: its document and, for frames that make one plain view, how to
// make it.
struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    std::function<CView*(QWidget* parent)> m_pNewViewClass;
};

class CFrameWnd : public QMainWindow, public CWnd {
public:
    explicit CFrameWnd(QWidget* parent = nullptr);
    ~CFrameWnd() override;

    // Creation, as the document template runs it: OnCreate, whose base makes the client area
    // through OnCreateClient. -1 from OnCreate means the frame could not be made.
    int Create(CCreateContext* context);
    virtual int OnCreate(CCreateContext* context);
    // The base makes one view from the context as the central widget.
    virtual BOOL OnCreateClient(CCreateContext* context);
    // Adds a view made by the frame to the context's document.
    CView* CreateView(CCreateContext* context, CView* view);
    // After the document's new or open step: an active view, every view's OnInitialUpdate,
    // then the frame shown when asked.
    void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    // Hides the frame and deletes it once control is back in the event loop.
    void DestroyWindow();

    CView* GetActiveView() const;
    void SetActiveView(CView* view, BOOL notify = TRUE);
    void ForgetActiveView() { activeView_ = nullptr; }
    CDocument* GetActiveDocument() const;
    CFrameWnd* GetParentFrame() const;

    // Commands.
    // The action of a command id, made on first use; it runs the command when triggered.
    QAction* GetAction(UINT id);
    void SetAccelerator(UINT id, const QList<QKeySequence>& keys);
    // A button runs its id when clicked; buttons and labels take the id's states and texts.
    void BindCommandWidget(UINT id, QWidget* widget);
    // Refreshes the menu's states each time it opens (through OnInitMenuPopup).
    void WatchMenu(QMenu* menu);
    // Runs when a watched menu opens; the base refreshes the states of its items. A frame that
    // fills a menu as it opens calls the base first.
    virtual void OnInitMenuPopup(QMenu* menu);
    // Refreshes every action and bound widget; the idle timer calls it.
    void UpdateCommandStates();
    // Runs a command unless its state handlers have disabled it; TRUE when a handler ran.
    BOOL OnCommand(UINT id) override;
    // Active view (and its document), the frames between it and this one, this frame, then
    // the application.
    BOOL OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui) override;

    // Keys pressed anywhere in the frame's window come here first; TRUE consumes the key.
    virtual BOOL PreTranslateMessage(QKeyEvent* event);
    // Closing: the base asks the document (CanCloseFrame) and closes it when this is the main
    // window. A frame that refuses to close returns without calling the base.
    virtual void OnClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(const CCmdUI& ui, QAction* action);
    void Apply(const CCmdUI& ui, QWidget* widget);

    QPointer<CView> activeView_;
    CDocument* createdDocument_ = nullptr;
    std::map<UINT, QAction*> actions_;
    std::multimap<UINT, QPointer<QWidget>> widgets_;
    QTimer* idleTimer_;
    bool closing_ = false;
};
