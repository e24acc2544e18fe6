// The compressed continuous ECG: 30 strips a page of the full-disclosure lead, with their time
// labels, under the ECG page header.

#include "zave/core/helpers.h"
#include "zave/print/print_menu_view.h"

#include "print_texts.h"
#include "page_constants.h"

#include <algorithm>

using namespace zave::print;

namespace {

constexpr COLORREF kStripColor = 0xFA0000;   // blue, in the 0x00BBGGRR form
constexpr COLORREF kCompressedLabelColor = 0x960096;
// A stored recording's last 3 s are not printed.
constexpr unsigned int kStoredTail = 3000;

// Indexed by the study's full-disclosure lead; a lead outside this table prints no name.
const char* const kLeadNames[] = {"D1", "D2", "D3", "AVR", "AVL", "AVF", "V1", "V2",
                                  "V3", "V4", "V5", "V6", "X",  "Y",  "Z"};

// A speed of zero or below falls back to 10, the mm/s value the labels then print.
int StripSpeed(const PrintStudy& study) { return study.GetFullDisclosureSpeed() > 0 ? study.GetFullDisclosureSpeed() : 10; }

// The frames the compressed pages print: a stored recording but its last 3 s, or everything
// acquired in this session.
unsigned int PrintedFrames(const PrintStudy& study)
{
    // A live study prints every frame counted so far.
    const unsigned int stored = study.GetFrameCount();
    if (!study.IsStoredStudy())
        return stored;
    const unsigned int opened = study.GetOpenedFrameCount();
    // The test keeps the unsigned subtraction from wrapping: with 2000 opened frames nothing
    // prints, and with 10000 opened and 9000 stored, min(9000, 7000) prints 7000 frames.
    return std::min(stored, opened > kStoredTail ? opened - kStoredTail : 0u);
}

}  // namespace

namespace zave::print {

// The rectangle is shifted for binding just as DrawCompressedPage does, so the count and the drawn
// pages use the same strip area and frames per strip.
int CountCompressedJobPages(const PrintStudy& study, const RECT& page)
{
    RECT shifted = page;
    ShiftForBinding(shifted);
    const RECT strips = CompressedStripArea(shifted, study.GetNormalPrintFormat());
    return CountCompressedPages(PrintedFrames(study), CompressedFramesPerStrip(strips, StripSpeed(study)));
}

}  // namespace zave::print

int CPrintMenuView::FramesPerStrip(const RECT& strips) const { return CompressedFramesPerStrip(strips, StripSpeed(m_Study)); }

// ShiftForBinding moves info->m_rectDraw in place, so the geometry, the strip area and the footer
// all come from the shifted rectangle, as CountCompressedJobPages assumes when it counts pages.
// The header and footer are drawn on every page; the labels and strips only when the layout asks
// for a rhythm strip.
void CPrintMenuView::DrawCompressedPage(CDC* dc, CPrintInfo* info, int p)
{
    ShiftForBinding(info->m_rectDraw);
    const RECT& r = info->m_rectDraw;
    const CPrintFormat& normal = m_Study.GetNormalPrintFormat();
    const EcgPageGeometry geometry(r, EffectiveLayout(normal), false);
    DrawEcgPageHeader(dc, geometry.frame.HeaderBox(), p, 5);
    if (EffectiveLayout(normal).rhythmStrip) {
        const RECT strips = CompressedStripArea(r, normal);
        DrawStripLabels(dc, strips, p);
        DrawCompressedStrips(dc, strips, p);
    }
    DrawCompressedFooter(dc, geometry.frame.FooterBox(), info);
}

