#pragma once
// The one sender loop a write-only treadmill driver runs. Starting and ending the loop both
// happen under `lifecycle`, so a command that restarts the loop can never slip between a
// Stop's request to end it and the join that waits for the end.

#include "zave/log.h"

#include <atomic>
#include <functional>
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

}  // namespace zave::devices
