/*
 * Runs the heart-rate alarm and the QRS beep, each class with its own mutex, condition variable
 * and lazily started thread. Start and Beep create the thread on first use. End and the
 * destructors only change flags under the lock and notify. Each Run loop copies what it needs
 * under the lock and plays sounds or calls the blink function unlocked.
 */
#include "zave/signal/alert_threads.h"

#include "zave/docview/main_thread.h"
#include "zave/sound.h"

namespace zave::detect {

HeartRateAlarm::~HeartRateAlarm()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // No thread exists when no alarm was ever started, so there is nothing to wait for.
    if (!thread_.joinable())
        return;
    // The thread may be sending a blink to the main thread: keep serving it until it ends.
    zave::docview::WaitServingMainThreadRequests([this] { return finished_.load(); });
    thread_.join();
}

bool HeartRateAlarm::Start(Blink blink)
{
    std::lock_guard lock(mutex_);
    // While active, a second Start leaves the running blink function in place; after quit_ no
    // thread may be started.
    if (active_.load() || quit_)
        return false;
    blink_ = std::move(blink);
    active_.store(true);
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
    return true;
}

void HeartRateAlarm::End()
{
    {
        std::lock_guard lock(mutex_);
        active_.store(false);
    }
    wake_.notify_all();
}

void HeartRateAlarm::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Sleeps until an alarm starts or the owner quits.
        wake_.wait(lock, [this] { return quit_ || active_.load(); });
        if (quit_)
            break;
        // Each alarm begins with a blink of 1, even after an earlier alarm ended on 0.
        int state = 1;
        while (active_.load() && !quit_) {
            // Copied so the call runs without the lock and End can change the flags meanwhile.
            Blink blink = blink_;
            lock.unlock();
            if (sound_.load())
                zave::sound::PlayWave(zave::sound::kAlarmWave);
            if (blink)
                blink(state);
            lock.lock();
            // The predicate cuts the period short on End or quit, so the closing 0 blink follows
            // End at once.
            wake_.wait_for(lock, period_, [this] { return quit_ || !active_.load(); });
            state = 1 - state;
        }
        if (quit_)
            break;
        Blink blink = blink_;
        lock.unlock();
        if (blink)
            blink(0);
        lock.lock();
    }
    // Lets the destructor's serving wait stop before join.
    finished_.store(true);
}

QrsBeeper::~QrsBeeper()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();  // the beeper never waits for the main thread
}

void QrsBeeper::Beep()
{
    {
        std::lock_guard lock(mutex_);
        if (quit_)
            return;
        // A flag, not a counter: any Beep calls made while a beep is already pending become one
        // sound.
        pending_ = true;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

void QrsBeeper::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_; });
        if (quit_)
            return;
        // Cleared before playing, so a Beep during playback queues exactly one more.
        pending_ = false;
        lock.unlock();
        zave::sound::PlayWave(zave::sound::kQrsBeepWave);
        lock.lock();
    }
}

}  // namespace zave::detect