void CPrintMenuView::DrawStripLabels(CDC* dc, const RECT& strips, int p)
{
    const DrawStateScope state(*dc);
    dc->SelectObject(PrintFont(400));
    dc->SetTextColor(kCompressedLabelColor);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const int lead = m_Study.GetFullDisclosureLead();
    // The bound check keeps a bad lead from reading past kLeadNames.
    if (lead >= 0 && lead < static_cast<int>(std::size(kLeadNames)))
        dc->TextOut(100, -3600, kLeadNames[lead]);
    const int speed = StripSpeed(m_Study);
    // The gain is kept in tenths and shown with one decimal: a stored 15 prints 1.5 mV/cm.
    dc->TextOut(1500, -3600,
                FormatCLocale(" %s: %d mm/s   %s: %1.1f mV/cm", ResText(2208).c_str(), speed, ResText(2271).c_str(),
                              m_Study.GetFullDisclosureGain() / 10.0));
    const long long m = FramesPerStrip(strips);
    // One band of the strip area, which is split evenly among kCompressedStrips strips.
    const int s = Height(strips) / -kCompressedStrips;
    for (int i = 0; i < kCompressedStrips; ++i) {
        // The labels treat 1000 frames as one second. With 30 strips a page and 3000 frames a
        // strip, strip 2 of page 1 starts at (30 + 2) * 3000 / 1000 = 96 s and prints "01 :36";
        // long long keeps the product from overflowing.
        const long long seconds = (static_cast<long long>(p) * kCompressedStrips + i) * m / 1000;
        dc->TextOut(100, -(s * i) - 4400,
                    FormatCLocale("%02d :%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60)));
    }
}

void CPrintMenuView::DrawCompressedStrips(CDC* dc, const RECT& strips, int p)
{
    const int m = FramesPerStrip(strips);
    const int s = Height(strips) / -kCompressedStrips;
    const unsigned int limit = PrintedFrames(m_Study);
    const long long first = static_cast<long long>(p) * kCompressedStrips * m;
    // A negative page, or one that starts past the printed frames, draws no trace.
    if (p < 0 || first >= limit)
        return;
    const int lead = m_Study.GetFullDisclosureLead();
    if (lead < 0 || lead >= kFrameWords)
        return;
    // One page's frames, cut to what is left of the recording: with 100000 frames left from first
    // and 90000 a page, 90000 are read.
    const unsigned int count =
        static_cast<unsigned int>(std::min<long long>(static_cast<long long>(kCompressedStrips) * m, limit - first));
    // Frames come interleaved, kFrameWords words each, and the lead picks one word of each frame.
    std::vector<SHORT> words(static_cast<size_t>(count) * kFrameWords);
    // Capping at count keeps a larger return from indexing past the buffer.
    const unsigned int read =
        std::min(count, m_Study.ReadFrames(static_cast<unsigned int>(first), count, words.data()));

    const DrawStateScope state(*dc);
    dc->SelectObject(CPen(PS_SOLID, m_Study.GetLineWidth(), kStripColor));
    const double gain = m_Study.GetFullDisclosureGain() / 10.0;
    const int speed = StripSpeed(m_Study);
    std::vector<POINT> points;
    for (int i = 0; i < kCompressedStrips; ++i) {
        // Strip i covers frames i*m up to i*m+m; the first strip starting at or past the frames
        // read ends the page.
        const unsigned int from = static_cast<unsigned int>(i) * static_cast<unsigned int>(m);
        if (from >= read)
            break;
        // The last strip of the recording may be shorter than m.
        const unsigned int to = std::min(read, from + static_cast<unsigned int>(m));
        // The strip's baseline is the middle of its band.
        const OriginScope origin(*dc, POINT{strips.left + 1000, strips.top - s * i - s / 2});
        points.clear();
        for (unsigned int f = from; f < to; ++f) {
            // 1024 is taken as the baseline. With value 100 and gain 1.0, scaled is 200 and the y
            // offset is MulDiv(200, s, 4096); x advances speed/10 units a frame, truncated, so at
            // speed 25 it steps 2.5 on average.
            const int value = words[static_cast<size_t>(f) * kFrameWords + static_cast<size_t>(lead)] - 1024;
            const int scaled = static_cast<int>(value * gain * 2000 / 1000);
            points.push_back({static_cast<LONG>(static_cast<long long>(f - from) * speed / 10),
                              static_cast<LONG>(MulDiv(scaled, s, 4096))});
        }
        // Polyline needs two points; a strip of one frame draws nothing.
        if (points.size() >= 2)
            dc->Polyline(points.data(), static_cast<int>(points.size()));
    }
}

// The left text shows the print time from m_Clock, the centre shows the study date or the print
// time when the study has none, and the page number and page count are right-aligned at the
// footer's width.
void CPrintMenuView::DrawCompressedFooter(CDC* dc, const RECT& footer, CPrintInfo* info)
{
    const OriginScope origin(*dc, footer);
    const DrawStateScope state(*dc);
    const std::tm now = m_Clock();
    dc->SelectObject(PrintFont(300));
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(2000, 0, FormatResourceString(2229, FormatPrintDate(now).c_str()));
    dc->SelectObject(PrintFont(300, FW_BOLD));
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->TextOut(10000, 0, FormatResourceString(2295, FormatPrintDate(m_Study.GetStudyDateTime().value_or(now)).c_str()));
    dc->SelectObject(PrintFont(250));
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(Width(footer), 0,
                FormatResourceString(2175, static_cast<int>(info->m_nCurPage), static_cast<int>(info->GetMaxPage())));
}
