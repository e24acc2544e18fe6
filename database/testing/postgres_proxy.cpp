/*
 * Sits between a test's PostgreSQL client and a real server on a loopback port, relays
 * wire-protocol messages both ways, and can fail the next commit in a chosen way. The constructor
 * opens the listener and starts one relay thread that runs State::Run, and only that thread uses
 * the lines. The test thread sets a fault, a commit action or the away flag under the mutex, and
 * writes to the wake pipe where a blocked poll must return. Each line splits both byte streams
 * into whole messages, hands client messages to FromClient and server messages to FromServer, and
 * writes queued bytes when the socket takes them. When a fault strikes, Strike records it for
 * WaitForFault, and while away every line is cut and new clients are refused.
 * PasswordFileForAnyPort rewrites the libpq password file so its entries match the proxy's port.
 */
#include "zave/testing/postgres_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace zave::testing {

namespace {

// The codes of the untyped messages a client may send before its startup message.
constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssEncRequest = 80877104;
constexpr std::uint32_t kProtocol3 = 196608;

// Reads four bytes at `at` as one unsigned big-endian number, the wire protocol's byte order; e.g.
// bytes 00 00 01 02 give 258. The caller must make sure four bytes are there.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether a query text ends the transaction with a commit.
bool IsCommit(std::string text)
{
    // Trailing blanks and semicolons go first, then leading blanks, then case is folded: " commit
    // ; " becomes "COMMIT" and matches, while "COMMIT AND CHAIN" does not.
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    const auto first = text.find_first_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text == "COMMIT" || text == "END" || text == "COMMIT TRANSACTION" || text == "COMMIT WORK";
}

int ConnectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Tries each address getaddrinfo returned until one connects; returns -1 when none connects or
    // the name does not resolve.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// Nonblocking sockets make ReadInto and Flush stop at EAGAIN instead of stalling the single relay
// thread; TCP_NODELAY sends small protocol messages at once.
void NonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One client's line: the bytes each way that wait to be written, and where each stream's
// messages begin.
struct Line {
    // Becomes -1 once CutClientSide closes the client's side alone; the server socket stays open
    // until Cut.
    int client = -1;
    int server = -1;
    std::string fromClient, fromServer;  // read, not yet whole messages
    std::string toClient, toServer;      // to be written
    bool started = false;                // the startup message has gone by: messages are typed
    bool swallowing = false;             // the server's answers are dropped up to ReadyForQuery
    // Set by Cut; Run removes cut lines before its next poll.
    bool cut = false;
};

}  // namespace

// Shared by the owning object and the relay thread: the fields from mutex through onCommit are
// used only under mutex, host, port, listener and wake are set before the thread starts, and lines
// and m_awayAfterAnswer belong to the relay thread.
struct PostgresProxy::State {
    std::string host;
    int port = 0;
    int listener = -1;
    int ownPort = 0;
    // A pipe: Wake writes to end 1, and Run polls and drains end 0.
    int wake[2] = {-1, -1};
    std::string error;
    std::thread relay;

    std::mutex mutex;
    std::condition_variable struckChanged;
    // One-shot: FromClient takes and clears it at the first commit it sees.
    std::optional<CommitFault> fault;
    bool thenAway = false;
    bool away = false;
    // Set when a fault strikes; cleared by FailNextCommit and waited on by WaitForFault.
    bool struck = false;
    bool stop = false;
    std::function<void()> onCommit;

    std::vector<Line> lines;  // the relay thread's alone

