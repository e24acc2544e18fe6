// The results pages: the per-second trend of one chosen beat measurement in each of the twelve
// leads under the heart-rate trend, for the whole test.

#include "zave/analysis/ergo_tendencies.h"
#include "zave/core/helpers.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/stage_table_rows.h"

#include "page_constants.h"

#include <algorithm>

using namespace zave::print;

namespace {

// Chart j draws lead j-1 of each interleaved series, with kLeadNames[j-1] as its label.
constexpr const char* kLeadNames[12] = {"D1", "D2", "D3", "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5", "V6"};
constexpr unsigned kPageTitle = 3000;
constexpr unsigned kHeartRateTitle = 3008;

constexpr int kChartLeft = 2000;
constexpr int kChartRight = 20000;
constexpr int kHeartRateTop = -3200;
constexpr int kHeartRateBottom = -6200;
// Y grows negative down the page: the heart-rate chart spans -3200 to -6200. LeadChartTop(1) is
// -7300, LeadChartTop(7) is -16600 after the extra 300, and chart 12 spans -24100 to -25300.
constexpr int kLeadChartHeight = 1200;

// The top of lead chart j (1 to 12): 1100 under the heart-rate chart, 300 between charts and
// 300 more after the sixth.
int LeadChartTop(int j) { return kHeartRateBottom - 1100 - (j - 1) * (kLeadChartHeight + 300) - (j > 6 ? 300 : 0); }

}  // namespace

namespace zave::print {

std::optional<TResultsAxis> ResultsItemAxis(int item)
{
    static const TResultsAxis axes[14] = {
        {0.2f, -0.2f, "Mid", 1, 3010},  {0, -1, "Top", 2, 3011},      {2, 0, "Bottom", 1, 3012},
        {0, -1, "Top", 2, 3013},        {1, -1, "Mid", 1, 3014},      {3, 0, "Bottom", 2, 3015},
        {0.5f, -0.5f, "Mid", 2, 3016},  {10, -10, "Mid", 0, 3017},    {200, 0, "Bottom", 0, 3018},
        {200, 0, "Bottom", 0, 3019},    {300, 0, "Bottom", 0, 3020},  {200, 0, "Bottom", 0, 3021},
        {300, 0, "Bottom", 0, 3022},    {500, 0, "Bottom", 0, 3023},
    };
    // Items outside 0 to 13 have no axis. Title ids run from 3010 to 3023 in item order.
    if (item < 0 || item >= 14)
        return std::nullopt;
    return axes[item];
}

}  // namespace zave::print

void CPrintMenuView::DrawResultsPage(CDC* dc, CPrintInfo* info, int item)
{
    // An incomplete test prints nothing on this page, not even the header or the footer.
    if (!m_Study.IsTestComplete())
        return;
    // The item is stored in the job state because DrawResultsLeadTrend reads it from there, not
    // from a parameter.
    m_Study.GetPrintJobState().resultsItem = item;
    const RECT page = info->m_rectDraw;
    const int body = DrawPlainInstitutionHeader(dc, info, FALSE);
    // The drawing top is moved 1000 below where the header ends. The title band is placed from
    // this top, and the rectangle is restored before the footer.
    info->m_rectDraw.top = body - 1000;
    // Each lead chart takes its axis before its curve, so one drawing is right from the start.
    DrawResultsBody(dc, info);
    info->m_rectDraw = page;
    DrawStudyFooter(dc, info, TRUE);
}

std::shared_ptr<const CErgoTendencies> CPrintMenuView::GetResultsTrends()
{
    // Without a job trends slot, the trends are computed again on every call. With one, they are
    // computed once per job. A null result is also kept, because computed is set either way.
    if (!m_Plan.trends)
        return m_Study.ComputePrintTendencies();
    TPrintJobTrends& job = *m_Plan.trends;
    if (!job.computed) {
        job.trends = m_Study.ComputePrintTendencies();
        job.computed = true;
    }
    return job.trends;
}

