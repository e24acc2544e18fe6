// The report text pages: the physician's findings report read from the study's findings file,
// its composed sentences as the study's values make them now, planned in five groups over pages
// 1 to 6 (after the pages a long stage table takes) and drawn one page on request.

#include "zave/core/helpers.h"
#include "zave/log.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/report_text.h"

#include "label_layout.h"
#include "print_texts.h"

#include <algorithm>
#include <cstdlib>

using namespace zave::print;

namespace {

constexpr unsigned kUnreadableFindings = 4559;
constexpr unsigned kUncomposedSentences = 6870;
constexpr COLORREF kPhraseColor = RGB(0, 0, 250);
constexpr COLORREF kSectionTitleColor = RGB(120, 0, 250);
constexpr COLORREF kHeadingColor = RGB(0, 0, 200);
constexpr COLORREF kHeadingBand = RGB(200, 200, 200);
constexpr int kTitleX = 400;
constexpr int kConclusionX = 1000;
constexpr int kMaxPieces = 50;
constexpr int kDevido = 5;
constexpr int kConclusion = 17;

constexpr unsigned kGroupHeadings[kReportGroupCount] = {2600, 2599, 2596, 2601, 2597};

}  // namespace

bool CPrintMenuView::ReadReportText(bool tellUser)
{
    m_Laudo = TLaudoText{};
    const std::optional<std::filesystem::path> path = m_Study.GetFindingsFilePath();
    if (!path)
        return true;  // no findings yet: an empty report
    std::string error;
    const std::optional<std::string> text = ReadFindingsFileText(*path, &error);
    if (!text) {
        zave::log::Warning(error);
        if (tellUser)
            m_Study.ShowPrintMessage(FormatResourceString(kUnreadableFindings, path->string().c_str()));
        return false;
    }
    // The composed sentences say what the study's values and the last choices say now, in this
    // workstation's language: composed when the report is planned, and again by a page that
    // reads findings other than those planned.
    if (tellUser || !m_Plan.findings || m_Plan.findings->fileText != *text) {
        auto composed = std::make_shared<TPrintPlan::ComposedFindings>();
        composed->fileText = *text;
        composed->sentences = m_Study.ComposeFindingsSentences(*text);
        if (!composed->sentences.error.empty()) {
            zave::log::Warning("the report's sentences were not composed: " + composed->sentences.error);
            if (tellUser)
                m_Study.ShowPrintMessage(ResText(kUncomposedSentences));
        }
        m_Plan.findings = std::move(composed);
    }
    FindingsEntries entries(*text);
    for (const auto& [key, value] : m_Plan.findings->sentences.byKey)
        entries.Set(key, value);
    std::array<std::string, kLaudoSectionCount> titles;
    for (int r = 0; r < kLaudoSectionCount; ++r)
        titles[static_cast<size_t>(r)] = ResText(2577u + static_cast<unsigned>(r));
    m_Laudo = ReadLaudoText(entries, titles);
    return true;
}

int CPrintMenuView::ReportPatientHeaderHeight()
{
    // The block's rows start 1800 below its top; a line's gap follows them.
    const TConfigPrint kept = m_Plan.config;
    const int height = BuildPatientFieldLists() + 1300;
    m_Plan.config = kept;
    return height;
}

int CPrintMenuView::PlanReportPages()
{
    TPrintJobState& state = m_Study.GetPrintJobState();
    m_Study.RefreshFindings();
    if (!ReadReportText(true)) {
        m_Plan.reportPages = 0;
        m_Plan.reportGroupPages = {};
        state.reportPages = 0;
        return -1;
    }
    // Page 1 holds the institution header (3500), the patient header and the stage table besides the history.
    const int firstPage = 3500 + ReportPatientHeaderHeight() + GetStageTableHeight();
    m_Plan.reportGroupPages = AssignReportGroupPages(firstPage, EstimateGroupHeights(m_Laudo));
    // A table too long for page 1 goes on over the next pages; the groups follow them. Such a
    // table never leaves room for the history group on page 1, so it starts under the headers.
    static_assert(kStageTableBottomLimit > kReportPageLimit + 100);
    const int tablePages = static_cast<int>(GetStageTablePageRows().size());
    for (int& page : m_Plan.reportGroupPages)
        page += tablePages - 1;
    m_Plan.reportPages = m_Plan.reportGroupPages[static_cast<size_t>(ReportGroup::Closing)];
    state.reportPages = m_Plan.reportPages;
    return m_Plan.reportPages;
}

