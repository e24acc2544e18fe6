/*
 * Turns a set of per-second trends into the thirteen charts of the bar and maps between chart
 * times and review positions. CreateCharts must run first, since it sizes each chart and ties it
 * to this object. SetTendencies then plots the heart rate and selects the ST parameter.
 * OnSelectParameter and ShowParameter replot the lead charts. Clicks and drags arrive through
 * MoveDocumentTo and SetDragging, and the frame answers each position change with SetCurrentTime.
 * In a segmented study both directions go through the event rows and the stage files' first
 * frames.
 */
#include "zave/analysis/tendencies_bar_rules.h"

#include "zave/core/helpers.h"

#include <algorithm>

namespace zave::analysis {

// The list's texts as the charts have always shown them, with their blanks.
const std::array<TrendParameter, kTrendParameterCount> kTrendParameters = {{
    {"  P          [mV]", 0.2, -0.2, 1000},
    {"  Q          [mV]", 0.04, -1.0, 1000},
    {"  R          [mV]", 2.0, 0, 1000},
    {"  S          [mV]", 0.04, -1.0, 1000},
    {"  T          [mV]", 1.0, -1.0, 1000},
    {"  QRS     [mV]", 3.0, 0, 1000},
    {"  ST        [mV]", 0.5, -0.5, 1000},
    {"  STs      [V/seg]", 10.0, -10.0, 1000},
    {"  Pd        [mseg]", 200, 0, 1},
    {"  QRSd   [mseg]", 200, 0, 1},
    {"  Td        [mseg]", 300, 0, 1},
    {"  PRseg  [mseg]", 200, 0, 1},
    {"  PRint    [mseg]", 300, 0, 1},
    {"  QT        [mseg]", 500, 0, 1},
}};

TendenciesBarRules::TendenciesBarRules(TendenciesBarHost& host) : m_Host(host) {}

// The order of the heart-rate calls matters. SetRange rebuilds a lead background, which clears the
// plot and the heart-rate flag. SetTitle(…, true) then rebuilds the heart-rate background.
// DrawHeartRateScale must come last, because every rebuild forgets the scale.
void TendenciesBarRules::CreateCharts(const Titles& titles)
{
    for (TendencyChart& chart : m_Charts)
        chart.SetOwner(this);
    TendencyChart& heartRate = m_Charts[0];
    heartRate.SetClientSize(kHeartRateChart.right - kHeartRateChart.left, kHeartRateChart.bottom - kHeartRateChart.top);
    heartRate.SetHeartRateLabels(titles.systolic, titles.diastolic);
    heartRate.BuildHeartRateBackground();
    heartRate.SetHeartRateFlag(true);
    heartRate.UseHeartRateLayout();
    heartRate.SetRange(0, 240, 0);
    heartRate.SetTitle(titles.heartRate, true);
    heartRate.DrawHeartRateScale();
    for (int k = 1; k < kCharts; ++k) {
        const RECT r = LeadChartRect(k);
        m_Charts[k].SetClientSize(r.right - r.left, r.bottom - r.top);
        m_Charts[k].BuildBackground();
        m_Charts[k].SetTitle(titles.leads[k - 1], false);
    }
    // The next SetCurrentTime then places the cursor on every chart before any stage mapping.
    m_FirstCall = true;
}

void TendenciesBarRules::SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies)
{
    m_Tendencies = std::move(tendencies);
    const DWORD length = m_Host.GetRecordingLength();
    TendencyChart& heartRate = m_Charts[0];
    // CreateCharts' SetRange left the flag cleared, so it is set again here.
    heartRate.SetHeartRateFlag(true);
    heartRate.SetLengthSeconds(int(length / 1000));
    heartRate.DrawTimeLabels();
    const std::vector<float> empty;
    const std::vector<float>& series = m_Tendencies ? m_Tendencies->m_HeartRate : empty;
    // Raw() is sized by SetPointCount, so it must come before the copy. The span must be set
    // before DrawSeries, which draws nothing with a span of 0 and derives its pixels per ms from
    // it.
    heartRate.SetPointCount(int(series.size()));
    heartRate.SetSpan(float(length));
    heartRate.SetEventsFlag(!m_Host.GetErgoEventArray().empty());
    std::copy(series.begin(), series.end(), heartRate.Raw().begin());
    heartRate.DrawSeries();
    // Every new set of trends goes back to the ST parameter, whatever was chosen before.
    OnSelectParameter(kStParameter);
}

