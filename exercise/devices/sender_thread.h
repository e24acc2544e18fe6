#pragma once
// The one sender loop a write-only treadmill driver runs. Starting and ending the loop both
// happen under `lifecycle`, so a command that restarts the loop can never slip between a
// Stop's request to end it and the join that waits for the end.

#include "zave/log.h"

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <mutex>
#include <system_error>
#include <thread>

namespace zave::devices {

class SenderThread {
public:
    SenderThread() = default;
    SenderThread(const SenderThread&) = delete;
    SenderThread& operator=(const SenderThread&) = delete;
    ~SenderThread() { Join(); }

    std::mutex lifecycle;

    // Starts the body unless a loop runs; the caller holds `lifecycle`.
    void StartIfIdle(const std::function<void()>& body)
    {
        if (running_)
            return;
        Join();
        running_ = true;
        try {
            thread_ = std::thread([this, body] {
                body();
                running_ = false;
            });
        } catch (const std::system_error& error) {
            running_ = false;
            log::Error(std::string("Treadmill sender loop could not start: ") + error.what());
        }
    }

    bool HasThread() const { return thread_.joinable(); }

    // Waits for the loop to end; the caller holds `lifecycle` and has asked the loop to end.
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// The frames a sender loop writes: every frame a command made goes out at least once, in the
// order of the commands, however fast they follow each other; with none waiting, the last one
// is repeated. The owner guards it with its values lock.
class PendingFrames {
public:
    void Push(std::string frame) { pending_.push_back(std::move(frame)); }
    // The frame to write now: the oldest not yet written, else the last one written.
    const std::string& Next()
    {
        if (!pending_.empty()) {
            current_ = std::move(pending_.front());
            pending_.pop_front();
        }
        return current_;
    }
    bool HasPending() const { return !pending_.empty(); }

private:
    std::deque<std::string> pending_;
    std::string current_;
};

}  // namespace zave::devices
