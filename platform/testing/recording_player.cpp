/*
 * Each Play call appends one Played record under mutex_. Add notifies added_ after releasing the
 * lock, and WaitForCount checks the count under that same lock, so a sound recorded before the
 * wait began still satisfies it.
 */
#include "zave/testing/recording_player.h"

namespace zave::sound {

void RecordingPlayer::PlayWave(unsigned id) { Add({false, id, 0, 0}); }
void RecordingPlayer::PlayTone(int frequency, int durationMs) { Add({true, 0, frequency, durationMs}); }

void RecordingPlayer::Add(const Played& played)
{
    {
        std::lock_guard lock(mutex_);
        sounds_.push_back(played);
    }
    added_.notify_all();
}

std::vector<RecordingPlayer::Played> RecordingPlayer::Sounds() const
{
    std::lock_guard lock(mutex_);
    return sounds_;
}

std::size_t RecordingPlayer::Count() const
{
    std::lock_guard lock(mutex_);
    return sounds_.size();
}

bool RecordingPlayer::WaitForCount(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, limit, [&] { return sounds_.size() >= count; });
}

}  // namespace zave::sound