int CPrintMenuView::PlanReportPagesNoDC() { return PlanReportPages(); }

void CPrintMenuView::DrawReportPage(CDC* dc, CPrintInfo* info)
{
    const RECT page = info->m_rectDraw;
    const int column = Width(page) / 3;
    m_Study.GetPrintJobState().reportTextColumn = column;
    if (!ReadReportText(false))
        return;
    const std::vector<int> tableRows = GetStageTablePageRows();
    const int tablePages = static_cast<int>(tableRows.size());
    const int number = std::clamp(static_cast<int>(info->m_nCurPage), 1, 5 + tablePages);

    int position = DrawInstitutionHeader(dc, info, number == 1 ? TRUE : FALSE);
    if (number == 1) {
        const int height = ReportPatientHeaderHeight();
        DrawPatientInformation(dc, info, position);
        info->m_rectDraw = page;
        position += height;
    }
    // The groups in print order (each group's drawer draws it through DrawReportGroup).
    for (int g = 0; g < kReportGroupCount; ++g)
        if (m_Plan.reportGroupPages[static_cast<size_t>(g)] == number)
            position = DrawReportGroup(dc, info, g, position, column);
    if (number == 1) {
        if (tablePages == 1)
            DrawStageTable(dc, info, position);
        else
            DrawStageTableStart(dc, info, position, tableRows.front());
        info->m_rectDraw = page;
        position += GetStageTableHeight();
    } else if (number <= tablePages) {
        // The rows page 1 had no room for, under the column header band again.
        int first = 0;
        for (int p = 0; p < number - 1; ++p)
            first += tableRows[static_cast<size_t>(p)];
        DrawStageTableRows(dc, kStageTableContinuedTop, first, tableRows[static_cast<size_t>(number - 1)]);
    }
    DrawStudyFooter(dc, info, TRUE);
}

int CPrintMenuView::DrawReportGroup(CDC* dc, CPrintInfo* info, int group, int position, int column)
{
    const std::vector<int> sections = GroupSections(static_cast<ReportGroup>(group));
    const auto flagged = [&](int s) { return m_Laudo.sections[static_cast<size_t>(s)].flag; };
    if (std::none_of(sections.begin(), sections.end(), flagged))
        return position;
    const bool paragraphs = m_Study.GetLaudoFrasesSeparadas();
    const int right = 20000;
    const auto drawSection = [&](int s, int x, int pos) {
        const TLaudoSection& section = m_Laudo.sections[static_cast<size_t>(s)];
        if (paragraphs)
            return DrawSectionParagraph(dc, info, section, x, pos, kPhraseColor, right);
        if (group == static_cast<int>(ReportGroup::History))
            return DrawSectionLines(dc, info, section, x, pos, kPhraseColor, right);
        return DrawSectionPieces(dc, info, section, x, pos, kPhraseColor, right, s == kConclusion ? 85 : 60);
    };
    if (group == static_cast<int>(ReportGroup::Closing)) {
        // Two parts, each under its own heading; the conclusion starts further left.
        if (flagged(kDevido)) {
            position += DrawReportGroupHeading(dc, info, -position, ResText(2597));
            position = drawSection(kDevido, column, position) + 600;
        }
        if (flagged(kConclusion)) {
            position += DrawReportGroupHeading(dc, info, -position, ResText(2598));
            position = drawSection(kConclusion, kConclusionX, position) + 600;
        }
        return position;
    }
    position += DrawReportGroupHeading(dc, info, -position, ResText(kGroupHeadings[group]));
    for (const int s : sections)
        if (flagged(s))
            position = drawSection(s, column, position);
    return position + 600;
}

