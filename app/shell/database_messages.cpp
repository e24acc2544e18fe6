#include "zave/shell/database_messages.h"

#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"
#include "zave/log.h"

#include <QApplication>
#include <QTimer>

#include <mutex>

namespace {

// How often waiting texts look again whether the dialog that is up has closed.
constexpr int kWaitingTextsRecheckMs = 100;

}  // namespace

struct CDatabaseMessageBoard::Waiting {
    std::mutex lock;
    QStringList texts;
    bool queued = false;  // a showing is posted or timed
    bool closed = false;  // the board is gone
    std::function<int(const std::string&, UINT)> show;
};

CDatabaseMessageBoard::CDatabaseMessageBoard(std::function<int(const std::string&, UINT)> show)
    : waiting_(std::make_shared<Waiting>())
{
    waiting_->show = std::move(show);
}

CDatabaseMessageBoard::~CDatabaseMessageBoard()
{
    std::function<int(const std::string&, UINT)> show;
    {
        std::lock_guard guard(waiting_->lock);
        waiting_->closed = true;
        waiting_->texts.clear();
        show.swap(waiting_->show);
    }
    // What the show function holds goes here, outside the lock.
}

void CDatabaseMessageBoard::Report(const QString& text)
{
    Add(waiting_, text);
}

std::function<void(const QString&)> CDatabaseMessageBoard::Reporter() const
{
    return [waiting = waiting_](const QString& text) { Add(waiting, text); };
}

void CDatabaseMessageBoard::Add(const std::shared_ptr<Waiting>& waiting, const QString& text)
{
    {
        std::lock_guard guard(waiting->lock);
        if (waiting->closed)
            return;
        if (!waiting->texts.contains(text))
            waiting->texts << text;
        if (waiting->queued)
            return;
        waiting->queued = true;
    }
    // The posted call holds the texts itself: the board may be gone before it runs, or even
    // while it is being posted.
    zave::docview::PostToMainThread([waiting] { ShowWaiting(waiting); });
}

void CDatabaseMessageBoard::ShowWaiting(const std::shared_ptr<Waiting>& waiting)
{
    // The dialog that is up keeps its events (and its user) while the message waits; it is
    // looked at again a moment later, without a loop of its own inside that dialog's.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kWaitingTextsRecheckMs, qApp, [waiting] { ShowWaiting(waiting); });
        return;
    }
    QStringList texts;
    std::function<int(const std::string&, UINT)> show;
    {
        std::lock_guard guard(waiting->lock);
        texts.swap(waiting->texts);
        waiting->queued = false;
        if (waiting->closed || texts.isEmpty())
            return;
        show = waiting->show;
    }
    show(Compose(texts, zave::log::FilePath()), MB_OK | MB_ICONSTOP);
}

std::string CDatabaseMessageBoard::Compose(const QStringList& texts, const std::string& logPath)
{
    QStringList shown;
    for (const QString& text : texts.mid(0, kShownTexts)) {
        // One line each: a text's own line breaks would make the box taller.
        QString line = text.simplified();
        if (line.size() > kShownTextLength)
            line = line.left(kShownTextLength - 1) + QChar(0x2026);
        shown << line;
    }
    if (texts.size() > kShownTexts)
        shown << QString::fromStdString(FormatResourceString(kMoreProblemsText, int(texts.size() - kShownTexts),
                                                             logPath.c_str()));
    return FormatResourceString(kDatabaseProblemText, shown.join(u'\n').toStdString().c_str());
}
