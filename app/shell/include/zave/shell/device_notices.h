#pragma once
// The exercise devices' notices ("A Treadmill was found ...") shown to the user as message
// boxes. A notice that arrives while a modal dialog is up waits until that dialog has closed,
// so it is never hidden behind it; the caller waits meanwhile, as for any message box.

#include "zave/devices/device_context.h"

#include <functional>
#include <string>

class CDeviceNoticeBoard : public zave::devices::DeviceNotifier {
public:
    // show runs the message box (the application's DoMessageBox).
    explicit CDeviceNoticeBoard(std::function<int(const std::string&, UINT)> show);

    // From any thread.
    void ShowMessage(UINT stringId, const std::string& text, zave::devices::NoticeKind kind) override;
    void SetTreadmillConnected(int) override {}

private:
    std::function<int(const std::string&, UINT)> show_;
};
