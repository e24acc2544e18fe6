#include "zave/print/format_layout.h"

#include "zave/testing/temp_data_root.h"
#include "zave/core/settings.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

using namespace zave::print;

namespace {

// Rows, Colums, Format, Speed, RithmCh, FirstLead, BkFormat, mmPermV, then the four flags.
CPrintFormat Format(int rows, int cols, int rithmCh, int firstLead, int speed = 25)
{
    return CPrintFormat(rows, cols, 1, speed, rithmCh, firstLead, 0xE00, 100, 0, 0, 0, 0);
}

}  // namespace

TEST(FormatLayout, CellsRunColumnByColumnFromTheFirstLead)
{
    const EcgPageLayout layout = EffectiveLayout(CPrintFormat());
    EXPECT_EQ(layout.rows, 3);
    EXPECT_EQ(layout.cols, 4);
    EXPECT_EQ(layout.cellChannels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(layout.rhythmStrip);
    EXPECT_EQ(layout.rhythmChannel, 1);
    EXPECT_EQ(layout.speed, 25);
    EXPECT_EQ(layout.mmPermV, 100);
}

TEST(FormatLayout, TheThreeLeadPageAndTheRhythmStripFollowTheirValues)
{
    const struct {
        CPrintFormat format;
        int rows, cols;
        std::vector<int> channels;
        bool strip;
        int rhythm;
    } cases[] = {
        // D2-V2-V5 whatever the rows, columns and rhythm channel say.
        {Format(6, 2, 4, 256), 3, 1, {1, 7, 10}, false, -1},
        {Format(1, 1, 0xFFFF, 256), 3, 1, {1, 7, 10}, false, -1},
        {Format(3, 1, 0xFFFF, 6), 3, 1, {6, 7, 8}, false, -1},
        {Format(1, 2, 0, 3), 1, 2, {3, 4}, true, 0},  // channel 0 is a strip like any other
        // Values a page cannot be drawn with: no rows, channels past the sixteenth.
        {Format(0, 0, 40, 14), 1, 1, {14}, true, -1},
        {Format(1, 4, 15, 13), 1, 4, {13, 14, 15, -1}, true, 15},
    };
    for (const auto& c : cases) {
        const EcgPageLayout layout = EffectiveLayout(c.format);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.cols, c.cols);
        EXPECT_EQ(layout.cellChannels, c.channels);
        EXPECT_EQ(layout.rhythmStrip, c.strip);
        EXPECT_EQ(layout.rhythmChannel, c.rhythm);
    }
    EXPECT_EQ(EffectiveLayout(Format(3, 4, 1, 0, 0)).speed, 25) << "a speed of 0 would divide by zero";
    EXPECT_EQ(EffectiveLayout(Format(3, 4, 1, 0, 50)).speed, 50);
}

TEST(FormatLayout, MeasurementPagesFollowTheTwelveLeadPage)
{
    const struct {
        int beat, table;
        int pages;
        FormatPage second, third;
    } cases[] = {
        {0, 0, 1, FormatPage::MeasurementScreen2, FormatPage::MeasurementScreen2},
        {1, 0, 2, FormatPage::MeasurementScreen1, FormatPage::MeasurementScreen2},
        {0, 1, 2, FormatPage::MeasurementScreen2, FormatPage::MeasurementScreen2},
        {1, 1, 3, FormatPage::MeasurementScreen1, FormatPage::MeasurementScreen2},
    };
    for (const auto& c : cases) {
        const CPrintFormat format(3, 4, 1, 25, 1, 0, 0xE00, 100, c.beat, 0, c.table, 0);
        TPrintJobState state;
        state.screen1Mark = state.screen2Mark = true;
        EXPECT_EQ(BeginFormatJob(state, format), c.pages);
        EXPECT_EQ(state.screen1Mark, c.beat != 0);
        EXPECT_EQ(state.screen2Mark, c.table != 0);
        EXPECT_EQ(FormatJobPage(1, state.screen1Mark), FormatPage::TwelveLead);
        EXPECT_EQ(FormatJobPage(2, state.screen1Mark), c.second);
        EXPECT_EQ(FormatJobPage(3, state.screen1Mark), c.third);
    }
    EXPECT_EQ(FormatJobPage(4, true), FormatPage::None);
}

// One figure of frames a strip, from the strips' width, gives both the page count and the
// time labels: 30 strips a page of 0.9 of the width.
TEST(FormatLayout, CompressedPagesCountThirtyStripsOfTheirOwnWidth)
{
    // An upright A4 page after its 10 mm binding margin: strips from 12 mm to 209 mm.
    const RECT page{1000, 0, 21000, -29700};
    const RECT strips = CompressedStripArea(page, CPrintFormat());
    EXPECT_EQ(strips.left, 1200);
    EXPECT_EQ(strips.right, 20900);
    EXPECT_EQ(strips.top, -4300);
    EXPECT_EQ(strips.bottom, -29100);
    EXPECT_EQ(CompressedFramesPerStrip(strips, 10), 17730);  // 197 mm at 10 mm/s, 0.9 of it
    EXPECT_EQ(CompressedFramesPerStrip(strips, 25), 7092);
    EXPECT_EQ(CompressedFramesPerStrip(strips, 0), 17730) << "no speed: 10 mm/s";
    EXPECT_EQ(CompressedFramesPerStrip(strips, 1000000), 1) << "a huge speed still holds a frame";

    const int m = 17730;
    EXPECT_EQ(CountCompressedPages(0, m), 1);
    EXPECT_EQ(CountCompressedPages(30 * m, m), 1);
    EXPECT_EQ(CountCompressedPages(30 * m + 1, m), 2);
    EXPECT_EQ(CountCompressedPages(3600000, m), 7);
    EXPECT_EQ(CountCompressedPages(3600000, 0), 120000) << "a strip holds a frame at least";
}

// The registry keeps the twelve values in an order of its own; a format read back is the
// format written, and its layout with it.
TEST(FormatLayout, FormatsGoThroughTheRegistryWhole)
{
    zave::testing::TempDataRoot root;
    zave::registry::ResetForTests();
    const CPrintFormat formats[] = {
        CPrintFormat(),
        CPrintFormat(6, 2, 0x20, 50, 0xFFFF, 256, 0x600, 200, 1, 0, 1, 1),
        CPrintFormat(12, 1, 0, 25, 0, 11, 0x120, 50, 0, 1, 0, 0),
    };
    for (const CPrintFormat& format : formats) {
        format.Save(zave::settings::kNormalPrintFormatKey);
        const CPrintFormat back = CPrintFormat::Load(zave::settings::kNormalPrintFormatKey);
        EXPECT_EQ(back, format);
        EXPECT_EQ(EffectiveLayout(back).cellChannels, EffectiveLayout(format).cellChannels);
    }
    zave::registry::ResetForTests();
}
