#include "zave/shell/database_messages.h"

#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"

#include <QApplication>

CDatabaseMessageBoard::CDatabaseMessageBoard(std::function<int(const std::string&, UINT)> show)
    : show_(std::move(show))
{
}

void CDatabaseMessageBoard::Report(const QString& text)
{
    {
        std::lock_guard guard(lock_);
        if (!waiting_.contains(text))
            waiting_ << text;
        if (queued_)
            return;
        queued_ = true;
    }
    zave::docview::PostToMainThread([this] { ShowWaiting(); }, &context_);
}

void CDatabaseMessageBoard::ShowWaiting()
{
    // The dialog that is up keeps its events (and its user) while the message waits.
    while (QApplication::activeModalWidget())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QStringList texts;
    {
        std::lock_guard guard(lock_);
        texts.swap(waiting_);
        queued_ = false;
    }
    if (texts.isEmpty())
        return;
    show_(FormatResourceString(kDatabaseProblemText, texts.join(u'\n').toStdString().c_str()), MB_OK | MB_ICONSTOP);
}
