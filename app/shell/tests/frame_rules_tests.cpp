// The main menu's structure and texts, the menus filled as they open, closing and the
// protocols the frame keeps.

#include "zave/core/helpers.h"
#include "zave/docview/command.h"
#include "zave/exercise/ergo_protocol_stage.h"
#include "zave/resources.h"
#include "zave/shell/frame_rules.h"
#include "zave/shell/main_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

using namespace zave::shell;

// Each top-level entry gives its popup key and a space, or "?" when it is not a popup, so a stray
// command at top level shows up in the string.
std::string Titles(const std::vector<MenuEntry>& entries)
{
    std::string titles;
    for (const MenuEntry& entry : entries)
        titles += std::string(entry.IsPopup() ? entry.popup : "?") + " ";
    return titles;
}

TEST(MainMenu, EveryMenuHoldsItsCommandsWithTheirEnglishTexts)
{
    // A failed load prints the library's error message.
    const auto english = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
    ASSERT_NE(english.library, nullptr) << english.error;
    const auto& layout = MainMenuLayout();
    EXPECT_EQ(Titles(layout), "popup_file popup_edit popup_view popup_scan popup_review popup_leads popup_study "
                              "popup_test popup_print popup_setup popup_help ");

    // The items of each top-level menu, submenus flattened, in order.
    const std::map<std::string, std::vector<UINT>> expected = {
        {"popup_file", {57600, 57601, 33908, 57603, 57604, 57607, 57606, 57665}},
        {"popup_edit", {57635, 57634, 57637}},
        {"popup_view",
         {32780, 104, 32859, 32860, 32862, 32863, 32876, 32868, 32869, 30008, 32824, 32828, 29999, 30000, 30001, 30006}},
        {"popup_scan", {32771, 32772, 32830, 32840, 32841, 33941, 33932, 32838, 32799, 1038, 32773, 32777, 32778, 32779,
                        32832, 32833, 32834, 32835, 32836, 32837, 32884, 32885, 32888, 32889, 32890}},
        {"popup_review", {32789, 32790, 32791, 32792, 32793, 33912, 33913, 33922, 33914, 33915, 33916, 33917, 33997, 33998, 33999, 34000, 34001, 34002, 34003, 34004,
                          34005, 34006, 34007, 34008, 34009, 34010, 34011}},
        {"popup_leads", {42781, 33946, 32842, 32865, 32864, 32861}},
        {"popup_study", {33928, 33929, 33930, 33927, 33940, 33943, 33944, 33945, 33924}},
        {"popup_test", {33921, 33935, 32877}},
        {"popup_print", {33977, 33942, 1062, 30009, 57609, 33939, 30050}},
        {"popup_setup", {33909, 33995}},
        {"popup_help", {57664}},
    };
    // Every command id in every menu is gathered here; when insert returns false, the same id has
    // been listed twice.
    std::set<UINT> seen;
    for (const MenuEntry& top : layout) {
        SCOPED_TRACE(top.popup);
        std::vector<UINT> ids;
        // The lambda is held in a std::function so that it can call itself for nested submenus; a
        // submenu's items are flattened in order into ids.
        std::function<void(const MenuEntry&)> walk = [&](const MenuEntry& entry) {
            if (entry.IsPopup()) {
                // Popup keys are looked up as dialog texts of resource 128, and command items as
                // menu texts of the same resource.
                EXPECT_TRUE(english.library->DialogText(128, std::string_view(entry.popup)).has_value()) << entry.popup;
                for (const MenuEntry& item : entry.items)
                    walk(item);
            } else if (entry.id != 0) {
                ids.push_back(entry.id);
                EXPECT_TRUE(english.library->MenuText(128, entry.id).has_value()) << entry.id;
                EXPECT_TRUE(seen.insert(entry.id).second) << entry.id << " twice";
            }
        };
        walk(top);
        // expected.at throws for a top-level popup that is missing from the map, so an unknown
        // menu fails the test.
        EXPECT_EQ(ids, expected.at(top.popup));
    }
    EXPECT_EQ(english.library->DialogText(128, std::string_view("popup_scan")), "&Scan");
    EXPECT_EQ(english.library->MenuText(128, 32840), "&Trigger Mode\tCtrl+T");
    EXPECT_EQ(english.library->MenuText(128, 33921), "&Ergo Protocol Setup");
    // The late-potential buttons have texts but no menu entry.
    EXPECT_EQ(seen.count(33991), 0u);
    // The command list must have as many entries as the distinct ids found in the menus.
    EXPECT_EQ(MainMenuCommands().size(), seen.size());
}

