#pragma once
// The main window's user messages and the bar fields they set, named once for every sender
// (the study document, the views, the bars and worker threads) and for the main frame that
// handles them. A message carries numbers only: never a pointer.
//
// Senders on a worker thread use SendUserMessage and wait until the main thread has handled the
// message; PostUserMessage returns at once.

#include "zave/wintypes.h"

namespace zave::frame {

// User messages to the main window.
constexpr UINT WM_SET_BAR_FIELD = 0x501;    // wParam a BarField, lParam its value
constexpr UINT WM_AUTOSAVE_STATE = 0x502;   // wParam on/off, lParam stored time in ms
constexpr UINT WM_SET_POSITION = 0x503;     // lParam position in frames
constexpr UINT WM_RECORDING_SIZE = 0x504;   // lParam frames in the recording store
constexpr UINT WM_CHANNEL_BUTTONS = 0x505;  // wParam kLeadChanged after a lead change, else 0
constexpr UINT WM_REVIEW_POSITION = 0x506;  // lParam review position
constexpr UINT WM_STORED_TIME = 0x509;      // lParam stored time in ms
constexpr UINT WM_NEW_TAG = 0x50A;          // wParam position
constexpr UINT WM_REMEMBER_ZONE = 0x50C;    // wParam store-zone index
constexpr UINT WM_SET_ZONE = 0x50D;         // wParam start, lParam end
// The rest of the range belongs to other windows: 0x500 recolours a view's selected item
// (CMervaneView), 0x508 hands the sweep view a block (CScanView), 0x50B tells a grid's parent of
// a changed cell (CGridCtrl).

// wParam of WM_CHANNEL_BUTTONS when a channel got a new lead.
constexpr WPARAM kLeadChanged = 32829;

// The bar fields WM_SET_BAR_FIELD sets, with what lParam holds. A field that one control of a
// bar shows is that control's id.
enum BarField : WPARAM {
    kPlotHeartRateField = 237,   // heart rate in beats/min, plotted with the mean ST value
    kPlotBeatField = 280,        // frame of the last R wave less 400, for the plot's beat
    kProtocolComboField = 1003,  // index of the lead protocol now monitored
    kSpeedField = 1004,          // speed in mm/s in the low word, 100 x the gain in the high word
    kTimeField = 1005,           // review position in ms, on the control panel
    kPanelListField = 1041,      // the lead protocols changed: the panel's lists are filled again
    kRrIntervalField = 1046,     // averaged R-R interval in ms (no control shows it)
    kTriggerNoticeField = 1224,  // distance in ms to the previous trigger, far enough to tell
    kTriggerCaptureField = 1225, // a trigger fired: the review goes to the acquisition time
    kStageWarningField = 1226,   // 30 seconds before a stage ends
    kBeatAnimationField = 1247,  // a beat: the rate bar's heart beats once
    kRateAlarmField = 1248,      // the rate alarm's blink: 1 on, 0 off
    kStageEndField = 1252,       // the stage's time is up
    kRatePercentField = 1340,    // percent of the age-predicted maximal rate; kNoRatePercent: no number
    kReviewTimeField = 1600,     // review position in ms, on the trends bar
    kRateField = 2001,           // averaged R-R interval in ms, shown as a heart rate; 0: no number
    // The filters: the field carries the id of the filter's command and the filter's value.
    kLineFilterField = 32884,
    kMuscleFilterField = 32885,
    kBaselineFilter005Field = 32888,
    kBaselineFilter015Field = 32889,
    kBaselineFilter030Field = 32890,
};

// The rate-percent field's value while the rate shows no number.
constexpr LPARAM kNoRatePercent = -1;

}  // namespace zave::frame
