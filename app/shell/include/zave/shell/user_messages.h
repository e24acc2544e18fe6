#pragma once
// The main frame's own messages. Views, bars, the document and worker threads send them to the
// main window with SendUserMessage, so a sender on a worker thread waits until the main thread
// has handled the message.

#include "wintypes.h"

namespace zave::shell {

constexpr UINT WM_SET_BAR_FIELD = 0x501;     // wParam control code, lParam value
constexpr UINT WM_AUTOSAVE_STATE = 0x502;    // wParam on/off, lParam stored time in ms
constexpr UINT WM_SET_POSITION = 0x503;      // lParam position in frames
constexpr UINT WM_RECORDING_SIZE = 0x504;    // lParam frames in the recording store
constexpr UINT WM_CHANNEL_BUTTONS = 0x505;   // wParam 32829 after a lead change, else 0
constexpr UINT WM_REVIEW_POSITION = 0x506;   // lParam review position
constexpr UINT WM_STORED_TIME = 0x509;       // lParam stored time in ms
constexpr UINT WM_NEW_TAG = 0x50A;           // wParam position
constexpr UINT WM_REMEMBER_ZONE = 0x50C;     // wParam store-zone index
constexpr UINT WM_SET_ZONE = 0x50D;          // wParam start, lParam end

// wParam of WM_CHANNEL_BUTTONS when a channel got a new lead.
constexpr WPARAM kLeadChanged = 32829;

}  // namespace zave::shell
