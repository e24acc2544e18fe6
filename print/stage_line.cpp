// The stage line: the framed band under the patient header that tells which stage the page
// shows, the pressures of the reading that closed it, its METs, its duration and the times of the printed
// beat and of the test.

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/print/print_menu_view.h"

#include "label_layout.h"
#include "print_texts.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

using namespace zave::print;

namespace {

constexpr COLORREF kLineColor = RGB(120, 0, 250);

// Negative spans are clamped to 0 and spans above the 32-bit range to UINT32_MAX before
// formatting. So a closing row timed before its stage shows zero.
std::string MinutesSeconds(long long ms) { return FormatMinutesSeconds(static_cast<std::uint32_t>(std::clamp<long long>(ms, 0, UINT32_MAX))); }

}  // namespace

void CPrintMenuView::DrawStageLine(CDC* dc, const RECT& box, int, int pageIndex, int kind)
{
    const TPrintJobState& state = m_Study.GetPrintJobState();
    // Kind 4 selects the ECG list, and other kinds are clamped to 1 to 3 for the lookup. A kind
    // outside 1 to 4 still ends with the outline only.
    const StagePageKind list = kind == 4 ? StagePageKind::Ecg : static_cast<StagePageKind>(std::clamp(kind, 1, 3));
    const TStageRow* entry = state.stageTables.PageEntry(list, pageIndex);
    const TStageRow* row = entry ? state.stageTables.EventRow(list, entry->EventIndex) : nullptr;
    if (!entry || !row || kind < 1 || kind > 4) {
        DrawStageLineTexts(dc, box, -1, 0, 0, true);
        return;
    }
    // The printed beat lies BeatStep steps of 800 after the window start. For example, a start of
    // 40000 with step 3 gives 42400. The sum is long long so it cannot overflow.
    const long long position = static_cast<long long>(row->WindowStart) + static_cast<long long>(row->BeatStep) * 800;
    const int e = entry->EventIndex;
    // An entry whose event is at or past the recorded event count draws the outline only.
    DrawStageLineTexts(dc, box, e, state.eventCount, position, e >= state.eventCount);
}

void CPrintMenuView::DrawCurrentStageLine(CDC* dc, const RECT& box, int, int, int)
{
    const TPrintJobState& state = m_Study.GetPrintJobState();
    // The step is clamped to 1 to 12 before it offsets the position.
    const int step = std::clamp(state.currentEcgBeatStep, 1, 12);
    long long position = 0;
    int e = 0;
    if (state.flags.PrintLastSecondsJob) {
        // In a last-seconds job, the beat lies 10000 before the end plus the step offset; an end
        // of 50000 with step 2 gives 41600. The stage is looked up at that same position.
        position = static_cast<long long>(state.lastSecondsEnd.value_or(m_Study.GetDisplayedSamples())) + step * 800 - 10000;
        e = GetStageIndexAt(static_cast<int>(std::clamp<long long>(position, INT_MIN, INT_MAX)));
    } else {
        const long long current = m_Study.GetCurrentPosition();
        position = current + step * 800;
        // Here the stage is looked up at the current position before the offset. Only the offset
        // position is mapped to the recording.
        e = GetStageIndexAt(static_cast<int>(std::min<long long>(current, INT_MAX)));
        position = MapToRecordingPosition(static_cast<int>(std::min<long long>(position, INT_MAX)));
    }
    DrawStageLineTexts(dc, box, e, static_cast<int>(m_Study.GetErgoEventArray().size()), position, false);
}

void CPrintMenuView::DrawPositionStageLine(CDC* dc, const RECT& box, unsigned int position)
{
    const int p = static_cast<int>(std::min<unsigned int>(position, INT_MAX));
    DrawStageLineTexts(dc, box, GetStageIndexAt(p), static_cast<int>(m_Study.GetErgoEventArray().size()),
                       MapToRecordingPosition(p), false);
}

