#pragma once
// Ids of the shell's templates, bars, controls and commands. Controls carry their id as their
// object name, so code and tests find them by id.

#include "zave/wintypes.h"

namespace zave::shell::ids {

// Templates and resources.
constexpr UINT IDR_MAINFRAME = 128;       // document template, menu, Standard toolbar
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_TOOLBARS = 105;
constexpr UINT IDD_PROGRESS = 111;
constexpr UINT IDS_SAVING_DATA = 112;
constexpr UINT IDD_POSITION = 132;
constexpr UINT IDD_RATE_BAR = 174;
constexpr UINT IDD_PRINT_SETUP_BAR = 185;
constexpr UINT IDD_CONTROL_PANEL = 190;
constexpr UINT IDD_MSG = 191;
constexpr UINT IDR_TOOLS = 192;
constexpr UINT IDR_SCAN = 193;
constexpr UINT IDD_FILTER_BAR = 195;
constexpr UINT IDR_POSITION = 196;
constexpr UINT IDD_SIGNALS_DATA = 218;
constexpr UINT IDD_STRESS_TEST_BAR = 219;
constexpr UINT IDR_GAIN = 229;
constexpr UINT IDD_PLOT_BAR = 237;
constexpr UINT IDD_TRENDS_BAR = 282;
constexpr UINT IDD_OPERATIVE_SYSTEM = 342;
constexpr UINT IDD_SAVE_PREFERENCE = 400;
constexpr UINT IDD_PRESSURE_BAR = 1545;
constexpr UINT IDD_STORE_BAR = 1547;

// Bar ids.
constexpr UINT ID_CONTROL_PANEL_BAR = 104;
constexpr UINT ID_RATE_BAR = 2002;
constexpr UINT ID_PRINT_SETUP_BAR = 2004;
constexpr UINT ID_STRESS_TEST_BAR = 2009;
constexpr UINT ID_FILTER_BAR = 2010;
constexpr UINT ID_PLOT_BAR = 2012;
constexpr UINT ID_PRESSURE_BAR = 2555;
constexpr UINT ID_STORE_BAR = 2556;

// Status-bar panes.
constexpr UINT ID_INDICATOR_PATIENT = 32794;
constexpr UINT ID_INDICATOR_ATTENDANT = 32795;
constexpr UINT ID_INDICATOR_TIME = 32797;
constexpr UINT ID_INDICATOR_STORED = 32875;

// Controls.
constexpr int IDC_VERSION = 1409;
constexpr int IDC_POSITION_SLIDER = 107;
constexpr int IDC_POSITION_EDIT = 1015;
constexpr int IDC_POSITION_SPIN = 1016;
constexpr int IDC_PROGRESS_TEXT = 1050;
constexpr int IDC_PROGRESS = 1051;
constexpr int IDC_MSG_TEXT = 1063;
constexpr int IDC_BAR_LIST = 1005;
// The fields the frame's user messages set carry their BarField as id (zave/core/frame_messages.h).
constexpr int IDC_TRIGGER_FIELD = 1020;
constexpr int IDC_PANEL_COMBO = 1021;
constexpr int IDC_PROTOCOL_COMBO = 1209;
constexpr int IDC_RATE_LEAD = 2000;
constexpr int IDC_XP = 1583;
constexpr int IDC_VISTA = 1584;

// Commands of the application and the preview bar.
constexpr UINT ID_FORMAT_OPTIONS = 1161;  // the print preview's Setup and the Print Setup bar
constexpr UINT ID_INTERPRETATION = 1510;
constexpr UINT ID_PATIENT_INFO = 1511;
constexpr UINT ID_ERGO_RESULTS = 1512;
constexpr UINT ID_REPORT_GENERATOR = 1513;
constexpr UINT ID_ADJUST_MEASUREMENTS = 1514;
constexpr UINT ID_MEDICATION = 1548;
constexpr UINT ID_OBSERVATIONS = 1549;

// Commands of the frame's toolbars and keys.
constexpr UINT ID_CHANNEL_FIRST = 32808;  // channel buttons A to P: 32808 to 32823
constexpr UINT ID_REVIEW_CHANNEL_FIRST = 32843;
constexpr UINT ID_VIEW_TOOLBARS = 32780;

}  // namespace zave::shell::ids
