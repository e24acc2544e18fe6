#pragma once
// A player for the tests: it plays nothing and records what it was asked for.

#include "zave/sound.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zave::sound {

// A player that plays nothing and records what it was asked for; WaitForCount lets a test wait
// for a thread's sound without timing it.
class RecordingPlayer : public Player {
public:
    struct Played {
        bool tone = false;
        unsigned wave = 0;   // the wave id when not a tone
        int frequency = 0;   // the tone's
        int durationMs = 0;
        bool operator==(const Played&) const = default;
    };

    void PlayWave(unsigned id) override;
    void PlayTone(int frequency, int durationMs) override;
    std::vector<Played> Sounds() const;
    std::size_t Count() const;
    // Waits until at least `count` sounds were asked for; false after `limit` (a guard against
    // a hang, not a measure).
    bool WaitForCount(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

private:
    void Add(const Played& played);

    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<Played> sounds_;
};

}  // namespace zave::sound
