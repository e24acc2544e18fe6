#include "zave/shell/database_messages.h"

#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/docview/main_thread.h"
#include "zave/log.h"

#include <QApplication>
#include <QTimer>

namespace {

// How often waiting texts look again whether the dialog that is up has closed.
constexpr int kWaitingTextsRecheckMs = 100;

}  // namespace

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
    // The dialog that is up keeps its events (and its user) while the message waits; it is
    // looked at again a moment later, without a loop of its own inside that dialog's.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kWaitingTextsRecheckMs, &context_, [this] { ShowWaiting(); });
        return;
    }
    QStringList texts;
    {
        std::lock_guard guard(lock_);
        texts.swap(waiting_);
        queued_ = false;
    }
    if (texts.isEmpty())
        return;
    show_(Compose(texts, zave::log::FilePath()), MB_OK | MB_ICONSTOP);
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
