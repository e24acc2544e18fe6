#pragma once
// The exercise devices' notices ("A Treadmill was found ...") shown to the user as message
// boxes. A device's command thread hands its notice over and goes on at once: it never waits
// for the window, since the window may be waiting for that thread (stopping a scan waits for
// the treadmill's commands to end). A notice asked on the main thread with no dialog up is shown
// there and then. A notice that arrives while a modal dialog is up waits until that dialog has
// closed, so it is never hidden behind it; a text already waiting is not queued twice.

#include "zave/devices/device_context.h"
#include "zave/wintypes.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

class CDeviceNoticeBoard : public zave::devices::DeviceNotifier {
public:
    // show runs the message box (the application's DoMessageBox).
    explicit CDeviceNoticeBoard(std::function<int(const std::string&, UINT)> show);
    CDeviceNoticeBoard(const CDeviceNoticeBoard&) = delete;
    CDeviceNoticeBoard& operator=(const CDeviceNoticeBoard&) = delete;

    // From any thread; on any thread but the main one it returns at once.
    void ShowMessage(UINT stringId, const std::string& text, zave::devices::NoticeKind kind) override;
    void SetTreadmillConnected(int) override {}

private:
    struct Notice {
        std::string text;
        UINT type = 0;
    };
    void Queue(Notice notice);
    // On the main thread: shows the waiting notices one after the other, or looks again a
    // moment later while a modal dialog is up (without a loop of its own inside that dialog's).
    void ShowWaiting();

    std::function<int(const std::string&, UINT)> show_;
    QObject context_;  // drops a queued showing once the board is gone
    std::mutex lock_;
    std::deque<Notice> waiting_;
    bool scheduled_ = false;
};
