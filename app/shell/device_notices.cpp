#include "zave/shell/device_notices.h"

#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"

#include <QApplication>

CDeviceNoticeBoard::CDeviceNoticeBoard(std::function<int(const std::string&, UINT)> show) : show_(std::move(show)) {}

void CDeviceNoticeBoard::ShowMessage(UINT, const std::string& text, zave::devices::NoticeKind kind)
{
    UINT type = MB_OK | MB_ICONINFORMATION;
    if (kind == zave::devices::NoticeKind::Warning)
        type = MB_OK | MB_ICONEXCLAMATION;
    else if (kind == zave::devices::NoticeKind::Error)
        type = MB_OK | MB_ICONSTOP;
    zave::docview::CallOnMainThread([this, &text, type] {
        // The dialog that is up keeps its events (and its user) while the notice waits.
        while (QApplication::activeModalWidget())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        show_(text, type);
    });
}
