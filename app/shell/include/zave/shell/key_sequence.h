#pragma once
// The main frame's keys. A key is known by its keyboard scan code (0x100 added for the
// extended keys), as the frame's key handling has always identified keys; the window layer
// maps its own key codes to these. The arrow keys step gain, speed, marks and events; the
// C key followed by two keypad digits 01 to 16 opens the properties of that channel.

#include "zave/wintypes.h"

namespace zave::shell {

namespace keys {
constexpr unsigned kUp = 0x148;
constexpr unsigned kDown = 0x150;
constexpr unsigned kRight = 0x14D;
constexpr unsigned kLeft = 0x14B;
constexpr unsigned kC = 0x2E;
constexpr unsigned kSpace = 0x39;
constexpr unsigned kPad7 = 0x47;
constexpr unsigned kPad8 = 0x48;
constexpr unsigned kPad9 = 0x49;
constexpr unsigned kPadMinus = 0x4A;
constexpr unsigned kPad4 = 0x4B;
constexpr unsigned kPad5 = 0x4C;
constexpr unsigned kPad6 = 0x4D;
constexpr unsigned kPadPlus = 0x4E;
constexpr unsigned kPad1 = 0x4F;
constexpr unsigned kPad2 = 0x50;
constexpr unsigned kPad3 = 0x51;
constexpr unsigned kPad0 = 0x52;
// An auto-repeated key-down carries this flag, so it matches none of the codes above.
constexpr unsigned kRepeatFlag = 0x4000;
}  // namespace keys

enum class KeyAction {
    None,
    GainUp,
    GainDown,
    SpeedUp,
    SpeedDown,
    NextEvent,
    PreviousEvent,
    NextMark,
    PreviousMark,
    ChannelCommand,  // run `command`: the properties of a monitoring channel
    AddMark,         // start the mark thread
};

struct KeyOutcome {
    KeyAction action = KeyAction::None;
    UINT command = 0;
    bool consumed = false;
};

class ChannelKeySequence {
public:
    // One key-down. `scanning`: the document acquires; `ctrl`: Ctrl is held.
    KeyOutcome OnKeyDown(unsigned code, bool autoRepeat, bool ctrl, bool scanning);

    int State() const { return m_State; }
    int Index() const { return m_Index; }

private:
    KeyOutcome OnSecondDigit(unsigned code);

    int m_State = 0;   // 0 idle, 1 after the C key, 2 after the C key and the first digit
    int m_Index = -1;
};

}  // namespace zave::shell
