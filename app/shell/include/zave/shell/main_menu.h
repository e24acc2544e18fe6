#pragma once
// The main window's menu as data: every top-level menu with its items and submenus by command
// id, and the rules of the menus the frame fills as they open (paper speeds, line widths, lead
// lists, filters). Texts come from the language library's menu 128; popups are named by key.

#include "zave/wintypes.h"

#include <functional>
#include <string>
#include <vector>

namespace zave::shell {

struct MenuEntry {
    UINT id = 0;                  // command of an item; 0 for a separator or a popup
    const char* popup = nullptr;  // the popup's key in the library ("popup_file"); null for items
    const char* fallback = "";    // a popup's title when the library has none
    std::vector<MenuEntry> items;

    bool IsSeparator() const { return id == 0 && !popup; }
    bool IsPopup() const { return popup != nullptr; }
};

// The top-level menus, left to right.
const std::vector<MenuEntry>& MainMenuLayout();

// Every command id the layout names, in menu order (submenus included).
std::vector<UINT> MainMenuCommands();

// An item of a menu filled as it opens.
struct FilledItem {
    UINT id;
    std::string text;
    bool checked;
};

// The first items of the menus the frame fills or ticks when they open.
constexpr UINT kPaperSpeedMenuFirst = 32773;
constexpr UINT kLineWidthMenuFirst = 32868;
constexpr UINT kBaselineMenuFirst = 32888;
constexpr UINT kFiltersMenuFirst = 32884;
constexpr UINT kActiveLeadListMenuFirst = 42781;
constexpr UINT kReviewLeadListMenuFirst = 33946;

// "%d mm/s" for 10, 25, 50 and 100 mm/s (32773 to 32776); the one equal to `speed` ticked.
std::vector<FilledItem> PaperSpeedItems(int speed);

struct LineWidthEntry {
    std::string name;
    int width;
};
// One item per entry from 32868 on; the one whose width equals `width` ticked.
std::vector<FilledItem> LineWidthItems(const std::vector<LineWidthEntry>& table, int width);

// The lead lists as the control panel's combo names them: an item per name with the id
// `first` + the document's index of that name. Monitoring (42781): the combo's selection is
// ticked, item 0 when there is none. Review (33946): the item whose id is `first` + the
// review index is ticked when that index is one of the item positions.
std::vector<FilledItem> ActiveLeadListItems(const std::vector<std::string>& names,
                                            const std::function<int(const std::string&)>& indexOf, int selection);
std::vector<FilledItem> ReviewLeadListItems(const std::vector<std::string>& names,
                                            const std::function<int(const std::string&)>& indexOf, int reviewIndex);

}  // namespace zave::shell
