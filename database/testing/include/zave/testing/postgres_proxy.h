#pragma once
// A relay between the program and the PostgreSQL test server, for the tests of a connection
// that is lost: it passes the bytes both ways and, when told, loses the answer to a COMMIT (the
// server commits, the program never hears it), cuts the line before a COMMIT reaches the
// server, or stands for a server that is away (every connection cut, new ones closed at once)
// until it is back.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace zave::testing {

class PostgresProxy {
public:
    // Listens on 127.0.0.1 on a free port and relays to the server at host:port. Error() says
    // why when it could not listen.
    PostgresProxy(const std::string& host, int port);
    ~PostgresProxy();
    PostgresProxy(const PostgresProxy&) = delete;
    PostgresProxy& operator=(const PostgresProxy&) = delete;

    int Port() const;
    const std::string& Error() const;

    enum class CommitFault {
        AnswerLost,    // the COMMIT goes to the server; its answer is dropped and the line cut
        NeverArrives,  // the line is cut instead of passing the COMMIT on
        // The client's side of the line is cut instead of passing the COMMIT on, while the
        // server's side stays open: the server holds the transaction open, as it would for a
        // client whose network went silent.
        ServerKeepsLine,
    };
    // What happens to the next COMMIT any connection sends. With `thenAway` the server stays
    // away from the moment the line is cut (so the program cannot ask it at once).
    void FailNextCommit(CommitFault fault, bool thenAway = false);
    // Runs on the relay's thread as the next COMMIT arrives, before it is passed on or dropped.
    void OnNextCommit(std::function<void()> action);
    // Whether the fault has struck; waits up to `limit` for it.
    bool WaitForFault(std::chrono::milliseconds limit);

    // Away: every open connection is cut and each new one closed at once. Back: relayed again.
    void SetAway(bool away);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The test server's password file (PGPASSFILE) rewritten to admit any port of its host, so that
// a connection through the proxy finds its password; the variable points at it while this lives.
class PasswordFileForAnyPort {
public:
    explicit PasswordFileForAnyPort(const std::string& folder);
    ~PasswordFileForAnyPort();
    PasswordFileForAnyPort(const PasswordFileForAnyPort&) = delete;
    PasswordFileForAnyPort& operator=(const PasswordFileForAnyPort&) = delete;

private:
    std::string m_previous;
    bool m_hadPrevious = false;
};

}  // namespace zave::testing
