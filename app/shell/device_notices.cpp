#include "zave/shell/device_notices.h"

#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

// How often a waiting notice looks again whether the dialog that is up has closed.
constexpr int kWaitingNoticeRecheckMs = 100;

}  // namespace

class CDeviceNoticeBoard::Notices final : public zave::devices::DeviceNotifier,
                                          public std::enable_shared_from_this<Notices> {
public:
    explicit Notices(std::function<int(const std::string&, UINT)> show) : show_(std::move(show)) {}

    void ShowMessage(UINT, const std::string& text, zave::devices::NoticeKind kind) override
    {
        UINT type = MB_OK | MB_ICONINFORMATION;
        if (kind == zave::devices::NoticeKind::Warning)
            type = MB_OK | MB_ICONEXCLAMATION;
        else if (kind == zave::devices::NoticeKind::Error)
            type = MB_OK | MB_ICONSTOP;
        if (zave::docview::IsMainThread() && !QApplication::activeModalWidget()) {
            std::function<int(const std::string&, UINT)> show;
            bool earlierWaiting = false;
            {
                std::lock_guard guard(lock_);
                if (closed_)
                    return;
                earlierWaiting = !waiting_.empty();
                show = show_;
            }
            if (!earlierWaiting) {
                show(text, type);
                return;
            }
        }
        Queue({text, type});
    }
    void SetTreadmillConnected(int) override {}

    // The board is gone: nothing more is shown.
    void Close()
    {
        std::function<int(const std::string&, UINT)> show;
        {
            std::lock_guard guard(lock_);
            closed_ = true;
            waiting_.clear();
            show.swap(show_);
        }
        // What the show function holds goes here, outside the lock.
    }

private:
    struct Notice {
        std::string text;
        UINT type = 0;
    };

    void Queue(Notice notice)
    {
        {
            std::lock_guard guard(lock_);
            if (closed_)
                return;
            if (std::none_of(waiting_.begin(), waiting_.end(), [&](const Notice& n) { return n.text == notice.text; }))
                waiting_.push_back(std::move(notice));
            if (scheduled_)
                return;
            scheduled_ = true;
        }
        // Posted, never sent: the sender does not wait for the user. The posted call holds the
        // notices itself, so the board may go before it runs, or while it is being posted.
        zave::docview::PostToMainThread([self = shared_from_this()] { self->ShowWaiting(); });
    }

    // On the main thread: shows the waiting notices one after the other, or looks again a
    // moment later while a modal dialog is up (without a loop of its own inside that dialog's).
    void ShowWaiting()
    {
        for (;;) {
            if (QApplication::activeModalWidget()) {
                QTimer::singleShot(kWaitingNoticeRecheckMs, qApp, [self = shared_from_this()] { self->ShowWaiting(); });
                return;
            }
            Notice notice;
            std::function<int(const std::string&, UINT)> show;
            {
                std::lock_guard guard(lock_);
                if (closed_ || waiting_.empty()) {
                    scheduled_ = false;
                    return;
                }
                notice = std::move(waiting_.front());
                waiting_.pop_front();
                show = show_;
            }
            show(notice.text, notice.type);
        }
    }

    std::mutex lock_;
    std::function<int(const std::string&, UINT)> show_;
    std::deque<Notice> waiting_;
    bool scheduled_ = false;
    bool closed_ = false;
};

CDeviceNoticeBoard::CDeviceNoticeBoard(std::function<int(const std::string&, UINT)> show)
    : notices_(std::make_shared<Notices>(std::move(show)))
{
}

CDeviceNoticeBoard::~CDeviceNoticeBoard()
{
    notices_->Close();
}

void CDeviceNoticeBoard::ShowMessage(UINT stringId, const std::string& text, zave::devices::NoticeKind kind)
{
    notices_->ShowMessage(stringId, text, kind);
}

std::shared_ptr<zave::devices::DeviceNotifier> CDeviceNoticeBoard::Notifier() const
{
    return notices_;
}
