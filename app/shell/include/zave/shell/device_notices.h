#pragma once
// The exercise devices' notices ("A Treadmill was found ...") shown to the user as message
// boxes. A device's command thread hands its notice over and goes on at once: it never waits
// for the window, since the window may be waiting for that thread (stopping a scan waits for
// the treadmill's commands to end). A notice asked on the main thread with no dialog up is shown
// there and then. A notice that arrives while a modal dialog is up waits until that dialog has
// closed, so it is never hidden behind it; a text already waiting is not queued twice.
//
// The board may go while devices' threads still hand notices over (through Notifier(), set as
// the devices' default): those and the notices waiting are then dropped, and nothing posted to
// the main thread reaches the board after it is gone.

#include "zave/devices/device_context.h"
#include "zave/wintypes.h"

#include <functional>
#include <memory>
#include <string>

class CDeviceNoticeBoard : public zave::devices::DeviceNotifier {
public:
    // show runs the message box (the application's DoMessageBox).
    explicit CDeviceNoticeBoard(std::function<int(const std::string&, UINT)> show);
    ~CDeviceNoticeBoard() override;
    CDeviceNoticeBoard(const CDeviceNoticeBoard&) = delete;
    CDeviceNoticeBoard& operator=(const CDeviceNoticeBoard&) = delete;

    // From any thread; on any thread but the main one it returns at once.
    void ShowMessage(UINT stringId, const std::string& text, zave::devices::NoticeKind kind) override;
    void SetTreadmillConnected(int) override {}

    // The notices as a notifier of their own, for zave::devices::SetDefaultNotifier: it may be
    // called on any thread, also after the board is gone (it then drops what it is handed).
    std::shared_ptr<zave::devices::DeviceNotifier> Notifier() const;

private:
    // The notices waiting, shared with what is posted to the main thread and with the notifier
    // the devices hold, so that neither depends on the board.
    class Notices;
    std::shared_ptr<Notices> notices_;
};