    void Wake() const
    {
        const char c = 1;
        // A failed write is ignored: if the nonblocking pipe is full, a wake is already pending.
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &c, 1);
    }
    void Cut(Line& line)
    {
        // A line can be cut twice, by a fault and then by CutAllIfAway, so the flag keeps its
        // sockets from being closed twice.
        if (line.cut)
            return;
        // The client may already be closed by CutClientSide.
        if (line.client >= 0)
            ::close(line.client);
        ::close(line.server);
        line.cut = true;
    }
    // The client's side alone: the server's stays open, and what it sends goes nowhere.
    static void CutClientSide(Line& line)
    {
        if (line.client >= 0)
            ::close(line.client);
        line.client = -1;
        line.toClient.clear();
    }
    void Strike(bool away)
    {
        std::lock_guard lock(mutex);
        struck = true;
        if (away)
            this->away = true;
        struckChanged.notify_all();
    }
    void CutAllIfAway()
    {
        // Only the flag is read under the lock; cutting touches lines, which only the relay thread
        // uses.
        bool isAway = false;
        {
            std::lock_guard lock(mutex);
            isAway = away;
        }
        if (isAway)
            for (Line& line : lines)
                Cut(line);
    }

    // A whole message from the client: passed on, or the fault it was waiting for.
    void FromClient(Line& line, const std::string& message, char type)
    {
        // Before the startup message the client's messages have no type byte: a length, then a
        // four-byte code at offset 4.
        if (!line.started) {
            const std::uint32_t code = message.size() >= 8 ? BigEndian32(message, 4) : 0;
            if (code == kSslRequest || code == kGssEncRequest) {
                // The request is answered here and not forwarded, so the server never sees it and
                // the client goes on unencrypted.
                line.toClient.push_back('N');  // no encryption: the line stays readable
                return;
            }
            // Any other untyped message is forwarded; only the startup code switches this stream
            // to typed messages.
            if (code == kProtocol3)
                line.started = true;
            line.toServer += message;
            return;
        }
        bool commit = false;
        // A simple query ('Q') carries its text from offset 5 up to its terminating zero; a parse
        // ('P') carries a statement name first, so its text starts after the first zero past
        // offset 5.
        if (type == 'Q') {
            commit = IsCommit(std::string(message.c_str() + 5));
        } else if (type == 'P') {
            const std::size_t name = message.find('\0', 5);
            if (name != std::string::npos && name + 1 < message.size())
                commit = IsCommit(std::string(message.c_str() + name + 1));
        }
        if (!commit) {
            line.toServer += message;
            return;
        }
        // Fault, action and away flag are taken and cleared together, so each applies to one
        // commit; the action runs outside the lock, so it may call the proxy's setters without
        // deadlock.
        std::optional<CommitFault> now;
        std::function<void()> action;
        bool awayAfter = false;
        {
            std::lock_guard lock(mutex);
            now = fault;
            fault.reset();
            action = std::move(onCommit);
            onCommit = nullptr;
            awayAfter = thenAway;
        }
        if (action)
            action();
        // No fault armed: the commit goes through unchanged once the action has run.
        if (!now) {
            line.toServer += message;
            return;
        }
        // The commit is dropped and both sides are closed: the server never sees it and the client
        // gets no answer.
        if (*now == CommitFault::NeverArrives) {
            Cut(line);
            Strike(awayAfter);
            CutAllIfAway();
            return;
        }
        // The commit is dropped and only the client's side closes; the server connection stays
        // open with its transaction unfinished.
        if (*now == CommitFault::ServerKeepsLine) {
            CutClientSide(line);
            Strike(awayAfter);
            CutAllIfAway();
            return;
        }
        // Any other fault: the commit reaches the server, but FromServer drops its answer up to
        // ReadyForQuery and cuts the line there, striking with the saved away flag.
        line.toServer += message;
        line.swallowing = true;
        m_awayAfterAnswer = awayAfter;
    }

    // A whole message from the server: passed on, or dropped while an answer is being lost.
    void FromServer(Line& line, const std::string& message, char type)
    {
        // After CutClientSide there is no client to deliver to, so the server's messages are read
        // and discarded.
        if (line.client < 0)
            return;
        if (!line.swallowing) {
            line.toClient += message;
            return;
        }
        // 'Z' is ReadyForQuery, the end of the server's answer; every message before it was
        // dropped.
        if (type == 'Z') {
            Cut(line);
            Strike(m_awayAfterAnswer);
            CutAllIfAway();
        }
    }

    // Hands each whole message of the bytes read to `handle`, while it returns true; the bytes
    // of a message not whole yet stay.
    template <class Handle>
    static void Messages(std::string& bytes, bool typed, Handle&& handle)
    {
        // Typed messages have a type byte before the length, and the length counts itself and the
        // body but not the type: "Q", length 8, then four body bytes make a whole of 9 bytes.
        for (;;) {
            const std::size_t header = typed ? 5 : 4;
            if (bytes.size() < header)
                return;
            const std::uint32_t length = BigEndian32(bytes, typed ? 1 : 0);
            const std::size_t whole = (typed ? 1 : 0) + static_cast<std::size_t>(length);
            // A length under 4 stops the loop with the bytes left in place, as does a message
            // still arriving.
            if (length < 4 || bytes.size() < whole)
                return;
            const std::string message = bytes.substr(0, whole);
            bytes.erase(0, whole);
            // The handlers return false once the line is cut, leaving the remaining bytes
            // unhandled.
            if (!handle(message, typed ? message[0] : '\0'))
                return;
        }
    }

    static bool ReadInto(int fd, std::string& into)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // True only when the socket is drained but still open (EAGAIN); end of stream (0) or
            // any other error returns false, and the caller cuts the line.
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    static bool Flush(int fd, std::string& bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.erase(0, static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            // True when everything was sent or the socket is full for now, with the rest kept
            // queued for POLLOUT; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
            return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    void Accept()
    {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        bool isAway = false;
        {
            std::lock_guard lock(mutex);
            isAway = away;
        }
        // While away no server connection is made, and the accepted client is closed at once.
        const int server = isAway ? -1 : ConnectTo(host, port);
        if (server < 0) {
            ::close(client);
            return;
        }
        NonBlocking(client);
        NonBlocking(server);
        Line line;
        line.client = client;
        line.server = server;
        lines.push_back(std::move(line));
    }

    void Run()
    {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stop)
                    break;
            }
            CutAllIfAway();
            // Cut lines leave before the poll list is built, so fds[2 + 2k] and fds[3 + 2k] are
            // the client and server of lines[k].
            lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Line& l) { return l.cut; }), lines.end());
            std::vector<pollfd> fds = {{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const Line& line : lines) {
                // POLLOUT is asked for only while bytes wait, or poll would return at once; poll
                // skips a client descriptor of -1 and leaves its revents at 0.
                fds.push_back({line.client, short(POLLIN | (line.toClient.empty() ? 0 : POLLOUT)), 0});
                fds.push_back({line.server, short(POLLIN | (line.toServer.empty() ? 0 : POLLOUT)), 0});
            }
            // No timeout: only traffic, a new client or Wake end the wait, which is why SetAway
            // and the destructor call Wake.
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[0].revents) {
                char drain[64];
                // The pipe is nonblocking, so draining stops at EAGAIN.
                while (::read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            if (fds[1].revents & POLLIN)
                Accept();
            // A line that Accept appended in this pass has no pollfd yet; the first bound leaves
            // it to the next pass.
            for (std::size_t i = 0; i + 2 < fds.size() && i / 2 < lines.size(); i += 2) {
                Line& line = lines[i / 2];
                const pollfd& c = fds[i + 2];
                const pollfd& s = fds[i + 3];
                bool open = true;
                if (line.client >= 0 && (c.revents & (POLLIN | POLLHUP | POLLERR))) {
                    open = ReadInto(line.client, line.fromClient);
                    Messages(line.fromClient, line.started, [&](const std::string& m, char type) {
                        FromClient(line, m, type);
                        return !line.cut;
                    });
                }
                if (!line.cut && (s.revents & (POLLIN | POLLHUP | POLLERR))) {
                    // open stays false if either read reached the end of its stream.
                    open = ReadInto(line.server, line.fromServer) && open;
                    Messages(line.fromServer, true, [&](const std::string& m, char type) {
                        FromServer(line, m, type);
                        return !line.cut;
                    });
                }
                if (!line.cut)
                    open = (line.client < 0 || Flush(line.client, line.toClient)) && Flush(line.server, line.toServer) &&
                           open;
                // A closed or failing socket on either side cuts the whole line.
                if (!open)
                    Cut(line);
            }
        }
        // On stop every remaining line's sockets are closed before the thread ends.
        for (Line& line : lines)
            Cut(line);
    }

    // Whether the away state follows a dropped answer; set by FromClient and read by FromServer,
    // both on the relay thread.
    bool m_awayAfterAnswer = false;
};

