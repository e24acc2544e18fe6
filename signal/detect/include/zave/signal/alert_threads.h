#pragma once
// The heart-rate alarm and the QRS beep, each on a thread of its own that sleeps on a
// condition variable between its turns.
//
// The alarm thread blinks while the alarm is active: every period it plays the alarm wave (when
// the alarm sound is on) and hands the blink state (1, 0, 1, ...) to the blink function; when
// the alarm ends it hands over 0 and sleeps until the next alarm. The beep thread plays the
// QRS wave once for each request that finds it idle (requests while it plays fold into one).
//
// The blink function usually sends a message to the main window and so waits for the main
// thread: the destructor, on the main thread, waits for the alarm thread while serving such
// calls (the wait rule of zave/docview/main_thread.h). No lock is held while calling out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zave::detect {

class HeartRateAlarm {
public:
    using Blink = std::function<void(int state)>;
    static constexpr std::chrono::milliseconds kBlinkPeriod{600};

    explicit HeartRateAlarm(std::chrono::milliseconds period = kBlinkPeriod) : period_(period) {}
    ~HeartRateAlarm();
    HeartRateAlarm(const HeartRateAlarm&) = delete;
    HeartRateAlarm& operator=(const HeartRateAlarm&) = delete;

    // Makes the alarm active and blinking through `blink`; false (and nothing changed) when it
    // already was.
    bool Start(Blink blink);
    // The alarm is no longer active; the thread blinks 0 and sleeps.
    void End();
    bool IsActive() const { return active_.load(); }
    // Read before each blink, so a change reaches the next one.
    void SetSound(bool on) { sound_.store(on); }

private:
    void Run();

    const std::chrono::milliseconds period_;
    std::atomic<bool> active_{false};
    std::atomic<bool> sound_{true};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;  // guards blink_, quit_ and the waits
    std::condition_variable wake_;
    Blink blink_;
    bool quit_ = false;
    std::thread thread_;  // started by the first alarm
};

class QrsBeeper {
public:
    QrsBeeper() = default;
    ~QrsBeeper();
    QrsBeeper(const QrsBeeper&) = delete;
    QrsBeeper& operator=(const QrsBeeper&) = delete;

    // One beep of the QRS wave, played on the beeper's thread (started by the first beep).
    void Beep();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace zave::detect
