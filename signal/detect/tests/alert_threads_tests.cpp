/*
 * Tests the alarm and beeper threads against a recording sound player installed for each test. A
 * recorder logs each blink with the number of sounds played before it. Short periods make blinks
 * arrive quickly, while an hour-long period leaves only Start and End to cause them.
 */
#include "zave/signal/alert_threads.h"

#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace zave::detect;
using zave::sound::RecordingPlayer;

namespace {

// The blinks an alarm sends, with the number of sounds played before each.
class BlinkRecorder {
public:
    explicit BlinkRecorder(const RecordingPlayer& player) : player_(player) {}
    HeartRateAlarm::Blink Sink()
    {
        return [this](int state) {
            std::lock_guard lock(mutex_);
            blinks_.push_back({state, player_.Count()});
            added_.notify_all();
        };
    }
    struct Seen {
        int state;
        std::size_t soundsBefore;
    };
    // Waits for `count` blinks in all (a guard, not a measure).
    std::vector<Seen> WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // The 30 s bound stops a hung thread from blocking the suite; it returns every blink so
        // far, possibly more than count.
        EXPECT_TRUE(added_.wait_for(lock, std::chrono::seconds(30), [&] { return blinks_.size() >= count; }));
        return blinks_;
    }

private:
    const RecordingPlayer& player_;
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<Seen> blinks_;
};

class AlertThreads : public ::testing::Test {
protected:
    // SetPlayer hands back the player it replaced, which the destructor puts back.
    AlertThreads() { previous_ = zave::sound::SetPlayer(player_); }
    ~AlertThreads() override { zave::sound::SetPlayer(previous_); }

    std::shared_ptr<RecordingPlayer> player_ = std::make_shared<RecordingPlayer>();
    std::shared_ptr<zave::sound::Player> previous_;
};

}  // namespace

TEST_F(AlertThreads, AnAlarmWithoutSoundBlinksSilentlyUntilTheSoundIsSwitchedOn)
{
    BlinkRecorder blinks(*player_);
    // A 2 ms period brings three blinks quickly.
    HeartRateAlarm alarm(std::chrono::milliseconds(2));
    alarm.SetSound(false);
    ASSERT_TRUE(alarm.Start(blinks.Sink()));
    EXPECT_FALSE(alarm.Start(blinks.Sink()));  // already active
    std::vector<BlinkRecorder::Seen> seen = blinks.WaitFor(3);
    EXPECT_EQ(seen[0].state, 1);
    EXPECT_EQ(seen[1].state, 0);
    EXPECT_EQ(seen[2].state, 1);
    // The sound stayed off through every blink so far, so no wave was played.
    EXPECT_EQ(player_->Count(), 0u);

    alarm.SetSound(true);
    // The switch takes effect on a later blink, since the sound flag is read before each one.
    ASSERT_TRUE(player_->WaitForCount(1));
    EXPECT_EQ(player_->Sounds()[0].wave, zave::sound::kAlarmWave);

}

// With a period far longer than the test, every blink after the first comes from End or Start.
TEST_F(AlertThreads, EndingTheAlarmBlinksZeroAndANewAlarmStartsFromOne)
{
    BlinkRecorder blinks(*player_);
    HeartRateAlarm alarm(std::chrono::hours(1));
    ASSERT_TRUE(alarm.Start(blinks.Sink()));
    blinks.WaitFor(1);
    alarm.End();
    EXPECT_FALSE(alarm.IsActive());
    EXPECT_EQ(blinks.WaitFor(2)[1].state, 0);
    ASSERT_TRUE(alarm.Start(blinks.Sink()));
    const std::vector<BlinkRecorder::Seen> seen = blinks.WaitFor(3);
    EXPECT_EQ(seen[2].state, 1);
    // Two sounds, one before each blink of 1; the 0 blink after End plays none.
    EXPECT_EQ(seen[2].soundsBefore, 2u);  // the sound is on by default: one per blink of 1
}

TEST_F(AlertThreads, TheAlarmThreadEndsWithItsOwnerWhileBlinking)
{
    BlinkRecorder blinks(*player_);
    {
        HeartRateAlarm alarm(std::chrono::milliseconds(1));
        alarm.Start(blinks.Sink());
        // The destructor runs while the thread is still blinking every 1 ms; the test passes if it
        // returns.
        blinks.WaitFor(2);
    }
    SUCCEED();
}

TEST_F(AlertThreads, TheBeeperPlaysTheQrsWave)
{
    {
        QrsBeeper beeper;
        beeper.Beep();
        ASSERT_TRUE(player_->WaitForCount(1));
        beeper.Beep();
        beeper.Beep();
        // The second and third Beep may fold into one if the second is still pending, so only two
        // sounds are certain.
        ASSERT_TRUE(player_->WaitForCount(2));
    }
    for (const RecordingPlayer::Played& played : player_->Sounds())
        EXPECT_EQ(played.wave, zave::sound::kQrsBeepWave);
    // No more than one sound per Beep.
    EXPECT_LE(player_->Count(), 3u);
}
