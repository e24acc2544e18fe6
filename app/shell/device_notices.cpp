#include "zave/shell/device_notices.h"

#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace {

// How often a waiting notice looks again whether the dialog that is up has closed.
constexpr int kWaitingNoticeRecheckMs = 100;

}  // namespace

CDeviceNoticeBoard::CDeviceNoticeBoard(std::function<int(const std::string&, UINT)> show) : show_(std::move(show)) {}

void CDeviceNoticeBoard::ShowMessage(UINT, const std::string& text, zave::devices::NoticeKind kind)
{
    UINT type = MB_OK | MB_ICONINFORMATION;
    if (kind == zave::devices::NoticeKind::Warning)
        type = MB_OK | MB_ICONEXCLAMATION;
    else if (kind == zave::devices::NoticeKind::Error)
        type = MB_OK | MB_ICONSTOP;
    if (zave::docview::IsMainThread() && !QApplication::activeModalWidget()) {
        bool earlierWaiting = false;
        {
            std::lock_guard guard(lock_);
            earlierWaiting = !waiting_.empty();
        }
        if (!earlierWaiting) {
            show_(text, type);
            return;
        }
    }
    Queue({text, type});
}

void CDeviceNoticeBoard::Queue(Notice notice)
{
    {
        std::lock_guard guard(lock_);
        if (std::none_of(waiting_.begin(), waiting_.end(), [&](const Notice& n) { return n.text == notice.text; }))
            waiting_.push_back(std::move(notice));
        if (scheduled_)
            return;
        scheduled_ = true;
    }
    // Posted, never sent: the sender does not wait for the user.
    zave::docview::PostToMainThread([this] { ShowWaiting(); }, &context_);
}

void CDeviceNoticeBoard::ShowWaiting()
{
    for (;;) {
        if (QApplication::activeModalWidget()) {
            QTimer::singleShot(kWaitingNoticeRecheckMs, &context_, [this] { ShowWaiting(); });
            return;
        }
        Notice notice;
        {
            std::lock_guard guard(lock_);
            if (waiting_.empty()) {
                scheduled_ = false;
                return;
            }
            notice = std::move(waiting_.front());
            waiting_.pop_front();
        }
        show_(notice.text, notice.type);
    }
}
