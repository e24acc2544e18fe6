#pragma once
// The database layer's failures shown to the user: a text reported on any thread joins the
// texts waiting to be shown, and all that arrive before the main thread gets to them are shown
// together in one message box, each text once. A burst is cut to its first few texts (each on
// one line of bounded length) and how many more there are, with the log that keeps them all,
// so that the box stays within the screen. A message box waits for the modal dialog that is up,
// so that it is never hidden behind it.
//
// The board may go while workers still report (the program ends while a save fails): what is
// waiting and what the workers hand over meanwhile is then only logged, never shown, and
// nothing posted to the main thread reaches the board after it is gone.

#include "zave/wintypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class CDatabaseMessageBoard {
public:
    // show runs the message box (the application's DoMessageBox).
    explicit CDatabaseMessageBoard(std::function<int(const std::string&, UINT)> show);
    ~CDatabaseMessageBoard();
    CDatabaseMessageBoard(const CDatabaseMessageBoard&) = delete;
    CDatabaseMessageBoard& operator=(const CDatabaseMessageBoard&) = delete;

    // From any thread; returns at once.
    void Report(const QString& text);
    // Report as a function for the database layer's handler (SetDatabaseMessageHandler). A
    // copy of it may be called on any thread, also after the board is gone (it then drops the
    // text, which the database layer has logged).
    std::function<void(const QString&)> Reporter() const;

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
    // The texts waiting, shared with what is posted to the main thread and with the reporters,
    // so that neither depends on the board.
    struct Waiting;
    static void Add(const std::shared_ptr<Waiting>& waiting, const QString& text);
    static void ShowWaiting(const std::shared_ptr<Waiting>& waiting);

    std::shared_ptr<Waiting> waiting_;
};
