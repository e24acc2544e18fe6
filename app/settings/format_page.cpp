/*
 * Holds an editable copy of a CPrintFormat's page settings for the format settings page.
 * SetPrintFormat loads the fields and clears changed_. Every setter sets changed_, and
 * CreatePrintFormat either returns the loaded format untouched or builds a new one from the
 * fields. Layouts are keyed by padded texts such as "4 : 3 ", which give the column count, then
 * the row count. Those texts are both what is shown and what CreatePrintFormat looks up.
 */
#include "zave/settings_pages/format_page.h"

#include <algorithm>

namespace zave::settings_pages {

namespace {

// Grid counts as on when either of these bits is set. SetGrid sets or clears both together.
constexpr int kGridOn = 0x200 | 0x400;
constexpr int kLightGrid = 0x800;

}  // namespace

const std::vector<std::string>& PrintFormatChoices::LeadNames()
{
    static const std::vector<std::string> names = {"D1", "D2", "D3", "AVR", "AVL", "AVF",
                                                   "V1", "V2", "V3", "V4",  "V5",  "V6"};
    return names;
}

const std::vector<PrintFormatChoices::Layout>& PrintFormatChoices::Layouts()
{
    // Each entry is the text, columns, rows, number of first-lead choices, and whether first leads
    // step by whole pages. For example, "2 : 1 " shows 2 cells and offers 11 names, D1 through V5.
    static const std::vector<Layout> layouts = {
        {"1 : 12", 1, 12, 1, false}, {"1 : 6 ", 1, 6, 2, true},  {"1 : 3 ", 1, 3, 4, true},
        {"1 : 1 ", 1, 1, 12, false}, {"2 : 6 ", 2, 6, 1, false}, {"2 : 3 ", 2, 3, 2, true},
        {"2 : 1 ", 2, 1, 11, false}, {"4 : 3 ", 4, 3, 1, false}, {"4 : 1 ", 4, 1, 9, false},
        {"6 : 2 ", 6, 2, 1, false},  {"6 : 1 ", 6, 1, 2, true}};
    return layouts;
}

std::string PrintFormatChoices::LayoutTextOf(int columns, int rows)
{
    switch (columns) {
    case 1:
        return rows == 1 ? "1 : 1 " : rows == 3 ? "1 : 3 " : rows == 6 ? "1 : 6 " : "1 : 12";
    case 2: return rows == 1 ? "2 : 1 " : rows == 3 ? "2 : 3 " : "2 : 6 ";
    case 4: return rows == 1 ? "4 : 1 " : "4 : 3 ";
    case 6: return rows == 1 ? "6 : 1 " : "6 : 2 ";
    // Any column count not in the table shows as "4 : 3 ", which is the same fallback
    // CreatePrintFormat uses for an unknown text.
    default: return "4 : 3 ";
    }
}

std::vector<std::string> PrintFormatChoices::FirstLeadsOf(const std::string& layoutText)
{
    const auto& layouts = Layouts();
    const auto found = std::find_if(layouts.begin(), layouts.end(), [&](const Layout& l) { return l.text == layoutText; });
    if (found == layouts.end())
        return {LeadNames()[0]};
    const std::vector<std::string>& names = LeadNames();
    if (found->everyOther) {
        // Every column starts a group of leads: D1 and V1 for 6 cells, D1, AVR, V1 and V4 for 3.
        const int step = found->columns * found->rows;
        std::vector<std::string> leads;
        for (int i = 0; i < 12; i += step)
            leads.push_back(names[std::size_t(i)]);
        return leads;
    }
    return std::vector<std::string>(names.begin(), names.begin() + found->firstLeads);
}

const std::vector<std::string>& PrintFormatChoices::Scales()
{
    static const std::vector<std::string> scales = {"5", "10", "20"};
    return scales;
}

void PrintFormatChoices::SetPrintFormat(const CPrintFormat& format)
{
    loaded_ = format;
    changed_ = false;
    beat_ = format.GetMeasurementsBeat();
    ecg_ = format.GetMeasurementsEcg();
    table_ = format.GetMeasurementsTable();
    beatColor_ = format.GetBeatSelectColor();
    // The D2-V2-V5 marker overrides the stored geometry: the page shows as "1 : 3 " with no rhythm
    // strip.
    if (format.GetFirstLead() == CPrintFormat::kD2V2V5Layout) {
        firstLead_ = CPrintFormat::kD2V2V5Layout;
        rithmCh_ = CPrintFormat::kNoRhythmStrip;
        layout_ = LayoutTextOf(1, 3);
    } else {
        firstLead_ = format.GetFirstLead();
        rithmCh_ = format.GetRithmCh();
        layout_ = LayoutTextOf(format.GetColums(), format.GetRows());
    }
    mmPermV_ = format.GetmmPermV();
    bkFormat_ = format.GetBkFormat();
}

CPrintFormat PrintFormatChoices::CreatePrintFormat() const
{
    // An untouched page hands back the loaded format as it was, instead of rebuilding it with the
    // fixed 0 and 25 below.
    if (!changed_)
        return loaded_;
    int columns = 1;
    int rows = 3;
    // On the three-lead page the geometry stays 1 column by 3 rows, whatever layout_ holds.
    if (!IsThreeLeadPage()) {
        const auto& layouts = Layouts();
        const auto found = std::find_if(layouts.begin(), layouts.end(), [&](const Layout& l) { return l.text == layout_; });
        columns = found != layouts.end() ? found->columns : 4;
        rows = found != layouts.end() ? found->rows : 3;
    }
    // The constructor takes rows before columns, the reverse of the Layout table's order.
    return CPrintFormat(rows, columns, 0, 25, rithmCh_, firstLead_, bkFormat_, mmPermV_, beat_, ecg_, table_, beatColor_);
}

std::string PrintFormatChoices::GetFirstLead() const
{
    // Any index outside 0 to 11 displays as D2.
    return firstLead_ >= 0 && firstLead_ < 12 ? LeadNames()[std::size_t(firstLead_)] : LeadNames()[1];
}

std::string PrintFormatChoices::GetScale() const
{
    // Only 50 and 200 map to their own texts; every other value displays as "10".
    return mmPermV_ == 50 ? "5" : mmPermV_ == 200 ? "20" : "10";
}

int PrintFormatChoices::GetGrid() const
{
    if (!(bkFormat_ & kGridOn))
        return 0;
    // The result is 0 for no grid, 1 for the light grid and 2 for the plain grid, which is the
    // same numbering SetGrid accepts.
    return (bkFormat_ & kLightGrid) ? 1 : 2;
}

void PrintFormatChoices::SetLayout(const std::string& text)
{
    changed_ = true;
    layout_ = text;
    // A new layout starts again at D1.
    firstLead_ = 0;
}

void PrintFormatChoices::SetFirstLead(const std::string& name)
{
    changed_ = true;
    const auto& names = LeadNames();
    const auto found = std::find(names.begin(), names.end(), name);
    // An unknown name falls back to D1.
    firstLead_ = found != names.end() ? int(found - names.begin()) : 0;
}

void PrintFormatChoices::SetRhythmChoice(int choice)
{
    changed_ = true;
    // Choices 1 to 12 become lead indexes 0 to 11; for example, 3 gives 2. Zero, negative values
    // and anything above 12 mean no rhythm strip.
    rithmCh_ = choice <= 0 || choice > 12 ? CPrintFormat::kNoRhythmStrip : choice - 1;
}

void PrintFormatChoices::SetScale(const std::string& text)
{
    changed_ = true;
    mmPermV_ = text == "5" ? 50 : text == "20" ? 200 : 100;
}

void PrintFormatChoices::SetGrid(int grid)
{
    changed_ = true;
    switch (grid) {
    case 0: bkFormat_ &= ~kGridOn; break;
    case 1: bkFormat_ |= kGridOn | kLightGrid; break;
    // Any value other than 0 or 1 turns the grid on and drops the light bit.
    default: bkFormat_ = (bkFormat_ & ~kLightGrid) | kGridOn; break;
    }
}

void PrintFormatChoices::SetThreeLeadPage(bool on)
{
    changed_ = true;
    if (on) {
        rithmCh_ = CPrintFormat::kNoRhythmStrip;
        firstLead_ = CPrintFormat::kD2V2V5Layout;
        layout_ = "1 : 3 ";
    } else {
        // Leaving the three-lead page restores the default "4 : 3 " page with rhythm index 1 and
        // D1 first.
        rithmCh_ = 1;
        firstLead_ = 0;
        layout_ = "4 : 3 ";
    }
}

void PrintFormatChoices::SetMeasurements(bool beat, bool ecg, bool table)
{
    changed_ = true;
    beat_ = beat ? 1 : 0;
    ecg_ = ecg ? 1 : 0;
    table_ = table ? 1 : 0;
}

void PrintFormatChoices::SetBeatSelectColor(bool on)
{
    changed_ = true;
    beatColor_ = on ? 1 : 0;
}

}  // namespace zave::settings_pages