void CPrintMenuView::DrawResultsBody(CDC* dc, CPrintInfo* info)
{
    const std::shared_ptr<const CErgoTendencies> trends = GetResultsTrends();
    const CErgoTendencies empty;
    // Without trends, an empty set is drawn, so every chart gets axes but no points.
    const CErgoTendencies& t = trends ? *trends : empty;
    const std::vector<TErgoEvent>& events = m_Study.GetErgoEventArray();

    CErgoPlotTendenciesWndPrint& rate = m_TrendCharts[0];
    rate.SetPrintArea(*dc, info, kChartLeft, kHeartRateTop, kChartRight, kHeartRateBottom, true,
                      FormatResourceString(kHeartRateTitle));
    rate.DrawValueAxis(*dc, 0, 240, "Bottom", 0);
    rate.SetPointCount(static_cast<int>(t.m_HeartRate.size()));
    std::copy(t.m_HeartRate.begin(), t.m_HeartRate.end(), rate.Points().begin());
    rate.DrawTimeAxis(*dc);
    rate.DrawCurve(*dc);
    rate.DrawTrend(*dc, events);

    // Each parameter series interleaves kLeadCount values per second. The longest series sets the
    // seconds of every lead chart; a series of 60·kLeadCount values gives 60.
    size_t rows = 0;
    for (const std::vector<float>& series : t.m_Parameters)
        rows = std::max(rows, series.size() / CErgoTendencies::kLeadCount);
    const int seconds = static_cast<int>(rows);
    for (int j = 1; j <= 12; ++j) {
        CErgoPlotTendenciesWndPrint& chart = m_TrendCharts[static_cast<size_t>(j)];
        const int top = LeadChartTop(j);
        chart.SetPrintArea(*dc, info, kChartLeft, top, kChartRight, top - kLeadChartHeight, false, kLeadNames[j - 1]);
        chart.SetPointCount(seconds);
        chart.DrawStageMarks(*dc, events);
        if (j == 12)
            chart.DrawTimeAxis(*dc);
        DrawResultsLeadTrend(dc, chart, t, j - 1);
    }
    // After the loop, chart 6, the last chart before the wider gap, also gets a time axis, closing
    // the first block of six.
    m_TrendCharts[6].DrawTimeAxis(*dc);

    // The page title and the item's title under the heart-rate chart.
    const DrawStateScope state(*dc);
    const RECT& r = info->m_rectDraw;
    const int w = Width(r);
    const RECT band{r.left + 300, r.top - 700, r.left + 300 + w - 600, r.top - 1400};
    dc->FillSolidRect(&band, kTitleBand);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->SelectObject(PrintFont(500, FW_BOLD));
    dc->TextOut(r.left + w / 2, r.top - 800, FormatResourceString(kPageTitle));
    dc->SelectObject(PrintFont(400, FW_BOLD));
    // m_ResultsTitle is set by the lead charts' calls. It is drawn after the loop, so it shows the
    // current item's title, or the previous one when the item is unknown.
    dc->TextOut(r.left + w / 2, kHeartRateBottom - 600, m_ResultsTitle);
}

void CPrintMenuView::DrawResultsLeadTrend(CDC* dc, CErgoPlotTendenciesWndPrint& chart, const CErgoTendencies& trends,
                                          int lead)
{
    const int item = m_Study.GetPrintJobState().resultsItem;
    const std::optional<TResultsAxis> axis = ResultsItemAxis(item);
    if (axis)
        m_ResultsAxis = *axis;
    // The curve follows the axis, so the axis is set first; an unknown item keeps the axis of
    // the item before it and draws no curve.
    chart.DrawValueAxis(*dc, m_ResultsAxis.minimum, m_ResultsAxis.maximum, m_ResultsAxis.zero, m_ResultsAxis.decimals);
    if (!axis || lead < 0 || lead >= CErgoTendencies::kLeadCount)
        return;
    const std::vector<float>& series = trends.m_Parameters[static_cast<size_t>(item)];
    // Items flagged as millivolts are divided by 1000 before plotting.
    const float divisor = ResultsItemInMillivolts(item) ? 1000.0f : 1.0f;
    std::vector<float>& points = chart.Points();
    for (size_t s = 0; s < points.size(); ++s) {
        const size_t index = static_cast<size_t>(lead) + CErgoTendencies::kLeadCount * s;
        // Lead 2 at second 3 reads index 2 + 3·kLeadCount. Seconds beyond the series plot as 0.
        points[s] = index < series.size() ? series[index] / divisor : 0.0f;
    }
    chart.DrawCurve(*dc);
    m_ResultsTitle = FormatResourceString(axis->titleId);
}
