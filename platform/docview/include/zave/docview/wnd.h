#pragma once
// CWnd: what every window of the program has besides being a Qt widget: user messages (sent
// and posted, from any thread), commands by id, window timers, and controls found by id.
// A window class derives from its Qt widget class and from CWnd, and hands CWnd itself.

#include "zave/docview/command.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>

class QTimer;

// The first message number of the program's own messages.
constexpr UINT WM_USER = 0x0400;

class CWnd : public CCmdTarget {
public:
    explicit CWnd(QWidget* self);
    ~CWnd() override;

    // The window's handler of the program's own messages; runs on the main thread.
    virtual LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the handler and returns its result. From another thread the sender waits until the
    // main thread has run it (see the wait rule in main_thread.h); 0 when the window is gone
    // or the program is ending.
    LRESULT SendUserMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Queues the message and returns at once; dropped when the window is destroyed first.
    void PostUserMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // A command as a menu would send it. The base routes it through this window's tables;
    // frames check its state first and route it further.
    virtual BOOL OnCommand(UINT id);
    // Sent from any thread as SendUserMessage; TRUE when a handler ran.
    BOOL SendCommand(UINT id);
    // Queued, after the given delay.
    void PostCommand(UINT id, int delayMs = 0);

    // OnTimer(id) every elapse milliseconds until KillTimer; setting an id again restarts it.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);
    virtual void OnTimer(UINT_PTR id);

    // The child control with this id (its object name), or null.
    QWidget* GetDlgItem(int id) const;

private:
    QWidget* self_;
    QPointer<QWidget> guard_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::map<UINT_PTR, QTimer*> timers_;
};

namespace zave::docview {

// A control's numeric id is its object name, so code and tests find it by id.
void SetControlId(QObject* control, int id);
// The id of a control, or -1 when its name is not a number.
int GetControlId(const QObject* control);

template <class T = QWidget>
T* FindControl(const QObject* parent, int id)
{
    return parent ? parent->findChild<T*>(QString::number(id)) : nullptr;
}

}  // namespace zave::docview
