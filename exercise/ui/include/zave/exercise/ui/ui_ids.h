#pragma once
// Template, control and string ids of the exercise test's dialogs. A control's id is its
// objectName, so callers and tests find it by number.

#include "zave/wintypes.h"

namespace zave::exercise::ui {

// Templates.
inline constexpr UINT IDD_ERGO_PROTOCOLS = 171;     // protocol editor
inline constexpr UINT IDD_SELECT_PROTOCOL = 220;    // protocol choice at Start Test
inline constexpr UINT IDD_BLOOD_PRESSURE = 221;     // one reading
inline constexpr UINT IDD_ERGO_NAME = 238;          // name, description and type of a protocol
inline constexpr UINT IDD_NEXT_STAGE = 246;         // "Go to next stage?"
inline constexpr UINT IDD_STAGE_END_NOTICE = 270;   // the 30-second notice
inline constexpr UINT IDD_BASAL_PRESSURE = 346;     // basal pressures in three positions
inline constexpr UINT IDD_RAMP_EDITOR = 350;        // ramp tables

// Buttons every dialog has.
inline constexpr int IDC_OK = 1;
inline constexpr int IDC_CANCEL = 2;

// Protocol choice.
inline constexpr int IDC_PROTOCOL_NAMES = 1190;
inline constexpr int IDC_PERCENTAGES = 1211;

// Blood pressure.
inline constexpr int IDC_SYSTOLIC = 1251;
inline constexpr int IDC_DIASTOLIC = 1163;
inline constexpr int IDC_LYING_SYSTOLIC = 1607;
inline constexpr int IDC_LYING_DIASTOLIC = 1608;
inline constexpr int IDC_SEATED_SYSTOLIC = 1611;
inline constexpr int IDC_SEATED_DIASTOLIC = 1612;
inline constexpr int IDC_STANDING_SYSTOLIC = 1615;
inline constexpr int IDC_STANDING_DIASTOLIC = 1616;

// Protocol editor.
inline constexpr int IDC_PROTOCOL_LIST = 1052;
inline constexpr int IDC_STAGE_GRID = 1206;
inline constexpr int IDC_DESCRIPTION = 1207;
inline constexpr int IDC_TYPE_TEXT = 1203;
inline constexpr int IDC_DELETE_PROTOCOL = 1044;
inline constexpr int IDC_CREATE_PROTOCOL = 1010;
inline constexpr int IDC_SAVE_PROTOCOL = 1048;
inline constexpr int IDC_SAVE_AS_PROTOCOL = 1009;
inline constexpr int IDC_COMPUTE_OXYGEN = 1344;
inline constexpr int IDC_TREADMILL_RAMP = 1650;
inline constexpr int IDC_BICYCLE_RAMP = 1651;

// Name dialog.
inline constexpr int IDC_NAME_TYPE = 1208;
inline constexpr int IDC_NAME_NAME = 1045;
inline constexpr int IDC_NAME_DESCRIPTION = 1046;

// Ramp editor: value texts, their spin buttons, radio buttons, grid and buttons.
inline constexpr int IDC_RAMP_LENGTH = 360;
inline constexpr int IDC_RAMP_LENGTH_SPIN = 361;
inline constexpr int IDC_RAMP_INTERVAL = 362;
inline constexpr int IDC_RAMP_INTERVAL_SPIN = 363;
inline constexpr int IDC_RAMP_STEPS = 364;
inline constexpr int IDC_RAMP_STEPS_SPIN = 365;
inline constexpr int IDC_RAMP_MIN_AGE = 366;
inline constexpr int IDC_RAMP_MIN_AGE_SPIN = 367;
inline constexpr int IDC_RAMP_START_SPEED = 368;
inline constexpr int IDC_RAMP_START_SPEED_SPIN = 369;
inline constexpr int IDC_RAMP_START_GRADE = 370;
inline constexpr int IDC_RAMP_START_GRADE_SPIN = 371;
inline constexpr int IDC_RAMP_MAX_AGE = 372;
inline constexpr int IDC_RAMP_MAX_AGE_SPIN = 373;
inline constexpr int IDC_RAMP_END_SPEED = 374;
inline constexpr int IDC_RAMP_END_SPEED_SPIN = 375;
inline constexpr int IDC_RAMP_END_GRADE = 376;
inline constexpr int IDC_RAMP_END_GRADE_SPIN = 377;
inline constexpr int IDC_RAMP_SPEED_RATE = 378;
inline constexpr int IDC_RAMP_SPEED_RATE_SPIN = 379;
inline constexpr int IDC_RAMP_GRADE_RATE = 380;
inline constexpr int IDC_RAMP_GRADE_RATE_SPIN = 381;
inline constexpr int IDC_RAMP_REACHED_VO2 = 382;
inline constexpr int IDC_RAMP_REACHED_VO2_SPIN = 383;
inline constexpr int IDC_RAMP_PREDICTED_VO2 = 384;
inline constexpr int IDC_RAMP_STEP_DURATION = 385;
inline constexpr int IDC_RAMP_MEN = 390;
inline constexpr int IDC_RAMP_WOMEN = 391;
inline constexpr int IDC_RAMP_GRID = 392;
inline constexpr int IDC_RAMP_EQUATION_0 = 393;
inline constexpr int IDC_RAMP_EQUATION_1 = 394;
inline constexpr int IDC_RAMP_SAVE = 395;
inline constexpr int IDC_RAMP_RESTORE = 396;

// Strings.
inline constexpr UINT IDS_ENTER_BLOOD_PRESSURE = 2058;  // "[%s] Enter Blood Pressure"
inline constexpr UINT IDS_BASAL = 2093;                 // "Basal"
inline constexpr UINT IDS_TEST_COMPLETED = 2094;        // "Test completed"
inline constexpr UINT IDS_PROTOCOL_TYPE = 2097;         // "Type: %s"
inline constexpr UINT IDS_LAST_PROTOCOL = 2098;         // "The last protocol can't be deleted."
inline constexpr UINT IDS_DELETE_PROTOCOL = 2099;       // "Are you sure you want\nto delete this Protocol?"
inline constexpr UINT IDS_NO_DATA = 2106;               // "- No data -"
inline constexpr UINT IDS_SAVE_PROTOCOL_CHANGES = 2111; // "The protocol \"%s\" was changed. ..."
inline constexpr UINT IDS_RAMP_HEADINGS = 474;          // 474 to 480, the ramp grid's headings
inline constexpr UINT IDS_PARSE_INT = 61712;            // "Please enter an integer."

}  // namespace zave::exercise::ui
