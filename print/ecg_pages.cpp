// The 12-lead pages: the page with its header, stage line, cells, rhythm strip, measurement
// boxes and footer, and the trace of each cell around its selected beat.

#include "zave/print/print_menu_view.h"
#include "zave/print/print_planning.h"

#include "zave/signal/beat_points.h"
#include "page_constants.h"

#include <algorithm>
#include <climits>

namespace zave::print {

// Unless keepStart is set, the window is centred on R, then held inside the recording. Example:
// 10000 frames, count 1001, R 9800: s = 9300, which overruns, so s = 8999 and beatOffset = 9800 -
// 250 - 8999 = 551. A recording shorter than count starts at 0 and is cut to its length.
TraceWindow PlaceTraceWindow(long long start, unsigned int count, std::optional<long long> beatR, bool keepStart,
                             unsigned int frames)
{
    TraceWindow window;
    long long s = start;
    if (beatR && !keepStart)
        s = *beatR - static_cast<long long>(count / 2);
    // Within the recording: a window past its end moves back, one before its start moves on,
    // and what still does not fit is cut.
    if (s + static_cast<long long>(count) > frames)
        s = static_cast<long long>(frames) - count;
    s = std::max(0LL, s);
    // Keeps start within the recording so that frames - start below cannot wrap around.
    window.start = static_cast<unsigned int>(std::min<long long>(s, frames));
    window.count = std::min(count, frames - window.start);
    if (beatR) {
        window.hasBeat = true;
        // The offset is clamped to half the int range so that adding kBeatFrames to it later
        // cannot overflow.
        window.beatOffset = static_cast<int>(std::clamp<long long>(*beatR - 250 - s, INT_MIN / 2, INT_MAX / 2));
    }
    return window;
}

}  // namespace zave::print

using namespace zave::print;
using quenvar::beatPoints::CBeatPoints;

namespace {

constexpr int kBeatFrames = 500;      // the highlighted beat: 250 ms either side of R
constexpr COLORREF kTraceColor = 0xFF0000;         // blue, in the 0x00BBGGRR form
constexpr COLORREF kSelectedBeatRed = 0x0000FF;
constexpr COLORREF kSelectedBeatBlue = 0xFA0000;

}  // namespace

// All four entry points differ only in the format (the job's for the current ECG, the study's
// Normal one for a stage) and in the measured and stage flags.
void CPrintMenuView::DrawCurrentEcgPage(CDC* dc, CPrintInfo* info, int k)
{
    DrawEcgPage(dc, info, JobFormat(), false, false, k);
}

void CPrintMenuView::DrawCurrentEcgPageMeasured(CDC* dc, CPrintInfo* info, int k)
{
    DrawEcgPage(dc, info, JobFormat(), true, false, k);
}

void CPrintMenuView::DrawStageEcgPage(CDC* dc, CPrintInfo* info, int k)
{
    DrawEcgPage(dc, info, m_Study.GetNormalPrintFormat(), false, true, k);
}

void CPrintMenuView::DrawStageEcgPageMeasured(CDC* dc, CPrintInfo* info, int k)
{
    DrawEcgPage(dc, info, m_Study.GetNormalPrintFormat(), true, true, k);
}

// Draws the header, the stage line, every grid, the rhythm strip, the measurement box, the cell
// traces and the footer, in that order, so the traces lie over the grids.
void CPrintMenuView::DrawEcgPage(CDC* dc, CPrintInfo* info, const CPrintFormat& format, bool measured, bool stage, int k)
{
    // Shifts info->m_rectDraw in place, so the geometry and the footer both use the shifted
    // rectangle.
    ShiftForBinding(info->m_rectDraw);
    const EcgPageLayout layout = EffectiveLayout(format);
    const EcgPageGeometry page(info->m_rectDraw, layout, measured);
    // DrawEcgCell compares a cell's width with this: a box at least this wide keeps the page's
    // start, and a narrower cell centres on the beat.
    m_FullTraceWidth = page.frame.right - page.frame.left;

    const RECT header = page.frame.HeaderBox();
    if (stage)
        DrawStagePageHeader(dc, header, k, 4);
    else
        DrawEcgPageHeader(dc, header, k, 5);
    if (stage)
        DrawStageLine(dc, page.stageLine, 0, k, 4);
    else
        DrawCurrentStageLine(dc, page.stageLine, 0, k, 4);

    for (const RECT& cell : page.cells)
        DrawCellGrid(dc, cell, format.GetBkFormat());
    // A cell whose channel is -1, or whose descriptor the study does not give, stays an empty
    // grid.
    const auto drawTrace = [&](int channel, const RECT& box) {
        if (channel < 0)
            return;
        if (const std::optional<PrintChannel> descriptor = m_Study.GetPrintedChannel(channel)) {
            if (stage)
                DrawStageEcgCell(dc, *descriptor, box, format, k);
            else
                DrawCurrentEcgCell(dc, *descriptor, box, format, k);
        }
    };
    if (page.rhythmStrip) {
        DrawCellGrid(dc, *page.rhythmStrip, format.GetBkFormat());
        drawTrace(layout.rhythmChannel, *page.rhythmStrip);
    }
    if (page.measurementBox) {
        if (stage)
            DrawStageMeasurementBox(dc, *page.measurementBox, k, layout.rhythmChannel);
        else
            DrawCurrentMeasurementBox(dc, *page.measurementBox, k, layout.rhythmChannel);
    }
    for (size_t n = 0; n < page.cells.size(); ++n)
        drawTrace(layout.cellChannels[n], page.cells[n]);
    // Kind 4 makes the footer show the sensitivity caption.
    DrawEcgFooter(dc, page.frame.FooterBox(), info, format, 4);
}