void TendenciesBarRules::OnSelectParameter(int index)
{
    m_Selected = index;
    m_Host.SetSelectedTrendParameter(index);
    // The host learns the choice even for -1; an index out of range leaves the lead charts as they
    // were.
    if (index < 0 || index >= kTrendParameterCount)
        return;
    m_RangeMaximum = kTrendParameters[index].maximum;
    m_RangeMinimum = kTrendParameters[index].minimum;
    const std::vector<float> empty;
    ShowParameter(m_Tendencies ? m_Tendencies->m_Parameters[index] : empty, kTrendParameters[index].divisor);
}

void TendenciesBarRules::ShowParameter(const std::vector<float>& series, double divisor)
{
    for (int k = 1; k < kCharts; ++k)
        m_Charts[k].SetRange(m_RangeMinimum, m_RangeMaximum, 0);
    // The series interleaves the leads: value j of lead L is at j * kLeadCount + L. A trailing
    // incomplete row is dropped.
    const std::size_t rows = series.size() / CErgoTendencies::kLeadCount;
    const float span = float(m_Host.GetRecordingLength());
    for (int lead = 0; lead < CErgoTendencies::kLeadCount; ++lead) {
        TendencyChart& chart = m_Charts[lead + 1];
        chart.SetPointCount(int(rows));
        chart.SetSpan(span);
        for (std::size_t j = 0; j < rows; ++j)
            chart.Raw()[j] = float(series[j * CErgoTendencies::kLeadCount + lead] / divisor);
        chart.DrawSeries();
    }
    // SetRange cleared every plot and its cursor read-out. Resending the current position makes
    // the frame answer with SetCurrentTime, which sets the cursors again.
    MoveDocumentTo(m_Host.GetCurrentPosition());
}

void TendenciesBarRules::SetDragging(bool dragging)
{
    // Both the start and the end of a drag arm the search, so the first dragged move records the
    // interval it began in.
    m_IntervalSearchPending = true;
    m_Dragging = dragging;
}

int TendenciesBarRules::IntervalStart(int i) const
{
    const std::vector<TErgoEvent>& rows = m_Host.GetErgoEventArray();
    int s = i;
    // Comment rows (negative stage) are skipped back to their stage row; row 0 is always a start.
    // With stages 0, 1, -1, 2, IntervalStart(2) is 1.
    while (s > 0 && rows[s].stage < 0)
        --s;
    return s;
}

int TendenciesBarRules::FindInterval(UINT time) const
{
    const std::vector<TErgoEvent>& rows = m_Host.GetErgoEventArray();
    // The first matching interval wins. The result is -1 before the first row's time, at or after
    // the last row's time, or with fewer than two rows.
    for (int i = 0; i + 1 < int(rows.size()); ++i)
        if (UINT(rows[IntervalStart(i)].time) <= time && time < UINT(rows[i + 1].time))
            return i;
    return -1;
}

