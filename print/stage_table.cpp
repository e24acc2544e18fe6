// The stage table of the first report page: the study's details and one ruled row per stage
// and comment, with the load, heart rate, pressures, pressure-rate product and oxygen uptake or
// METs at the end of each stage.

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/stage_table_rows.h"

#include "label_layout.h"
#include "print_texts.h"
#include "page_constants.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

using namespace zave::print;

namespace {

constexpr int kColumnX[8] = {800, 2500, 7200, 9600, 11100, 13300, 15500, 17200};
constexpr unsigned kHeaderIds[8] = {2197, 2198, 2199, 2200, 2201, 2202, 2203, 2299};
constexpr const char* kHeaderFormats[8] = {"  %-10s", "  %-20s", "  %-15s", "  %-10s",
                                           "  %-20s", "  %-20s", "  %-10s", "   %-10s"};
constexpr COLORREF kHeaderBand = RGB(210, 210, 210);
constexpr COLORREF kValueColor = RGB(0, 0, 250);
constexpr COLORREF kUnitColor = RGB(50, 0, 250);
constexpr int kMaxHeartRate = 500;
constexpr int kRightPairX = 10300;  // the labels of the details' right column

// The time since the origin as mm:ss (minutes modulo 60); a time before it gets a minus sign.
std::string ElapsedText(int ms, int origin)
{
    const int seconds = (ms - origin) / 1000;
    const int a = std::abs(seconds);
    return FormatCLocale("%s%02d:%02d", seconds < 0 ? "-" : "", a / 60 % 60, a % 60);
}

int StageTableBottom(int t, int events) { return t + 4700 + 500 * events; }

}  // namespace

namespace zave::print {

std::vector<TStageTableRow> BuildStageTableRows(const std::vector<TErgoEvent>& events, bool preferedMET)
{
    // A stage's row: its own name, load and METs with the time, heart rate and pressures of the
    // row that closed it (the next one that is not a comment); a stage closed without a reading
    // prints a dash. Comments get rows of their own; the last row only closes the last stage.
    // The printed clock starts at the second row: the basal rows share one time, so the basal
    // lines print 00:00 rather than a time before the test's start.
    std::vector<TStageTableRow> rows;
    const int origin = events.size() >= 2 ? events[1].time : 0;
    const auto timeColumn = [origin](const TErgoEvent& e) { return FormatCLocale("  %-10s", ElapsedText(e.time, origin).c_str()); };
    std::size_t k = 0;
    while (k + 1 < events.size()) {
        const TErgoEvent& m = events[k];
        std::size_t l = k + 1;
        for (; l < events.size() && events[l].stage < 0; ++l) {
            const TErgoEvent& comment = events[l];
            TStageTableRow row;
            row.comment = true;
            row.columns[0] = timeColumn(comment);
            row.columns[1] = FormatCLocale(" %-20s", zave::stage_names::StageDisplayName(comment.name).c_str());
            row.columns[2] = FormatCLocale("%9s", comment.loadText.c_str());
            rows.push_back(row);
        }
        if (l >= events.size())
            break;
        const TErgoEvent& end = events[l];
        TStageTableRow row;
        row.columns[0] = timeColumn(end);
        row.columns[1] = FormatCLocale(" %-20s", zave::stage_names::StageDisplayName(m.name).c_str());
        if (m.stage >= 0) {
            const bool rateKnown = end.heartRate <= kMaxHeartRate;
            const bool reading = zave::exercise::HasReading(end);
            row.columns[2] = FormatCLocale(" %9s", m.loadText.c_str());
            row.columns[3] = FormatCLocale("  %5d", rateKnown ? end.heartRate : 0);
            row.columns[4] = reading ? FormatCLocale(" %10d", end.systolic) : FormatCLocale(" %10s", "-");
            row.columns[5] = reading ? FormatCLocale(" %10d", end.diastolic) : FormatCLocale(" %10s", "-");
            row.columns[6] = reading ? FormatCLocale(" %5d", rateKnown ? end.heartRate * end.systolic : 0)
                                     : FormatCLocale(" %5s", "-");
            if (m.mets != -1) {
                const double tenths = preferedMET ? m.mets : MetsToVo2(m.mets);
                row.columns[7] = FormatCLocale("    %.1f", tenths / 10);
            }
        } else {
            row.comment = true;
        }
        rows.push_back(row);
        k = l;
    }
    return rows;
}

std::vector<int> StageTablePageRows(int t, int events, int rows)
{
    rows = std::max(0, rows);
    if (StageTableBottom(t, events) <= kStageTableBottomLimit)
        return {rows};
    // Row i of a page is ruled 1600 + 500 i under its column header band.
    const auto fitting = [](int band) {
        const int room = kStageTableBottomLimit - band - 1600;
        return room < 0 ? 0 : room / 500 + 1;
    };
    std::vector<int> pages{std::min(rows, fitting(t + 4100))};
    const int each = std::max(1, fitting(kStageTableContinuedTop));
    for (int left = rows - pages.front(); left > 0; left -= each)
        pages.push_back(std::min(left, each));
    return pages;
}

std::string StageTableLoadUnit(const std::string& loadType, bool preferedKM, bool preferedW)
{
    if (loadType == "Treadmill" || loadType == "Treadmill_Rampa")
        return preferedKM ? "    (km/h-%)" : "      (mi/h-%)";
    return preferedW ? "      (W)" : " (Kgm/min)";
}

}  // namespace zave::print

