#pragma once
// The database layer's failures shown to the user: a text reported on any thread joins the
// texts waiting to be shown, and all that arrive before the main thread gets to them are shown
// together in one message box, each text once. A burst is cut to its first few texts (each on
// one line of bounded length) and how many more there are, with the log that keeps them all,
// so that the box stays within the screen. A message box waits for the modal dialog that is up,
// so that it is never hidden behind it.

#include "zave/wintypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <string>

class CDatabaseMessageBoard {
public:
    // show runs the message box (the application's DoMessageBox).
    explicit CDatabaseMessageBoard(std::function<int(const std::string&, UINT)> show);
    CDatabaseMessageBoard(const CDatabaseMessageBoard&) = delete;
    CDatabaseMessageBoard& operator=(const CDatabaseMessageBoard&) = delete;

    // From any thread; returns at once.
    void Report(const QString& text);

    // "The database reported a problem ..." with the texts, one a line.
    static constexpr UINT kDatabaseProblemText = 5105;
    // "... and %d more. Every problem is written in full to the log %s"
    static constexpr UINT kMoreProblemsText = 6200;
    // What one box shows of a burst.
    static constexpr int kShownTexts = 5;
    static constexpr int kShownTextLength = 200;

    // The message of one box for the texts waiting, in the chosen language.
    static std::string Compose(const QStringList& texts, const std::string& logPath);

private:
    void ShowWaiting();

    std::function<int(const std::string&, UINT)> show_;
    QObject context_;  // drops a queued showing once the board is gone
    std::mutex lock_;
    QStringList waiting_;
    bool queued_ = false;
};