void CPrintMenuView::DrawStageLineTexts(CDC* dc, const RECT& box, int e, int eventCount, long long position,
                                        bool outlineOnly)
{
    // The origin moves to the box's corner, so the frame and fields use box-relative coordinates.
    // The frame is always drawn.
    const OriginScope origin(*dc, box);
    const DrawStateScope drawState(*dc);
    const int w = Width(box);
    const int h = Height(box);
    dc->MoveTo(0, 0);
    dc->LineTo(w, 0);
    dc->LineTo(w, h);
    dc->LineTo(0, h);
    dc->LineTo(0, 0);
    if (outlineOnly || !(m_Study.IsStoredStudy() || m_Study.IsTestStarted()))
        return;

    const std::vector<TErgoEvent>& events = m_Study.GetErgoEventArray();
    // Events are used only up to the smaller of the given count and the array's size.
    const int n = std::min(eventCount, static_cast<int>(events.size()));
    const TErgoEvent* stage = e >= 0 && e < n ? &events[static_cast<size_t>(e)] : nullptr;
    // The row that closed the page's stage (for a comment, the stage it lies in): its time ends
    // the stage, its pressures are the ones the stage's prompt named it for. The stage the test
    // ended in has none, whatever comments follow it.
    const std::optional<std::size_t> closing =
        stage ? zave::exercise::ClosingRowOf(events, static_cast<size_t>(e)) : std::nullopt;
    // A stage with no closing row is the stage the test ended in. It shows no METs and no
    // duration.
    const bool last = stage && !closing;
    const TErgoEvent* next = closing && *closing < static_cast<size_t>(n) ? &events[*closing] : nullptr;
    // The pressure is a blank when there is no closing row in range, "-" when that row holds no
    // reading, and the number otherwise.
    const auto pressure = [next](int TErgoEvent::*value) {
        if (!next)
            return std::string(" ");
        return zave::exercise::HasReading(*next) ? FormatCLocale("%d", next->*value) : std::string("-");
    };

    dc->SelectObject(PrintFont(350));
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(kLineColor);
    // Fields sit on a grid of one twentieth of the width; with w 20000, column 6 starts at 6100.
    const int k = std::abs(w) / 20;
    // Each field ends before the next one drawn, whatever its length in this language.
    std::vector<std::pair<int, std::string>> fields;
    const auto at = [&](int column, const std::string& text) { fields.emplace_back(100 + column * k, text); };

    at(0, FormatResourceString(2213, pressure(&TErgoEvent::systolic).c_str()));
    at(2, FormatResourceString(2214, pressure(&TErgoEvent::diastolic).c_str()));
    at(4, zave::stage_names::ProtocolDisplayName(m_Study.GetErgoProtocolName()));
    at(6, stage ? zave::stage_names::StageDisplayName(stage->name) : std::string());
    if (stage && !last && stage->mets >= 0) {
        // METs are stored in tenths, so 75 prints as 7.5. Depending on the preference, either METs
        // or the value from MetsToVo2 is shown.
        const double mets = stage->mets / 10.0;
        const std::string text = m_Study.GetPreferedMET()
                                     ? FormatCLocale("%.1f%s", mets, FormatCLocale(" (%s)", ResText(2204).c_str()).c_str())
                                     : FormatCLocale("%.1f%s", MetsToVo2(mets),
                                                     FormatCLocale(" (%s)", ResText(2297).c_str()).c_str());
        // This field sits 800 right of column 8, outside the grid.
        fields.emplace_back(100 + 8 * k + 800, text);
    }
    if (!last)
        at(11, FormatResourceString(
                   2215, stage && next ? MinutesSeconds(static_cast<long long>(next->time) - stage->time).c_str() : "00:00"));
    // The beat time is left out only for the last stage of a test that has not started.
    if (!last || m_Study.IsTestStarted())
        at(14, FormatResourceString(4464, MinutesSeconds(position).c_str()));
    // For the last stage, the test time shows only when not scanning. Otherwise it also shows for
    // a stored study.
    const bool testTime = last ? !m_Study.IsScanning() : m_Study.IsStoredStudy() || !m_Study.IsScanning();
    // The test's length as its clock counted it, never the recording's.
    if (testTime)
        at(16, FormatResourceString(2216, MinutesSeconds(zave::exercise::FinalTestClock(
                                              events, static_cast<int>(std::min<unsigned>(m_Study.GetTestTime(), INT_MAX))))
                                              .c_str()));
    // Fields are added in rising x, so each is clipped kLabelGap before the next field's x. The
    // last one runs to w-100.
    for (size_t i = 0; i < fields.size(); ++i)
        TextOutBefore(*dc, fields[i].first, -100, fields[i].second,
                      i + 1 < fields.size() ? fields[i + 1].first - kLabelGap : w - 100);
}
