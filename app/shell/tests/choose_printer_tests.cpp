// The "Format Options" lists of Print Setup: kept consistent with one another, and applied to
// a print format only where the user chose.

#include "zave/shell/choose_printer_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using zave::shell::PrinterFormatOptions;

const CPrintFormat kThreeLeadPage(3, 1, 0, 25, 0xFFFF, 256, 0xE00, 50, 1, 0, 1, 0);

int LayoutIndex(const char* text)
{
    const auto& texts = PrinterFormatOptions::LayoutTexts();
    return int(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

TEST(PrinterFormatOptions, StartOnFourByThreeWithoutRhythmStripAndChangeNothingUntouched)
{
    const PrinterFormatOptions options;
    EXPECT_EQ(PrinterFormatOptions::LayoutTexts()[std::size_t(options.GetLayoutIndex())], "4 : 3 ");
    EXPECT_EQ(options.GetFirstLeads(), (std::vector<std::string>{"D1"}));
    EXPECT_EQ(options.GetColumns(), 4);
    EXPECT_EQ(options.GetRows(), 3);
    EXPECT_EQ(options.GetRhythmLead(), PrinterFormatOptions::kNoRhythmLead);
    EXPECT_EQ(options.GetScale(), 100);
    EXPECT_FALSE(options.IsChanged());
    // Print Setup opened only to choose the printer leaves the Normal format as it is.
    EXPECT_EQ(options.ApplyTo(kThreeLeadPage), kThreeLeadPage);
}

TEST(PrinterFormatOptions, ALayoutRefillsTheFirstLeadsWithD1Selected)
{
    const struct {
        const char* layout;
        std::vector<std::string> firstLeads;
        int columns, rows;
    } cases[] = {
        {"2 : 1 ", {"D1", "D2", "D3", "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5"}, 2, 1},
        {"1 : 3 ", {"D1", "AVR", "V1", "V4"}, 1, 3},
        {"6 : 1 ", {"D1", "V1"}, 6, 1},
        {"1 : 1 ", {"D1", "D2", "D3", "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5", "V6"}, 1, 1},
        {"4 : 3 ", {"D1"}, 4, 3},
    };
    PrinterFormatOptions options;
    for (const auto& c : cases) {
        // The first lead chosen for the layout before goes back to D1.
        options.SelectFirstLead(int(options.GetFirstLeads().size()) - 1);
        options.SelectLayout(LayoutIndex(c.layout));
        EXPECT_EQ(options.GetFirstLeads(), c.firstLeads) << c.layout;
        EXPECT_EQ(options.GetFirstLeadIndex(), 0) << c.layout;
        EXPECT_EQ(options.GetFirstLead(), 0) << c.layout;
        EXPECT_EQ(options.GetColumns(), c.columns) << c.layout;
        EXPECT_EQ(options.GetRows(), c.rows) << c.layout;
    }
}

TEST(PrinterFormatOptions, TheChosenListsGoToTheFormatAndTheRestStays)
{
    PrinterFormatOptions rhythmOnly;
    rhythmOnly.SelectRhythm(2);  // D2
    EXPECT_EQ(rhythmOnly.ApplyTo(kThreeLeadPage), CPrintFormat(3, 1, 0, 25, 1, 256, 0xE00, 50, 1, 0, 1, 0));

    PrinterFormatOptions all;
    all.SelectLayout(LayoutIndex("1 : 3 "));
    all.SelectFirstLead(2);  // V1, the third lead the layout offers
    all.SelectRhythm(0);     // "None"
    all.SelectScale(2);      // "20"
    EXPECT_EQ(all.GetFirstLead(), 6);
    EXPECT_EQ(all.ApplyTo(CPrintFormat(3, 4, 1, 50, 1, 0, 0x600, 100, 0, 1, 0, 1)),
              CPrintFormat(3, 1, 1, 50, 0xFFFF, 6, 0x600, 200, 0, 1, 0, 1));

    // Entries the lists do not hold change nothing.
    PrinterFormatOptions outside;
    outside.SelectLayout(99);
    outside.SelectRhythm(13);
    outside.SelectFirstLead(1);
    outside.SelectScale(-1);
    EXPECT_FALSE(outside.IsChanged());
}

}  // namespace