void TendenciesBarRules::MoveDocumentTo(UINT time)
{
    const std::vector<TErgoEvent>& rows = m_Host.GetErgoEventArray();
    const int n = int(rows.size());
    if (!m_Host.IsSegmentedStudy() || n == 0) {
        if (m_Dragging)
            m_DraggedTime = time;
        m_Host.SetCurrentPosition(time);
        return;
    }

    const std::vector<int> firstFrames = m_Host.GetFirstFrames();
    const auto firstFrame = [&](int i) -> std::optional<DWORD> {
        if (i < 0 || i >= int(firstFrames.size()))
            return std::nullopt;
        return DWORD(firstFrames[i]);
    };
    // A click finds the stage file of its time as a drag does, so that it lands in the
    // joined recording where that time was recorded.
    const int found = FindInterval(time);
    // Worked click: rows at 0, 60000 and 120000 ms, files starting at frames 0, 50000 and 95000. A
    // time of 70000 finds interval 1, f becomes -1 when not dragging, and the position becomes
    // frame 50000.
    int f = found >= 0 ? found : n - 2;
    const std::optional<DWORD> target = found >= 0 ? firstFrame(IntervalStart(found)) : std::nullopt;
    const bool afterLast = UINT(rows[n - 1].time) < time;
    if (m_Dragging) {
        m_DraggedTime = time;
        if (m_IntervalSearchPending) {
            // Only the first dragged move after SetDragging records where the drag began.
            m_RememberedInterval = std::int16_t(found >= 0 ? IntervalStart(found) : n - 2);
            m_IntervalSearchPending = false;
        }
    } else {
        f = -1;
    }

    // A time at or before the first row goes to the start of the joined recording. A time past the
    // last row goes to the last stage file, or to the time itself when no such file is loaded.
    if (time <= UINT(rows[0].time)) {
        m_Host.SetCurrentPosition(0);
    } else if (afterLast) {
        m_Host.SetCurrentPosition(firstFrame(n - 1).value_or(time));
    } else if (m_RememberedInterval == f) {
        // A drag inside the interval it began in leaves the review where it is.
        m_Host.SetCurrentPosition(m_Host.GetCurrentPosition());
    } else {
        m_Host.SetCurrentPosition(target.value_or(time));
        // After a jump the remembered interval is 100, so the hold above applies again only to an
        // interval index of 100.
        m_RememberedInterval = 100;
    }
}

void TendenciesBarRules::SetCurrentTime(DWORD position)
{
    // During a drag the cursor follows the dragged time, not the host's position.
    UINT p = position;
    if (m_Dragging)
        p = m_DraggedTime;
    bool show = true;
    // Chart 0 needs a cursor before GetCursorTime can be read below.
    if (m_FirstCall)
        for (TendencyChart& chart : m_Charts)
            chart.SetCursorTime(p);

    const std::vector<TErgoEvent>& rows = m_Host.GetErgoEventArray();
    const int n = int(rows.size());
    if (!m_Dragging && m_Host.IsSegmentedStudy() && n > 0) {
        // The cursor stands at the start of the stage whose file holds the position; the last
        // 250 frames of a file count for the next one.
        const int ct = m_Charts[0].GetCursorTime();
        const std::vector<int> firstFrames = m_Host.GetFirstFrames();
        int k = -1;
        // k is the last file starting before p + 250. With files at 0 and 50000, a p of 49800
        // gives k = 1. The 64-bit compare keeps p + 250 from wrapping.
        for (int j = 0; j < n && j < int(firstFrames.size()) && std::int64_t{firstFrames[j]} < std::int64_t{p} + 250; ++j)
            k = j;
        // k of -1 counts as the first stage. When the cursor already lies strictly inside the
        // stage found, it is left where it is rather than snapped to the stage's start.
        if (k < n - 1) {
            const int at = std::max(k, 0);
            p = UINT(rows[at].time);
            if (!m_FirstCall && rows[at].time < ct && ct < rows[at + 1].time)
                show = false;
        } else {
            p = UINT(rows[n - 1].time);
            if (!m_FirstCall && rows[n - 1].time < ct)
                show = false;
        }
    }
    if (show) {
        for (TendencyChart& chart : m_Charts)
            chart.SetCursorTime(p);
        // The time is shown as minutes and seconds; for example, 125000 ms gives "02:05  ".
        m_TimeText = FormatCLocale("%02d:%02d  ", int(p / 1000 / 60), int(p / 1000 % 60));
    }
    m_FirstCall = false;
}

}  // namespace zave::analysis