TEST(MenusFilledOnOpening, ShowTheirChoicesAndTickTheCurrentOne)
{
    // The items are ids 32773 to 32776 for 10, 25, 50 and 100 mm/s; only an exact match is ticked,
    // so 50 ticks index 2.
    const auto speeds = PaperSpeedItems(50);
    ASSERT_EQ(speeds.size(), 4u);
    const char* texts[] = {"10 mm/s", "25 mm/s", "50 mm/s", "100 mm/s"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(speeds[i].id, 32773 + i);
        EXPECT_EQ(speeds[i].text, texts[i]);
        EXPECT_EQ(speeds[i].checked, i == 2);
    }
    for (const FilledItem& item : PaperSpeedItems(200))
        EXPECT_FALSE(item.checked);  // a speed the menu does not offer ticks nothing

    // Two line widths whatever the menu held; the one in use ticked.
    const auto widths = LineWidthItems({{"Normal", 0}, {"Thick", 40}}, 40);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0].id, 32868u);
    EXPECT_FALSE(widths[0].checked);
    EXPECT_EQ(widths[1].text, "Thick");
    EXPECT_TRUE(widths[1].checked);

    // The ids follow the document's indexes of the names, not the combo's order.
    const std::vector<std::string> names = {"Stress", "Rest", "Holter"};
    // The document's indexes are Rest 0, Holter 1 and Stress 2, and the ids are 42781 plus the
    // index: Stress, listed first, gets 42783 and Rest gets 42781.
    auto indexOf = [](const std::string& name) { return name == "Stress" ? 2 : name == "Rest" ? 0 : 1; };
    const auto active = ActiveLeadListItems(names, indexOf, -1);
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[0].id, 42783u);
    EXPECT_EQ(active[1].id, 42781u);
    EXPECT_TRUE(active[0].checked);  // no selection ticks the first
    EXPECT_TRUE(ActiveLeadListItems(names, indexOf, 2)[2].checked);
    // Review ids are 33946 plus the document index, so Holter, index 1, is 33947 and is ticked by
    // review index 1; index 3 matches no item.
    const auto review = ReviewLeadListItems(names, indexOf, 1);
    EXPECT_EQ(review[2].id, 33947u);
    EXPECT_TRUE(review[2].checked);  // the item whose id is 33946 + the review index
    EXPECT_FALSE(review[0].checked || review[1].checked);
    for (const FilledItem& item : ReviewLeadListItems(names, indexOf, 3))
        EXPECT_FALSE(item.checked);
}

TEST(Closing, IsRefusedWhileBusyAndSavesBeforeAsking)
{
    // Scanning or printing refuses the close before any step runs, so steps stays empty; otherwise
    // the colours, settings and question run in that order, and the answer decides.
    struct Case {
        bool scanning, printing, answer;
        bool closes;
        std::string steps;
    } cases[] = {
        {true, false, true, false, ""},
        {false, true, true, false, ""},
        {false, false, false, false, "colours settings ask "},
        {false, false, true, true, "colours settings ask "},
    };
    for (const Case& c : cases) {
        std::string steps;
        const CloseSteps close{[&] { return c.scanning; }, [&] { return c.printing; },
                               [&] { steps += "colours "; }, [&] { steps += "settings "; },
                               [&] {
                                   steps += "ask ";
                                   return c.answer;
                               }};
        EXPECT_EQ(RunCloseSteps(close), c.closes);
        EXPECT_EQ(steps, c.steps);
    }
    // The toggle gives 0 for the default 0x9C4D00 and gives 0x9C4D00 back for 0.
    EXPECT_EQ(ToggleBlackBackground(0x9C4D00), 0u);
    EXPECT_EQ(ToggleBlackBackground(0), 0x9C4D00u);
}

