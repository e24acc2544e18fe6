/*
 * Lets code on any thread send messages and commands to a window. On the main thread a call runs
 * directly; from another thread it is handed to the main thread, either blocking for the answer
 * (Send) or queued (Post). Each handed-over call holds a copy of the window's shared alive flag,
 * which the destructor clears, so a late call does nothing and a blocked sender gets 0 or FALSE.
 * Timers are QTimers kept per id, and control ids are stored as the object's name in decimal.
 */
#include "zave/docview/wnd.h"

#include "zave/docview/main_thread.h"

#include <QTimer>

using zave::docview::IsMainThread;
using zave::docview::RunOnMainThread;

CWnd::CWnd(QWidget* self)
    : self_(self), guard_(self), alive_(std::make_shared<std::atomic<bool>>(true))
{
}

CWnd::~CWnd()
{
    *alive_ = false;
    for (auto& [id, timer] : timers_)
        delete timer;
}

LRESULT CWnd::OnUserMessage(UINT, WPARAM, LPARAM) { return 0; }

LRESULT CWnd::SendUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsMainThread())
        return OnUserMessage(message, wParam, lParam);
    // The copy of the shared pointer keeps the flag alive even after the window is destroyed.
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    return RunOnMainThread([this, alive, message, wParam, lParam]() -> LRESULT {
        return *alive ? OnUserMessage(message, wParam, lParam) : 0;
    });
}

void CWnd::PostUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    zave::docview::PostToMainThread(
        [this, alive, message, wParam, lParam] {
            if (*alive)
                OnUserMessage(message, wParam, lParam);
        },
        self_);
}

BOOL CWnd::OnCommand(UINT id) { return OnCmdMsg(id, CommandPhase::Execute, nullptr); }

BOOL CWnd::SendCommand(UINT id)
{
    if (IsMainThread())
        return OnCommand(id);
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    return RunOnMainThread([this, alive, id]() -> BOOL { return *alive ? OnCommand(id) : FALSE; });
}

void CWnd::PostCommand(UINT id, int delayMs)
{
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    auto run = [this, alive, id] {
        if (*alive)
            OnCommand(id);
    };
    // The delay is honoured only on the main thread; from a worker the command is posted at once.
    if (delayMs <= 0 || !IsMainThread())
        zave::docview::PostToMainThread(run, self_);
    else
        QTimer::singleShot(delayMs, self_, run);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    // An id already in use keeps its timer, which restarts with the new interval.
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, self_, [this, id] { OnTimer(id); });
    }
    timer->start(int(elapse));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return FALSE;
    // Often called from the timer's own handler: the timer goes once that has returned.
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
    return TRUE;
}

void CWnd::OnTimer(UINT_PTR) {}

QWidget* CWnd::GetDlgItem(int id) const { return zave::docview::FindControl<QWidget>(self_, id); }

namespace zave::docview {

void SetControlId(QObject* control, int id)
{
    if (control)
        control->setObjectName(QString::number(id));
}

int GetControlId(const QObject* control)
{
    bool ok = false;
    // A null control or a non-numeric name both give -1.
    const int id = control ? control->objectName().toInt(&ok) : -1;
    return ok ? id : -1;
}

}  // namespace zave::docview