PostgresProxy::PostgresProxy(const std::string& host, int port) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.host = host;
    s.port = port;
    // Nonblocking on both ends: Wake never blocks its caller, and the drain in Run ends.
    if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        s.error = std::strerror(errno);
        return;
    }
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 on loopback lets the system choose a free port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 64) != 0 || ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // On failure error holds the reason, no thread is started and Port() returns 0.
        s.error = std::string("the proxy cannot listen: ") + std::strerror(errno);
        return;
    }
    s.ownPort = ntohs(address.sin_port);
    // The thread keeps a reference to State, which m_state owns and which lives until the
    // destructor has joined the thread.
    s.relay = std::thread([&s] { s.Run(); });
}

PostgresProxy::~PostgresProxy()
{
    State& s = *m_state;
    if (s.relay.joinable()) {
        {
            std::lock_guard lock(s.mutex);
            // stop is set before Wake so the loop sees it as soon as poll returns.
            s.stop = true;
        }
        s.Wake();
        s.relay.join();
    }
    // Closed only after the join, since the relay thread polls these descriptors; the lines'
    // sockets were closed by Run.
    for (int fd : {s.listener, s.wake[0], s.wake[1]})
        if (fd >= 0)
            ::close(fd);
}

int PostgresProxy::Port() const { return m_state->ownPort; }