int CPrintMenuView::GetStageTableHeight() const
{
    return static_cast<int>(m_Study.GetErgoEventArray().size()) * 500 + 4200;
}

std::vector<int> CPrintMenuView::GetStageTablePageRows()
{
    // A table that does not fit leaves the history group to a later page, so it starts right
    // under the patient header (the institution header of page 1 is 3100 deep).
    const std::vector<TErgoEvent>& events = m_Study.GetErgoEventArray();
    const int rows = static_cast<int>(BuildStageTableRows(events, m_Study.GetPreferedMET()).size());
    return StageTablePageRows(3100 + ReportPatientHeaderHeight(), static_cast<int>(events.size()), rows);
}

int CPrintMenuView::DrawStageTable(CDC* dc, CPrintInfo* info, int t)
{
    DrawStageTableDetails(dc, info, t);
    const int n = static_cast<int>(m_Study.GetErgoEventArray().size());
    return DrawStageTableBody(dc, t + 4100, 0, n, StageTableBottom(t, n));
}

int CPrintMenuView::DrawStageTableStart(CDC* dc, CPrintInfo* info, int t, int rows)
{
    DrawStageTableDetails(dc, info, t);
    return DrawStageTableBody(dc, t + 4100, 0, rows, t + 5200 + 500 * rows);
}

int CPrintMenuView::DrawStageTableRows(CDC* dc, int top, int first, int count)
{
    return DrawStageTableBody(dc, top, first, count, top + 1100 + 500 * count);
}

void CPrintMenuView::DrawStageTableDetails(CDC* dc, CPrintInfo* info, int t)
{
    const DrawStateScope state(*dc);
    const RECT r = info->m_rectDraw;
    const int w = Width(r);
    const CFont titleFont = PrintFont(600, FW_BOLD);
    const CFont labelFont = PrintFont(400, FW_BOLD);
    const CFont valueFont = PrintFont(400, FW_NORMAL);
    dc->SetTextAlign(TA_LEFT | TA_TOP);

    const RECT band{r.left + 300, -t - 700, r.left + 300 + w - 600, -t - 1400};
    dc->FillSolidRect(&band, kTitleBand);
    dc->SelectObject(titleFont);
    dc->SetTextColor(kValueColor);
    const std::string title = ResText(2191);
    dc->TextOut(r.left + (w - dc->GetTextExtent(title).cx) / 2, -t - 750, title);

    // Who performed the study, and when.
    dc->SelectObject(valueFont);
    const std::optional<std::tm> when = m_Study.GetStudyDateTime();
    std::string date;
    if (when)
        date = FormatPrintDay(DateOf(*when));
    const std::string performed = FormatResourceString(2192, date.c_str(), m_Study.GetAttendantName().c_str());
    dc->TextOut(700, -t - 1700, performed);
    if (when) {
        const std::string time = FormatCLocale("%02d:%02d", when->tm_hour, when->tm_min);
        dc->TextOut(static_cast<int>(dc->GetTextExtent(performed).cx) + 1200, -t - 1700,
                    FormatResourceString(2194, time.c_str()));
    }

    const auto pair = [&](unsigned label, int x, int valueShift, int y, const std::string& value) {
        const std::string text = ResText(label);
        dc->SelectObject(valueFont);
        const int width = static_cast<int>(dc->GetTextExtent(text).cx);
        dc->SelectObject(labelFont);
        dc->SetTextColor(kLabelColor);
        dc->TextOut(x, y, text);
        // The label is drawn bold, wider than the width the value's place is measured with: the
        // value keeps its place unless the label would reach it.
        const int labelEnd = x + static_cast<int>(dc->GetTextExtent(text).cx);
        dc->SelectObject(valueFont);
        dc->SetTextColor(kValueColor);
        // A value of the left column ends before the right column's label.
        const int right = x < kRightPairX ? kRightPairX - kLabelGap : r.left + w - 300;
        TextOutBefore(*dc, std::max(width + valueShift, labelEnd + kLabelGap), y, value, right);
    };
    pair(2222, 700, 1000, -t - 2400, m_Study.GetOperator());
    pair(2195, kRightPairX, 10400, -t - 2400, zave::stage_names::ProtocolDisplayName(m_Study.GetErgoProtocolName()));
    pair(2224, 700, 1000, -t - 2900, m_Study.GetReferringPhysician());
    pair(2196, kRightPairX, 10400, -t - 2900, m_Study.GetDescription());

    info->m_rectDraw.top = -t;
}