void CPrintMenuView::DrawCurrentEcgCell(CDC* dc, const PrintChannel& channel, const RECT& cell,
                                        const CPrintFormat& format, int k)
{
    DrawEcgCell(dc, channel, cell, format, false, k);
}

void CPrintMenuView::DrawStageEcgCell(CDC* dc, const PrintChannel& channel, const RECT& cell,
                                      const CPrintFormat& format, int k)
{
    DrawEcgCell(dc, channel, cell, format, true, k);
}

// A current page starts at the current position. A last-seconds job starts instead 10000 frames
// before its end, or before the displayed samples when no end is kept. A stage page takes page
// entry k, nothing when there is none, and reads the start and beat step from its event's row, or
// from the entry itself when that row is missing.
std::optional<CPrintMenuView::PageWindow> CPrintMenuView::EcgPageWindow(bool stage, int k) const
{
    const TPrintJobState& state = m_Study.GetPrintJobState();
    PageWindow window;
    if (!stage) {
        window.start = state.flags.PrintLastSecondsJob
                           ? static_cast<long long>(state.lastSecondsEnd.value_or(m_Study.GetDisplayedSamples())) - 10000
                           : static_cast<long long>(m_Study.GetCurrentPosition());
        // The beat step is held within 1 to 12.
        window.beatStep = std::clamp(state.currentEcgBeatStep, 1, 12);
        return window;
    }
    window.stage = true;
    const TStageRow* entry = state.stageTables.PageEntry(StagePageKind::Ecg, k);
    if (!entry)
        return std::nullopt;
    const TStageRow* row = state.stageTables.EventRow(StagePageKind::Ecg, entry->EventIndex);
    if (!row)
        row = entry;
    window.start = MapToStoredPosition(entry->EventIndex, row->WindowStart, 4);
    window.beatStep = std::clamp(row->BeatStep, 1, 12);
    return window;
}

// The frame the page looks at is the start, at least 0, plus beatStep x kBeatStepFrames. For stage
// pages kept per stage it becomes a held position of the entry's event, or of event 0 without an
// entry. A value outside the unsigned range gives nothing.
std::optional<unsigned int> CPrintMenuView::PrintedBeatFrame(bool stage, int k) const
{
    const std::optional<PageWindow> window = EcgPageWindow(stage, k);
    if (!window)
        return std::nullopt;
    long long query = std::max(0LL, window->start) + static_cast<long long>(window->beatStep) * kBeatStepFrames;
    if (stage && StoredPerStage()) {
        const TStageRow* entry = m_Study.GetPrintJobState().stageTables.PageEntry(StagePageKind::Ecg, k);
        query = HeldPosition(m_Study, entry ? entry->EventIndex : 0, StretchesToRecording(query));
    }
    if (query < 0 || query > UINT_MAX)
        return std::nullopt;
    return static_cast<unsigned int>(query);
}

// Example: a query of 5000 that maps to 5400 in the recording, with the beat's R at 5420, gives r
// = 5020.
std::optional<CPrintMenuView::PageBeat> CPrintMenuView::FindPageBeat(const PageWindow& window) const
{
    const long long query = std::max(0LL, window.start) + static_cast<long long>(window.beatStep) * kBeatStepFrames;
    // The beat list counts on the recording's clock: its R lies as far from the frame asked for
    // as in the recording.
    const long long recording = window.stage ? StretchesToRecording(query) : HeldToRecording(m_Study, query);
    if (recording < 0 || recording > UINT_MAX)
        return std::nullopt;
    const CBeatPoints* beat = m_Study.GetBeatAt(static_cast<unsigned int>(recording));
    if (!beat)
        return std::nullopt;
    return PageBeat{beat, query + (static_cast<long long>(beat->GetR()) - recording)};
}

