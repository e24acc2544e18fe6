/*
 * Makes a main window act as the framework's frame: it builds the view from the creation context,
 * tracks the active view, routes commands and keeps menus, actions and bound widgets showing each
 * command's state. Commands arrive from QActions, clicked buttons and menu items. OnCommand checks
 * the state again, then routes through the active view, any frames nested between that view and
 * this one, the frame itself and finally the application. States are refreshed on a timer while
 * the frame is visible, and whenever a watched menu is about to show. Closing asks the active
 * document first, then closes the whole document or only this frame.
 */
#include "zave/docview/frame.h"

#include "zave/docview/app.h"
#include "zave/docview/document.h"
#include "zave/docview/view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

// How often idle command states are refreshed, as an idle message loop would.
constexpr int kIdleUpdateMs = 100;

}  // namespace

CFrameWnd::CFrameWnd(QWidget* parent) : QMainWindow(parent), CWnd(this), idleTimer_(new QTimer(this))
{
    // The timer starts only in Create, so a frame whose creation failed never polls.
    QObject::connect(idleTimer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateCommandStates();
    });
    // Filtering every application event lets key presses aimed at child widgets reach
    // PreTranslateMessage first.
    qApp->installEventFilter(this);
}

CFrameWnd::~CFrameWnd()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (CWinApp* app = AfxGetApp(); app && app->GetMainWnd() == this)
        app->SetMainWnd(nullptr);
}

int CFrameWnd::Create(CCreateContext* context)
{
    // Remembered so GetActiveDocument has an answer before any view is active.
    createdDocument_ = context ? context->m_pCurrentDoc : nullptr;
    if (OnCreate(context) == -1)
        return -1;
    idleTimer_->start(kIdleUpdateMs);
    return 0;
}

int CFrameWnd::OnCreate(CCreateContext* context) { return OnCreateClient(context) ? 0 : -1; }

BOOL CFrameWnd::OnCreateClient(CCreateContext* context)
{
    // Without a context or a view factory the frame has no view, which still counts as success.
    if (!context || !context->m_pNewViewClass)
        return TRUE;
    CView* view = context->m_pNewViewClass(this);
    if (!view)
        return FALSE;
    setCentralWidget(view);
    CreateView(context, view);
    return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* context, CView* view)
{
    if (view && context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(view);
    return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible)
{
    createdDocument_ = document;
    // With no active view, the first of the document's views inside this frame becomes active.
    if (!GetActiveView() && document) {
        for (CView* view : document->GetViews()) {
            if (view->GetTopLevelFrame() == this || view->GetParentFrame() == this) {
                view->Activate();
                break;
            }
        }
    }
    if (document) {
        // A copy, since a view's initial update may change the document's view list.
        const std::vector<CView*> views = document->GetViews();
        for (CView* view : views)
            view->OnInitialUpdate();
    }
    if (makeVisible)
        show();
}

void CFrameWnd::DestroyWindow()
{
    idleTimer_->stop();
    createdDocument_ = nullptr;
    if (CWinApp* app = AfxGetApp(); app && app->GetMainWnd() == this) {
        app->SetMainWnd(nullptr);
        QCoreApplication::quit();  // the main window's end ends the message loop
    }
    hide();
    // Deferred deletion, as this may run inside one of the frame's own event or signal handlers.
    deleteLater();
}

CView* CFrameWnd::GetActiveView() const { return activeView_.data(); }

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    // activeView_ is a QPointer, so a destroyed view reads back as null here and in GetActiveView.
    CView* previous = activeView_.data();
    if (previous == view)
        return;
    activeView_ = view;
    if (notify) {
        if (previous)
            previous->OnActivateView(FALSE, view, previous);
        if (view)
            view->OnActivateView(TRUE, view, previous);
    }
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    if (CView* view = GetActiveView(); view && view->GetDocument())
        return view->GetDocument();
    return createdDocument_;
}

CFrameWnd* CFrameWnd::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            return frame;
    }
    return nullptr;
}

QAction* CFrameWnd::GetAction(UINT id)
{
    // The reference into the map lets the first lookup create and store the action in one step, so
    // each id gets one action.
    QAction*& action = actions_[id];
    if (!action) {
        action = new QAction(this);
        zave::docview::SetControlId(action, int(id));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);  // so its accelerators work without a menu
    }
    return action;
}