int CPrintMenuView::DrawStageTableBody(CDC* dc, int top, int first, int count, int bottom)
{
    const DrawStateScope state(*dc);
    const CFont labelFont = PrintFont(400, FW_BOLD);
    const CFont valueFont = PrintFont(400, FW_NORMAL);
    const CFont unitFont = PrintFont(300, FW_NORMAL);
    dc->SetTextAlign(TA_LEFT | TA_TOP);

    // The header band, the column headers and their units.
    dc->SelectObject(labelFont);
    const int right = kColumnX[7] + static_cast<int>(dc->GetTextExtent(ResText(2297)).cx) + 400;
    const RECT header{kColumnX[0], -top, right, -top - 1100};
    dc->FillSolidRect(&header, kHeaderBand);
    dc->SetTextColor(kLabelColor);
    for (int c = 0; c < 8; ++c)
        dc->TextOut(kColumnX[c], -top - 150, FormatCLocale(kHeaderFormats[c], ResText(kHeaderIds[c]).c_str()));
    const bool mets = m_Study.GetPreferedMET();
    const std::pair<int, std::string> units[] = {
        {2, StageTableLoadUnit(m_Study.GetLoadType(), m_Study.GetPreferedKM(), m_Study.GetPreferedW())},
        {3, FormatCLocale(" (%s)", ResText(2302).c_str())},
        {4, "    (mmHg)"},
        {5, "    (mmHg)"},
        {7, mets ? FormatCLocale("   (%s)", ResText(2204).c_str()) : FormatCLocale(" (%s)", ResText(2297).c_str())},
    };
    dc->SelectObject(unitFont);
    dc->SetTextColor(kUnitColor);
    for (const auto& [c, text] : units)
        dc->TextOut(kColumnX[c] + 300, -top - 650, text);

    dc->SelectObject(valueFont);
    dc->SetTextColor(kValueColor);
    dc->SelectObject(CPen());
    const std::vector<TStageTableRow> rows = BuildStageTableRows(m_Study.GetErgoEventArray(), mets);
    const int last = std::min(first + std::max(0, count), static_cast<int>(rows.size()));
    for (int i = std::max(0, first); i < last; ++i) {
        const TStageTableRow& row = rows[static_cast<size_t>(i)];
        const int rr = i - first;
        const int y = -top - (row.comment ? 1200 : 1150) - 500 * rr;
        for (size_t c = 0; c < row.columns.size(); ++c)
            if (!row.columns[c].empty())
                dc->TextOut(kColumnX[c], y, row.columns[c]);
        dc->MoveTo(kColumnX[0], -top - 1600 - 500 * rr);
        dc->LineTo(right, -top - 1600 - 500 * rr);
    }

    for (const int x : kColumnX) {
        dc->MoveTo(x, -top);
        dc->LineTo(x, -bottom);
    }
    dc->MoveTo(right, -top);
    dc->LineTo(right, -bottom);
    dc->MoveTo(kColumnX[0], -top);
    dc->LineTo(right, -top);
    dc->MoveTo(kColumnX[0], -bottom);
    dc->LineTo(right, -bottom);
    return -bottom;
}