int CPrintMenuView::DrawReportGroupHeading(CDC* dc, CPrintInfo* info, int y, const std::string& text)
{
    const DrawStateScope state(*dc);
    const RECT& r = info->m_rectDraw;
    const RECT band{r.left + 300, y, r.left + 300 + 20000, y - 700};
    dc->FillSolidRect(&band, kHeadingBand);
    dc->SelectObject(PrintFont(600, FW_BOLD));
    dc->SetTextColor(kHeadingColor);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->TextOut(r.left + Width(r) / 2, y, text);
    return 1000;
}

int CPrintMenuView::DrawReportTextLine(CDC* dc, CPrintInfo* info, const std::string& text, int x, int y,
                                       COLORREF color)
{
    const DrawStateScope state(*dc);
    dc->SelectObject(PrintFont(500, FW_NORMAL));
    dc->SetTextColor(color);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(info->m_rectDraw.left + x, y, text);
    return 500;
}

namespace {

// Whether phrases that start at x would meet the section's title drawn at kTitleX: they then
// start on the line below it.
bool TitleReaches(CDC& dc, const std::string& title, int x)
{
    const DrawStateScope state(dc);
    dc.SelectObject(PrintFont(500, FW_NORMAL));
    return kTitleX + InkWidth(dc, title) + kLabelGap > x;
}

}  // namespace

int CPrintMenuView::DrawSectionLines(CDC* dc, CPrintInfo* info, const TLaudoSection& section, int x, int position,
                                     COLORREF color, int)
{
    // The title shares its line with the first phrase, unless it reaches the phrases' column.
    DrawReportTextLine(dc, info, section.title, kTitleX, -position, kSectionTitleColor);
    if (TitleReaches(*dc, section.title, x))
        position += 500;
    for (const std::string& line : section.lines)
        if (!line.empty())
            position += DrawReportTextLine(dc, info, line, x, -position, color);
    return position;
}

int CPrintMenuView::DrawSectionPieces(CDC* dc, CPrintInfo* info, const TLaudoSection& section, int x, int position,
                                      COLORREF color, int, int pieceLength)
{
    DrawReportTextLine(dc, info, section.title, kTitleX, -position, kSectionTitleColor);
    // Pieces that start left of where the title ends go on the lines below it.
    if (TitleReaches(*dc, section.title, x))
        position += 500;
    int pieces = 0;
    for (const std::string& line : section.lines) {
        if (line.empty())
            continue;
        for (const std::string& piece : CutIntoPieces(line, pieceLength)) {
            if (pieces++ == kMaxPieces)
                return position;
            position += DrawReportTextLine(dc, info, piece, x, -position, color);
        }
    }
    return position;
}

int CPrintMenuView::DrawSectionParagraph(CDC* dc, CPrintInfo* info, const TLaudoSection& section, int x, int position,
                                         COLORREF color, int right)
{
    position += DrawReportTextLine(dc, info, section.title, kTitleX, -position, kSectionTitleColor);
    std::string text;
    for (const std::string& line : section.lines)
        text += line + " ";
    const DrawStateScope state(*dc);
    dc->SelectObject(PrintFont(500, FW_NORMAL));
    dc->SetTextColor(color);
    const int depth = 200 + 500 * std::max(section.lineCount, 1);
    const int left = info->m_rectDraw.left;
    RECT box{left + x, -position, left + right, -position - depth};
    const int height = std::min(std::abs(dc->DrawText(text, &box, DT_LEFT | DT_TOP | DT_WORDBREAK)), depth);
    return position + height;
}