const std::string& PostgresProxy::Error() const { return m_state->error; }

void PostgresProxy::FailNextCommit(CommitFault fault, bool thenAway)
{
    std::lock_guard lock(m_state->mutex);
    m_state->fault = fault;
    m_state->thenAway = thenAway;
    // Clearing struck makes WaitForFault wait for this fault, not an earlier one.
    m_state->struck = false;
}

void PostgresProxy::OnNextCommit(std::function<void()> action)
{
    std::lock_guard lock(m_state->mutex);
    m_state->onCommit = std::move(action);
}

bool PostgresProxy::WaitForFault(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_state->mutex);
    // True once a fault has struck; false when the limit passes first.
    return m_state->struckChanged.wait_for(lock, limit, [this] { return m_state->struck; });
}

void PostgresProxy::SetAway(bool away)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->away = away;
    }
    // Wake makes Run leave poll, so setting away cuts every open line at once.
    m_state->Wake();
}

PasswordFileForAnyPort::PasswordFileForAnyPort(const std::string& folder)
{
    // Without PGPASSFILE nothing is written and the destructor restores nothing.
    const char* previous = std::getenv("PGPASSFILE");
    m_hadPrevious = previous != nullptr;
    if (!previous)
        return;
    m_previous = previous;
    std::ifstream in(m_previous);
    std::ostringstream out;
    std::string entry;
    // host:port:database:user:password; the port becomes "*".
    while (std::getline(in, entry)) {
        const std::size_t host = entry.find(':');
        const std::size_t port = host == std::string::npos ? host : entry.find(':', host + 1);
        if (port != std::string::npos)
            entry = entry.substr(0, host + 1) + "*" + entry.substr(port);
        out << entry << '\n';
    }
    // libpq ignores a password file that group or others may read, hence mode 0600 on the copy.
    const std::string path = folder + "/pgpass-any-port";
    {
        std::ofstream file(path, std::ios::trunc);
        file << out.str();
    }
    ::chmod(path.c_str(), 0600);
    ::setenv("PGPASSFILE", path.c_str(), 1);
}

PasswordFileForAnyPort::~PasswordFileForAnyPort()
{
    // Points PGPASSFILE back at the previous file; the rewritten copy stays in folder.
    if (m_hadPrevious)
        ::setenv("PGPASSFILE", m_previous.c_str(), 1);
}

}  // namespace zave::testing