void CPrintMenuView::DrawEcgCell(CDC* dc, const PrintChannel& channel, const RECT& cell, const CPrintFormat& format,
                                 bool stage, int k)
{
    const OriginScope origin(*dc, cell);
    const DrawStateScope state(*dc);
    const int w = Width(cell);
    const int h = Height(cell);
    // With format bit 0x20 the lead name is centred in the first 750 units and the trace starts
    // after them.
    const bool labelBox = (format.GetFormat() & 0x20) != 0;
    const int traceLeft = labelBox ? 750 : 0;

    dc->SelectObject(PrintFont(400));
    if (labelBox) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextAlign(TA_CENTER | TA_TOP);
        dc->TextOut(375, h / 2, channel.input);
    } else {
        dc->SetTextAlign(TA_LEFT | TA_TOP);
        dc->TextOut(100, h / 8, channel.input);
    }

    const std::optional<PageWindow> window = EcgPageWindow(stage, k);
    const int speed = format.GetSpeed() > 0 ? format.GetSpeed() : 25;
    // Nothing is traced without a window, without room, or when the input index is outside a
    // frame's kFrameWords words.
    if (!window || w - traceLeft <= 0 || channel.inputIndex < 0 || channel.inputIndex >= kFrameWords)
        return;
    // Without an analysed beat where the page looks the signal still prints, placed as it would
    // lie around that beat, with nothing highlighted; the measurement box says why.
    const std::optional<PageBeat> beat = FindPageBeat(*window);
    const long long centre =
        beat ? beat->r : std::max(0LL, window->start) + static_cast<long long>(window->beatStep) * kBeatStepFrames;
    // Units are 0.01 mm, so the frames that fit are width x 10 / speed. Example: 6250 units at 25
    // mm/s give 2501 frames, the last one plotted at x = 2500 x 25 / 10 = 6250.
    const unsigned int count = static_cast<unsigned int>((w - traceLeft) * 10 / speed) + 1;
    // A stage page prints the study as its save stores it; the current page what is held.
    TraceWindow trace = PlaceTraceWindow(window->start, count, centre, w >= m_FullTraceWidth,
                                         stage ? StoredFrameCount(m_Study) : m_Study.GetFrameCount());
    // PlaceTraceWindow always marks a beat because a centre is always passed, so the real finding
    // overrides it.
    trace.hasBeat = beat.has_value();
    if (trace.count == 0)
        return;
    std::vector<SHORT> words(static_cast<size_t>(trace.count) * kFrameWords);
    // Fewer frames may be read than asked for; only those read are plotted.
    const unsigned int read =
        std::min(trace.count, stage ? ReadStoredFrames(m_Study, trace.start, trace.count, words.data())
                                    : m_Study.ReadFrames(trace.start, trace.count, words.data()));

    // The origin moves to the trace's bottom-left corner, so y rises from 0, and the abs(h) / 2
    // below puts the zero line mid-cell.
    const OriginScope baseline(*dc, POINT{traceLeft, h});
    // Example: mmPermV 100 gives 100 x 0.1 x 100 / 1000 = 1.0, so a word of 1524 plots 500 units
    // above mid-cell.
    const double scale = format.GetmmPermV() * 0.1 * 100 / 1000;
    std::vector<POINT> points(read);
    for (unsigned int i = 0; i < read; ++i) {
        const int value = words[static_cast<size_t>(i) * kFrameWords + static_cast<size_t>(channel.inputIndex)] - 1024;
        points[i] = {static_cast<LONG>(static_cast<long long>(i) * speed / 10),
                     static_cast<LONG>(static_cast<int>(scale * value) + std::abs(h) / 2)};
    }
    const int n = static_cast<int>(read);
    // a and b bound the highlighted beat: offset 551 with 1001 points gives a = 551 and b = 1001.
    // Without a beat both equal n, and all points use the trace pen.
    const int a = trace.hasBeat ? std::clamp(trace.beatOffset, 0, n) : n;
    const int b = trace.hasBeat ? std::clamp(trace.beatOffset + kBeatFrames, 0, n) : n;
    const CPen tracePen(PS_SOLID, 20, kTraceColor);
    // The highlight colour always comes from the Normal format, whatever format the page uses.
    const CPen beatPen = m_Study.GetNormalPrintFormat().GetBeatSelectColor() ? CPen(PS_SOLID, 40, kSelectedBeatRed)
                                                                              : CPen(PS_SOLID, 20, kSelectedBeatBlue);
    const auto stroke = [&](const CPen& pen, int from, int to) {
        // Polyline needs at least two points.
        if (to - from < 2)
            return;
        dc->SelectObject(pen);
        dc->Polyline(points.data() + from, to - from);
    };
    stroke(tracePen, 0, a);
    stroke(beatPen, a, b);
    stroke(tracePen, b, n);
}