void CFrameWnd::SetAccelerator(UINT id, const QList<QKeySequence>& keys) { GetAction(id)->setShortcuts(keys); }

void CFrameWnd::BindCommandWidget(UINT id, QWidget* widget)
{
    if (!widget)
        return;
    widgets_.emplace(id, widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QObject::connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
}

void CFrameWnd::WatchMenu(QMenu* menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnInitMenuPopup(menu); });
}

void CFrameWnd::OnInitMenuPopup(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        const int id = zave::docview::GetControlId(action);
        // Submenus and actions without a positive id are left as they are.
        if (id > 0 && !action->menu())
            Apply(zave::docview::QueryCommandState(*this, UINT(id)), action);
    }
}

void CFrameWnd::UpdateCommandStates()
{
    for (auto& [id, action] : actions_)
        Apply(zave::docview::QueryCommandState(*this, id), action);
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        // A destroyed widget reads back as null and is dropped from the map instead of being
        // updated.
        if (!it->second) {
            it = widgets_.erase(it);
            continue;
        }
        Apply(zave::docview::QueryCommandState(*this, it->first), it->second.data());
        ++it;
    }
}

void CFrameWnd::Apply(const CCmdUI& ui, QAction* action)
{
    if (ui.EnableChanged())
        action->setEnabled(ui.IsEnabled());
    if (ui.CheckChanged()) {
        // Any check state a handler sets makes the control checkable from then on.
        action->setCheckable(true);
        action->setChecked(ui.GetCheck() != 0);
    }
    if (ui.TextChanged())
        action->setText(QString::fromStdString(ui.GetText()));
}

void CFrameWnd::Apply(const CCmdUI& ui, QWidget* widget)
{
    if (ui.EnableChanged())
        widget->setEnabled(ui.IsEnabled());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (ui.CheckChanged()) {
            button->setCheckable(true);
            button->setChecked(ui.GetCheck() != 0);
        }
        if (ui.TextChanged())
            button->setText(QString::fromStdString(ui.GetText()));
    } else if (auto* label = qobject_cast<QLabel*>(widget); label && ui.TextChanged()) {
        label->setText(QString::fromStdString(ui.GetText()));
    }
}

BOOL CFrameWnd::OnCommand(UINT id)
{
    // A command may have been disabled since its menu or button was last refreshed.
    if (!zave::docview::QueryCommandState(*this, id).IsEnabled())
        return FALSE;
    return OnCmdMsg(id, CommandPhase::Execute, nullptr);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui)
{
    CView* view = GetActiveView();
    if (view && view->OnCmdMsg(id, phase, ui))
        return TRUE;
    if (view) {
        // Frames nested between the active view and this one are asked innermost first, each with
        // its own tables only.
        for (CFrameWnd* frame = view->GetParentFrame(); frame && frame != this; frame = frame->GetParentFrame()) {
            if (frame->DispatchOwnCommand(id, phase, ui))
                return TRUE;
        }
    }
    if (DispatchOwnCommand(id, phase, ui))
        return TRUE;
    CWinApp* app = AfxGetApp();
    // The application is asked last, and only when no view or frame handled the command.
    return app && app->OnCmdMsg(id, phase, ui);
}

BOOL CFrameWnd::PreTranslateMessage(QKeyEvent*) { return FALSE; }

bool CFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are offered once, where their delivery starts (the focus widget, else the window),
    // to each frame from the innermost out, as messages are pre-translated up the window tree.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && window() == this) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* start = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        if (widget == start && widget->window() == this) {
            for (QWidget* w = widget; w; w = w->parentWidget()) {
                if (auto* frame = dynamic_cast<CFrameWnd*>(w);
                    frame && frame->PreTranslateMessage(static_cast<QKeyEvent*>(event)))
                    return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CFrameWnd::OnClose()
{
    CDocument* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this))
        return;
    // Tells closeEvent that the close went ahead; a refusal above leaves it false.
    closing_ = true;
    CWinApp* app = AfxGetApp();
    // Closing the main window closes the document; any other frame is destroyed on its own.
    if (document && app && app->GetMainWnd() == this)
        document->OnCloseDocument();  // destroys this frame with the document's other windows
    else
        DestroyWindow();
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    closing_ = false;
    OnClose();
    // Ignoring the event keeps the window open when the close was refused, e.g. by Cancel in the
    // save prompt.
    if (closing_)
        event->accept();
    else
        event->ignore();
}
