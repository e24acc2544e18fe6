/*
 * Builds the main menu's fixed layout once as a tree of entries: command items by id, separators,
 * and popups with a key, a fallback title and children. It flattens that tree into its list of
 * command ids and makes the items of the menus whose entries change: paper speed, line width and
 * the two lead lists. Each of those items carries an id, its text and a check flag, and the ids
 * count up from each menu's first id.
 */
#include "zave/shell/main_menu.h"

#include "zave/core/helpers.h"
#include "zave/docview/command.h"

namespace zave::shell {

namespace {

// An item has only an id; a separator is an all-default entry with id 0; a popup has id 0 with its
// key, fallback title and children.
MenuEntry Item(UINT id) { return MenuEntry{id, nullptr, "", {}}; }
MenuEntry Separator() { return MenuEntry{}; }
MenuEntry Popup(const char* key, const char* fallback, std::vector<MenuEntry> items)
{
    return MenuEntry{0, key, fallback, std::move(items)};
}

std::vector<MenuEntry> BuildLayout()
{
    std::vector<MenuEntry> fullDisclosure;
    // The Full Disclosure popup holds the fifteen consecutive ids from 33997 to 34011.
    for (UINT id = 33997; id <= 34011; ++id)
        fullDisclosure.push_back(Item(id));
    return {
        Popup("popup_file", "&File",
              {Item(ID_FILE_NEW), Item(ID_FILE_OPEN), Item(33908), Item(ID_FILE_SAVE), Item(ID_FILE_SAVE_AS),
               Separator(), Item(ID_FILE_PRINT), Item(ID_FILE_PRINT_SETUP), Separator(), Item(ID_APP_EXIT)}),
        Popup("popup_edit", "&Edit", {Item(ID_EDIT_CUT), Item(ID_EDIT_COPY), Item(ID_EDIT_PASTE)}),
        Popup("popup_view", "&View",
              {Item(32780), Item(104), Separator(), Item(32859), Item(32860), Item(32862), Item(32863), Item(32876),
               Popup("popup_line_width", "Line &Width", {Item(32868), Item(32869)}), Separator(), Item(30008),
               Item(32824), Item(32828), Separator(), Item(29999), Item(30000), Item(30001), Item(30006)}),
        Popup("popup_scan", "&Scan",
              {Item(32771), Item(32772), Item(32830), Separator(), Item(32840), Item(32841), Item(33941),
               Item(33932), Separator(), Item(32838), Item(32799), Item(1038), Separator(),
               Popup("popup_speed", "Paper &Speed", {Item(32773), Item(32777), Item(32778), Item(32779)}),
               Popup("popup_gain", "&Gain",
                     {Item(32832), Item(32833), Item(32834), Item(32835), Item(32836), Item(32837)}),
               Popup("popup_filters", "&Filters",
                     {Item(32884), Item(32885),
                      Popup("popup_baseline", "&Baseline Filter", {Item(32888), Item(32889), Item(32890)})})}),
        Popup("popup_review", "&Review",
              {Item(32789), Item(32790), Item(32791), Item(32792), Separator(), Item(32793), Separator(),
               Popup("popup_review_gain", "Review &Gain",
                     {Item(33912), Item(33913), Item(33922), Item(33914), Item(33915), Item(33916), Item(33917)}),
               Popup("popup_full_disclosure", "F&ull Disclosure", std::move(fullDisclosure))}),
        Popup("popup_leads", "&Leads",
              {Popup("popup_active_leads", "Set &Active Lead List", {Item(kActiveLeadListMenuFirst)}),
               Popup("popup_review_leads", "Review Screen Lead List", {Item(kReviewLeadListMenuFirst)}),
               Separator(), Item(32842), Item(32865), Separator(), Item(32864), Item(32861)}),
        Popup("popup_study", "S&tudy",
              {Item(33928), Item(33929), Item(33930), Separator(), Item(33927), Item(33940), Item(33943),
               Item(33944), Item(33945), Separator(), Item(33924)}),
        Popup("popup_test", "&Ergo", {Item(33921), Item(33935), Separator(), Item(32877)}),
        Popup("popup_print", "&Print",
              {Item(33977), Separator(), Item(33942), Item(1062), Separator(), Item(30009), Item(ID_FILE_PRINT_PREVIEW),
               Separator(), Item(33939), Item(30050)}),
        Popup("popup_setup", "&Options", {Item(33909), Item(33995)}),
        Popup("popup_help", "&Help", {Item(ID_APP_ABOUT)}),
    };
}

// The walk is depth first, in menu order. A popup adds only its children's ids, and separators,
// having id 0, add nothing.
void Collect(const std::vector<MenuEntry>& entries, std::vector<UINT>& ids)
{
    for (const MenuEntry& entry : entries) {
        if (entry.IsPopup())
            Collect(entry.items, ids);
        else if (entry.id != 0)
            ids.push_back(entry.id);
    }
}

std::vector<FilledItem> LeadListItems(UINT first, const std::vector<std::string>& names,
                                      const std::function<int(const std::string&)>& indexOf)
{
    std::vector<FilledItem> items;
    // An item's id is first plus the index that indexOf gives for its name, not its place in
    // names. A negative index gives an id below first.
    for (const std::string& name : names)
        items.push_back({UINT(int(first) + indexOf(name)), name, false});
    return items;
}

}  // namespace

const std::vector<MenuEntry>& MainMenuLayout()
{
    // The layout is built on the first call and shared by every later one.
    static const std::vector<MenuEntry> layout = BuildLayout();
    return layout;
}

std::vector<UINT> MainMenuCommands()
{
    std::vector<UINT> ids;
    Collect(MainMenuLayout(), ids);
    return ids;
}

std::vector<FilledItem> PaperSpeedItems(int speed)
{
    std::vector<FilledItem> items;
    UINT id = kPaperSpeedMenuFirst;
    // Four speeds take consecutive ids, and only the speed equal to speed is ticked. For example,
    // 25 ticks kPaperSpeedMenuFirst + 1; a speed not in the list ticks none.
    for (int mmPerSecond : {10, 25, 50, 100})
        items.push_back({id++, FormatCLocale("%d mm/s", mmPerSecond), mmPerSecond == speed});
    return items;
}

std::vector<FilledItem> LineWidthItems(const std::vector<LineWidthEntry>& table, int width)
{
    std::vector<FilledItem> items;
    UINT id = kLineWidthMenuFirst;
    // One item per table row in table order; each row whose width equals width is ticked.
    for (const LineWidthEntry& entry : table)
        items.push_back({id++, entry.name, entry.width == width});
    return items;
}

std::vector<FilledItem> ActiveLeadListItems(const std::vector<std::string>& names,
                                            const std::function<int(const std::string&)>& indexOf, int selection)
{
    std::vector<FilledItem> items = LeadListItems(kActiveLeadListMenuFirst, names, indexOf);
    // A negative selection counts as 0 and ticks the first item. The tick goes by place in names,
    // and a selection past the end ticks none.
    const std::size_t ticked = selection < 0 ? 0 : std::size_t(selection);
    if (ticked < items.size())
        items[ticked].checked = true;
    return items;
}

std::vector<FilledItem> ReviewLeadListItems(const std::vector<std::string>& names,
                                            const std::function<int(const std::string&)>& indexOf, int reviewIndex)
{
    std::vector<FilledItem> items = LeadListItems(kReviewLeadListMenuFirst, names, indexOf);
    // Only a reviewIndex within the item count changes anything. Then the single item whose id is
    // kReviewLeadListMenuFirst + reviewIndex is ticked, which goes by indexOf's result rather than
    // by place in names.
    if (reviewIndex >= 0 && std::size_t(reviewIndex) < items.size()) {
        for (FilledItem& item : items)
            item.checked = item.id == kReviewLeadListMenuFirst + UINT(reviewIndex);
    }
    return items;
}

}  // namespace zave::shell
