/*
 * Turns a print format into what a 12-lead page draws, names the pages of a current-ECG or
 * last-seconds job from its screen marks, and sizes the compressed continuous ECG. EffectiveLayout
 * feeds EcgPageGeometry, which CompressedStripArea also builds to find where the strips begin
 * below the header.
 */
#include "zave/print/format_layout.h"
#include "zave/print/page_geometry.h"

#include <algorithm>

namespace zave::print {

namespace {

// A channel outside 0 to kChannelCount - 1 becomes -1, which the page drawing leaves as an empty
// grid.
int ChannelOrNone(int channel) { return channel >= 0 && channel < kChannelCount ? channel : -1; }

}  // namespace

EcgPageLayout EffectiveLayout(const CPrintFormat& format)
{
    EcgPageLayout layout;
    layout.speed = format.GetSpeed() > 0 ? format.GetSpeed() : 25;
    layout.mmPermV = format.GetmmPermV();
    if (format.GetFirstLead() == CPrintFormat::kD2V2V5Layout) {
        layout.rows = 3;
        layout.cols = 1;
        layout.cellChannels = {1, 7, 10};
        layout.rhythmStrip = false;
        layout.rhythmChannel = -1;
        return layout;
    }
    // A registry holding 0 rows would divide the page by zero.
    layout.rows = std::clamp(format.GetRows(), 1, kChannelCount);
    layout.cols = std::clamp(format.GetColums(), 1, kChannelCount);
    // Cell n takes channel FirstLead + n, so FirstLead 0 with 3 x 4 cells shows channels 0 to 11;
    // cells that run past the last channel get -1.
    for (int n = 0; n < layout.CellCount(); ++n)
        layout.cellChannels.push_back(ChannelOrNone(format.GetFirstLead() + n));
    layout.rhythmStrip = format.GetRithmCh() != CPrintFormat::kNoRhythmStrip;
    layout.rhythmChannel = layout.rhythmStrip ? ChannelOrNone(format.GetRithmCh()) : -1;
    return layout;
}

int BeginFormatJob(TPrintJobState& state, const CPrintFormat& format)
{
    state.screen1Mark = format.GetMeasurementsBeat() != 0;
    state.screen2Mark = format.GetMeasurementsTable() != 0;
    // The two marks add as 0 or 1, so a format with both set gives a job of 3 pages.
    return 1 + state.screen1Mark + state.screen2Mark;
}

FormatPage FormatJobPage(int page, bool screen1Mark)
{
    switch (page) {
    case 1: return FormatPage::TwelveLead;
    // With only screen 2 marked, page 2 already shows screen 2; page 3 exists only when both marks
    // are set.
    case 2: return screen1Mark ? FormatPage::MeasurementScreen1 : FormatPage::MeasurementScreen2;
    case 3: return FormatPage::MeasurementScreen2;
    default: return FormatPage::None;
    }
}

RECT CompressedStripArea(const RECT& page, const CPrintFormat& normal)
{
    const EcgPageGeometry geometry(page, EffectiveLayout(normal), false);
    // The strips begin 200 units above the cell area and end 600 units above the page's bottom
    // edge, since y grows upward.
    return {page.left + 200, geometry.cellArea.top - 200, page.right - 100, page.bottom + 600};
}

int CompressedFramesPerStrip(const RECT& strips, int speed)
{
    if (speed <= 0)
        speed = 10;
    const long long width = std::max(0L, static_cast<long>(strips.right - strips.left));
    // Example: a width of 19000 units at 25 mm/s gives 19000 x 10 / 25 = 7600 frames, of which 0.9
    // keeps 6840.
    return std::max(1, static_cast<int>(0.9 * static_cast<double>(width * 10 / speed)));
}

int CountCompressedPages(unsigned int frames, int framesPerStrip)
{
    const long long page = static_cast<long long>(std::max(1, framesPerStrip)) * kCompressedStrips;
    // Rounds up: at 6840 frames a strip a page holds 205200 frames, so 100000 frames need 1 page;
    // 0 frames still give 1.
    return std::max(1, static_cast<int>((frames + page - 1) / page));
}

}  // namespace zave::print
