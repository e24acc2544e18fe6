/*
 * Turns keypad keystrokes on the review pane into actions. Arrow keys act at once. Pressing C,
 * then 1 or 0, then a keypad digit selects a channel button from 1 to 16. m_State counts how far
 * the C sequence has got, and m_Index holds the channel number built so far; -1 means none.
 */
#include "zave/shell/key_sequence.h"

#include "zave/shell/resource_ids.h"

namespace zave::shell {

namespace {

// The digit of a keypad key, or -1.
int PadDigit(unsigned code)
{
    switch (code) {
    case keys::kPad0: return 0;
    case keys::kPad1: return 1;
    case keys::kPad2: return 2;
    case keys::kPad3: return 3;
    case keys::kPad4: return 4;
    case keys::kPad5: return 5;
    case keys::kPad6: return 6;
    case keys::kPad7: return 7;
    case keys::kPad8: return 8;
    case keys::kPad9: return 9;
    default: return -1;
    }
}

// The command of channel button `index` (1 = channel A).
UINT ChannelCommand(int index) { return ids::ID_CHANNEL_FIRST - 1 + UINT(index); }

}  // namespace

KeyOutcome ChannelKeySequence::OnKeyDown(unsigned code, bool autoRepeat, bool ctrl, bool scanning)
{
    // The repeat flag is folded into the code, so a held key is told apart from a fresh press of
    // the same key.
    if (autoRepeat)
        code |= keys::kRepeatFlag;
    KeyOutcome outcome;

    if (m_State == 0) {
        switch (code) {
        case keys::kUp: return {KeyAction::GainUp, 0, true};
        case keys::kDown: return {KeyAction::GainDown, 0, true};
        case keys::kRight:
            return {scanning ? KeyAction::SpeedUp : ctrl ? KeyAction::NextEvent : KeyAction::NextMark, 0, true};
        case keys::kLeft:
            return {scanning ? KeyAction::SpeedDown : ctrl ? KeyAction::PreviousEvent : KeyAction::PreviousMark, 0,
                    true};
        default: break;
        }
        // Any key other than C in the idle state drops a half-built index.
        if (code == keys::kC)
            m_State = 1;
        else
            m_Index = -1;
        // Space adds a mark only while scanning. In all other idle cases the default outcome is
        // returned.
        if (code == keys::kSpace && scanning)
            outcome.action = KeyAction::AddMark;
        return outcome;
    }

    if (m_State == 1) {
        // The first digit sets the tens. Keypad 1 gives 10 and keypad 0 gives 0. Any other key
        // abandons the sequence, and that key is not treated as a fresh press.
        if (code == keys::kPad1) {
            m_Index = 10;
            m_State = 2;
        } else if (code == keys::kPad0) {
            m_Index = 0;
            m_State = 2;
        } else {
            m_State = 0;
            m_Index = -1;
        }
        return outcome;
    }

    return OnSecondDigit(code);
}

KeyOutcome ChannelKeySequence::OnSecondDigit(unsigned code)
{
    KeyOutcome outcome;
    const int digit = PadDigit(code);
    m_State = 0;
    if (digit < 0) {
        m_Index = -1;
        return outcome;
    }
    m_Index += digit;
    // Digits 1 to 6 always give a valid channel: 1 to 6 after C 0, or 11 to 16 after C 1. For
    // example, C 1 3 gives index 13 and command ID_CHANNEL_FIRST + 12.
    if (digit >= 1 && digit <= 6) {
        return {KeyAction::ChannelCommand, ChannelCommand(m_Index), true};
    }
    // Digits 7 to 9 are accepted after C 0 (channels 7 to 9). After C 1 they would give 17 to 19,
    // which pass the 16 limit and are dropped.
    if (digit >= 7) {
        if (m_Index <= 16)
            return {KeyAction::ChannelCommand, ChannelCommand(m_Index), true};
        m_Index = -1;
        return outcome;
    }
    // Keypad 0: channel 10 from "C 1 0"; "C 0 0" names no channel but is still eaten.
    if (m_Index > 0)
        return {KeyAction::ChannelCommand, ChannelCommand(m_Index), true};
    m_Index = -1;
    outcome.consumed = true;
    return outcome;
}

}  // namespace zave::shell