TEST(FrameProtocols, GetTheirPreEffortAndRecoveryStagesOrTellTheMissingFile)
{
    // Every installed protocol must begin with a pre-effort stage and end with a recovery stage of
    // its own type, bicycle or treadmill.
    const auto protocols = LoadFrameProtocols(zave::exercise::GetErgoProtocolsFileName());
    ASSERT_FALSE(protocols.empty());
    for (const auto& protocol : protocols) {
        SCOPED_TRACE(protocol->GetName());
        const bool bicycle = protocol->GetType() == "Bicycle";
        ASSERT_GE(protocol->GetStageCount(), 2);
        EXPECT_EQ(protocol->GetStage(0)->GetKind(), bicycle ? CErgoProtocolStage::kKindBicyclePreEffort
                                                            : CErgoProtocolStage::kKindTreadmillPreEffort);
        EXPECT_EQ(protocol->GetStage(protocol->GetStageCount() - 1)->GetKind(),
                  bicycle ? CErgoProtocolStage::kKindBicycleRecovery : CErgoProtocolStage::kKindTreadmillRecovery);
    }
    // A file that already has both stages keeps one of each.
    const std::filesystem::path again = std::filesystem::temp_directory_path() / "frame_protocols_again.dat";
    // Writing the protocols and loading them again keeps the stage count, so loading adds no
    // second pre-effort or recovery stage.
    zave::exercise::WriteErgoProtocols(again, protocols);
    EXPECT_EQ(LoadFrameProtocols(again).front()->GetStageCount(), protocols.front()->GetStageCount());
    std::filesystem::remove(again);

    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "no_such_protocols.dat";
    // The message is formatted from resource string 2140 with the path, so a resource library is
    // set for the throw and cleared afterwards.
    zave::resources::SetResourceLibrary(zave::resources::LoadLanguageLibrary("ZAVE-Eng").library);
    try {
        LoadFrameProtocols(missing);
        FAIL() << "a missing file loaded";
    } catch (const zave::exercise::ProtocolsFileError& error) {
        EXPECT_EQ(error.GetCause(), zave::exercise::ProtocolsFileError::Cause::cannotOpen);
        EXPECT_EQ(error.what(), FormatResourceString(2140, missing.string().c_str()));
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
    }
    zave::resources::SetResourceLibrary(nullptr);
}

// The channel buttons fill the bar: equal heights, the last taking what is left.
TEST(ChannelButtons, TheVisibleButtonsFillTheBarFromTheTop)
{
    using zave::shell::ButtonPlace;
    using zave::shell::ChannelButtonPlaces;
    // 500 pixels over 16 buttons gives 31 each, 15 buttons ending at 465, and the last takes the
    // 35 that are left; 90 over 3 gives 30 each.
    const std::vector<ButtonPlace> sixteen = ChannelButtonPlaces(500, 16);
    ASSERT_EQ(sixteen.size(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(sixteen[std::size_t(i)], (ButtonPlace{31 * i, 31})) << i;
    EXPECT_EQ(sixteen[15], (ButtonPlace{465, 35}));
    EXPECT_EQ(ChannelButtonPlaces(90, 3), (std::vector<ButtonPlace>{{0, 30}, {30, 30}, {60, 30}}));
    EXPECT_TRUE(ChannelButtonPlaces(500, 0).empty());
    // With too little room to give each button a height, no places come back.
    EXPECT_TRUE(ChannelButtonPlaces(5, 16).empty());
}

// Bars that would run past the screen's edge start a line of their own beside the others.
TEST(BarLines, BarsBreakIntoLinesThatFitTheRoom)
{
    using zave::shell::BarLineBreaks;
    // The breaks are greedy: with 300s in 650, the first two make 600, the third would reach 900
    // and breaks, the fourth fits, and the fifth breaks.
    const struct {
        const char* what;
        std::vector<int> lengths;
        int room;
        std::vector<bool> breaks;
    } cases[] = {
        {"all fit", {100, 200, 300}, 600, {false, false, false}},
        {"the third starts a line", {100, 200, 301}, 600, {false, false, true}},
        {"greedy, line by line", {300, 300, 300, 300, 300}, 650, {false, false, true, false, true}},
        {"hidden bars take no room and never break", {500, 0, 100, 0, 200}, 600, {false, false, false, false, true}},
        {"a bar longer than the room stands alone", {700, 100, 700}, 600, {false, true, true}},
        {"a first hidden bar leaves the line to the next", {0, 700}, 600, {false, false}},
        {"no bars", {}, 600, {}},
    };
    // A bar of length 0 never breaks, and a bar that is first on its line never breaks, even when
    // it is longer than the room.
    for (const auto& c : cases)
        EXPECT_EQ(BarLineBreaks(c.lengths, c.room), c.breaks) << c.what;
}

}  // namespace
