/*
 * These tests check a key-state machine in which C followed by two keypad digits names a channel
 * and runs its command, while the arrows and space map to gain, speed, mark and event actions that
 * depend on scanning and Ctrl. Auto-repeated keys do nothing. The Feed helper drives OnKeyDown
 * with the same flags for every press and keeps only the last outcome, and State and Index expose
 * whether a sequence is still open.
 */
#include "zave/shell/key_sequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zave::shell;
namespace k = zave::shell::keys;

// A press is a key code plus its auto-repeat flag, which defaults to a fresh press.
struct Press {
    unsigned code;
    bool repeat = false;
};

// Feeds the keys and returns the outcome of the last.
KeyOutcome Feed(ChannelKeySequence& keys, std::initializer_list<Press> presses, bool scanning = false, bool ctrl = false)
{
    // The outcomes of earlier presses are dropped; only the final key's outcome is checked.
    KeyOutcome last;
    for (const Press& press : presses)
        last = keys.OnKeyDown(press.code, press.repeat, ctrl, scanning);
    return last;
}

TEST(ChannelKeys, CThenTwoPadDigitsOpenThatChannel)
{
    struct Case {
        unsigned first, second;
        UINT command;
    };
    // The command is 32807 plus the channel number: channel 16 gives 32823, 01 gives 32808, 10
    // gives 32817, 09 gives 32816 and 07 gives 32814.
    for (const Case& c : {Case{k::kPad1, k::kPad6, 32823}, Case{k::kPad0, k::kPad1, 32808}, Case{k::kPad1, k::kPad0, 32817},
                          Case{k::kPad0, k::kPad9, 32816}, Case{k::kPad0, k::kPad7, 32814}}) {
        ChannelKeySequence keys;
        const KeyOutcome outcome = Feed(keys, {{k::kC}, {c.first}, {c.second}});
        EXPECT_EQ(outcome.action, KeyAction::ChannelCommand);
        EXPECT_EQ(outcome.command, c.command);
        EXPECT_TRUE(outcome.consumed);
        // A State of 0 means the sequence is closed again after it runs.
        EXPECT_EQ(keys.State(), 0);
    }
}

TEST(ChannelKeys, NumbersThatNameNoChannelAreRefused)
{
    {
        ChannelKeySequence keys;  // 17: runs nothing, resets, passes on
        const KeyOutcome outcome = Feed(keys, {{k::kC}, {k::kPad1}, {k::kPad7}});
        EXPECT_EQ(outcome.action, KeyAction::None);
        EXPECT_FALSE(outcome.consumed);
        EXPECT_EQ(keys.Index(), -1);
    }
    {
        ChannelKeySequence keys;  // 00: runs nothing, but the key is eaten
        const KeyOutcome outcome = Feed(keys, {{k::kC}, {k::kPad0}, {k::kPad0}});
        EXPECT_EQ(outcome.action, KeyAction::None);
        EXPECT_TRUE(outcome.consumed);
        EXPECT_EQ(keys.Index(), -1);
    }
    // A second key that is not a digit closes the sequence, and that key is passed on unconsumed.
    for (unsigned second : {k::kPadMinus, k::kPadPlus, 0x1Eu}) {
        ChannelKeySequence keys;
        const KeyOutcome outcome = Feed(keys, {{k::kC}, {k::kPad1}, {second}});
        EXPECT_FALSE(outcome.consumed);
        EXPECT_EQ(keys.State(), 0);
        EXPECT_EQ(keys.Index(), -1);
    }
}

TEST(ChannelKeys, CFollowedByAnotherKeyCancelsAndPassesItOn)
{
    ChannelKeySequence keys;
    const KeyOutcome outcome = Feed(keys, {{k::kC}, {k::kPad5}});
    EXPECT_FALSE(outcome.consumed);
    EXPECT_EQ(keys.State(), 0);
    EXPECT_EQ(keys.Index(), -1);
    // The arrows pass through untouched while a sequence is open.
    ChannelKeySequence open;
    // The arrow is not consumed here, so it reaches other handlers while a sequence is open.
    const KeyOutcome arrow = Feed(open, {{k::kC}, {k::kUp}});
    EXPECT_EQ(arrow.action, KeyAction::None);
    EXPECT_FALSE(arrow.consumed);
}

TEST(ChannelKeys, ArrowsStepGainSpeedMarksAndEvents)
{
    struct Case {
        unsigned code;
        bool scanning, ctrl;
        KeyAction action;
    };
    // Up and down step the gain whether or not scanning. Left and right change the speed while
    // scanning and ignore Ctrl; otherwise they step through marks, or through events with Ctrl.
    for (const Case& c : {Case{k::kUp, false, false, KeyAction::GainUp}, Case{k::kDown, true, false, KeyAction::GainDown},
                          Case{k::kRight, true, false, KeyAction::SpeedUp}, Case{k::kLeft, true, true, KeyAction::SpeedDown},
                          Case{k::kRight, false, false, KeyAction::NextMark}, Case{k::kRight, false, true, KeyAction::NextEvent},
                          Case{k::kLeft, false, false, KeyAction::PreviousMark},
                          Case{k::kLeft, false, true, KeyAction::PreviousEvent}}) {
        ChannelKeySequence keys;
        const KeyOutcome outcome = keys.OnKeyDown(c.code, false, c.ctrl, c.scanning);
        EXPECT_EQ(outcome.action, c.action) << c.code;
        EXPECT_TRUE(outcome.consumed);
    }
}

TEST(ChannelKeys, HeldKeysActOnce)
{
    ChannelKeySequence keys;
    EXPECT_EQ(Feed(keys, {{k::kUp}}).action, KeyAction::GainUp);
    // A repeated press gives no action and is not consumed, so the key passes on.
    const KeyOutcome repeated = Feed(keys, {{k::kUp, true}});
    EXPECT_EQ(repeated.action, KeyAction::None);
    EXPECT_FALSE(repeated.consumed);
    // A repeated C does not open a sequence either.
    Feed(keys, {{k::kC, true}});
    EXPECT_EQ(keys.State(), 0);
}

TEST(ChannelKeys, SpaceMarksOnlyWhileScanning)
{
    ChannelKeySequence keys;
    EXPECT_EQ(keys.OnKeyDown(k::kSpace, false, false, true).action, KeyAction::AddMark);
    // Space while scanning gives AddMark, but its outcome is not marked consumed, so the key still
    // reaches other handlers.
    EXPECT_FALSE(keys.OnKeyDown(k::kSpace, false, false, true).consumed);
    EXPECT_EQ(keys.OnKeyDown(k::kSpace, false, false, false).action, KeyAction::None);
}

}  // namespace
