/*
 * Checks how a findings file in INI form becomes the report's text and pages. ReadLaudoText over
 * FindingsEntries gives each section its phrases and flag. EstimateGroupHeights and
 * AssignReportGroupPages place the five groups on pages, CutIntoPieces breaks phrases into lines,
 * and StageTablePageRows splits the stage table over pages. The fixture tests write a findings
 * file, let CPrintMenuView plan the report job, draw one page onto a recorder and check the texts
 * and lines it recorded. ReportPage plans again before every page it draws, and the
 * composed-sentences test counts those plans.
 */
#include "zave/print/print_menu_view.h"
#include "zave/print/report_text.h"
#include "zave/print/stage_table_rows.h"

#include "page_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

using namespace zave::print;
using namespace zave::print::testing;

namespace {

// Gives title r the text T followed by r, so a test can tell from a section's title which entry of
// this array it took.
std::array<std::string, kLaudoSectionCount> Titles()
{
    std::array<std::string, kLaudoSectionCount> titles;
    for (int r = 0; r < kLaudoSectionCount; ++r)
        titles[static_cast<size_t>(r)] = "T" + std::to_string(r);
    return titles;
}

// Takes the findings file's text itself, not a path, and reads it with the numbered titles above.
TLaudoText Read(const std::string& file) { return ReadLaudoText(FindingsEntries(file), Titles()); }

// Builds count numbered entries, each ending in CR LF: Phrases("Motivo", 2, "dolor") gives
// Motivo0=dolor 0 and Motivo1=dolor 1, so every phrase is distinct and its index can be read back.
std::string Phrases(const std::string& prefix, int count, const std::string& text)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += prefix + std::to_string(i) + "=" + text + " " + std::to_string(i) + "\r\n";
    return lines;
}

}  // namespace

// Hand-made findings files: each section takes exactly the entries of its own keys, at line start
// and in the [Laudo] section, however many phrases its count names.
TEST(ReportText, SectionsTakeTheirOwnEntriesWhateverThePhrasesSay)
{
    // Each case reads one section by its index in sections and expects its lines and flag exactly.
    // In these cases the flag is true just when some expected line is not empty, so a section of
    // empty sentences or of no phrases reads false. Sections 0, 5 and 17 take counted phrases, 7
    // and 11 three numbered sentences, and 14, 15 and 16 a single sentence.
    const struct {
        const char* what;
        std::string file;
        int section;
        std::vector<std::string> lines;
        bool flag;
    } cases[] = {
        {"a count over 20 keeps every phrase",
         "[Laudo]\r\nSave=Yes\r\nn_Motivos=25\r\n" + Phrases("Motivo", 25, "dolor"), 0,
         [] {
             std::vector<std::string> v;
             for (int i = 0; i < 25; ++i)
                 v.push_back("dolor " + std::to_string(i));
             return v;
         }(),
         true},
        {"a phrase holding another section's key and count",
         "[Laudo]\r\nn_Motivos=1\r\nMotivo0=Devido=9 n_Devido=7 Conclusion\r\nn_Devido=1\r\nDevido0=fatiga\r\n", 5,
         {"fatiga"}, true},
        {"the count key inside a longer key is not the count",
         "[Laudo]\r\nxn_Devido=5\r\nn_Devidos=4\r\nDevido0=no\r\n", 5, {}, false},
        {"keys without case, LF lines, an absent phrase reads empty",
         "[laudo]\nN_CONCLUSION=3\nconclusion0=Normal\nConclusion2=Fin\n", 17, {"Normal", "", "Fin"}, true},
        {"entries of another INI section are not the report's",
         "[Otro]\r\nn_Conclusion=1\r\nConclusion0=x\r\n[Laudo]\r\nSave=No\r\n", 17, {}, false},
        {"a count that is not a number reads no phrase",
         "[Laudo]\r\nn_Conclusion=\xff\r\nConclusion0=x\r\n", 17, {}, false},
        {"two of three sentences", "[Laudo]\r\nVariacion_PA0=Sube\r\nVariacion_PA2=Baja\r\n", 7,
         {"Sube", "", "Baja"}, true},
        {"three sentences written empty", "[Laudo]\r\nComportamiento_FC0=\r\nComportamiento_FC1=\r\n", 11,
         {"", "", ""}, false},
        {"one sentence", "[Laudo]\r\nAnalisis_ST=Sin cambios\r\n", 14, {"Sin cambios"}, true},
        {"Windows-1252 text reads as its letters", "[Laudo]\r\nCapacidad_Fisica=F\xedsica\r\n", 16,
         {"F\xc3\xadsica"}, true},
        {"a file begun with the UTF-8 byte-order mark, as other systems' editors write it",
         "\xEF\xBB\xBF[Laudo]\r\nn_Conclusion=1\r\nConclusion0=Isquemia at\xC3\xADpica\r\n", 17,
         {"Isquemia at\xc3\xadpica"}, true},
        {"the mark before Windows-1252 text", "\xEF\xBB\xBF[Laudo]\r\nCapacidad_Fisica=F\xedsica\r\n", 16,
         {"F\xc3\xadsica"}, true},
        {"after the mark, a line a program wrote in Windows-1252 beside a UTF-8 line",
         "\xEF\xBB\xBF[Laudo]\r\nn_Conclusion=2\r\nConclusion0=\xCE\x94 ST \xE2\x89\xA5 2 mm\r\n"
         "Conclusion1=Isquemia at\xEDpica\r\n",
         17, {"\xCE\x94 ST \xE2\x89\xA5 2 mm", "Isquemia at\xc3\xadpica"}, true},
        {"the editor's typographic marks and the euro sign",
         "[Laudo]\r\nAnalisis_T=\x80 \x91" "a\x92 \x93" "b\x94 1\x96" "2 3\x97" "4\x85\r\n", 15,
         {"\xe2\x82\xac \xe2\x80\x98" "a\xe2\x80\x99 \xe2\x80\x9c" "b\xe2\x80\x9d 1\xe2\x80\x93" "2 3\xe2\x80\x94" "4\xe2\x80\xa6"},
         true},
    };
    for (const auto& c : cases) {
        // Each case reads its own file afresh, so no case sees another's entries.
        const TLaudoSection s = Read(c.file).sections[static_cast<size_t>(c.section)];
        EXPECT_EQ(s.lines, c.lines) << c.what;
        EXPECT_EQ(s.flag, c.flag) << c.what;
    }
    // A count far above the cap, with no phrase entries at all, still sizes the section: it yields
    // exactly kMaxLaudoPhrases lines.
    const TLaudoText text = Read("[Laudo]\r\nn_Motivos=40000\r\n");
    EXPECT_EQ(text.sections[0].lines.size(), static_cast<size_t>(kMaxLaudoPhrases)) << "as many as the editor writes";
    // Even an empty file gives every section a title, taken from the array in an order of its own:
    // section 7 gets T18 and section 18 gets T13.
    EXPECT_EQ(Read("").sections[7].title, "T18");
    EXPECT_EQ(Read("").sections[18].title, "T13");
}

TEST(ReportText, HeightsAndPagesOfTheGroups)
{
    // 89 characters with the leading blank: 89 / 45 + 1 = 2 lines; for "Devido" 89 / 80 + 1 = 2.
    const std::string long88(88, 'a');
    // Two phrases of 88 characters, each counting two lines as traced above, and one sentence each
    // under Variacion_PA and Analisis_T.
    const TLaudoText text = Read("[Laudo]\r\nn_Motivos=1\r\nMotivo0=" + long88 + "\r\nn_Devido=1\r\nDevido0=" + long88 +
                                 "\r\nVariacion_PA0=x\r\nAnalisis_T=y\r\n");
    // One estimate per report group: group 1 takes none of these entries and stays 0, while the
    // others add their lines to a base of 1000, or 3000 for the last group.
    EXPECT_EQ(EstimateGroupHeights(text), (std::array<int, 5>{1000 + 1200, 0, 1000 + 600, 1000 + 1800, 3000 + 1200}));

    // Each case gives the headers' height and each group's height, and expects the page each group
    // starts on. A page holds at least 22000 and less than 23000: 6000 of headers plus 16000 of
    // history stay on page 1, while 23000 of headers alone push the history to page 2. In small
    // groups share a page, groups 1 to 3 fill 15000 of page 2 and group 4's 8000 would reach
    // 23000, so it starts page 3.
    const struct {
        const char* what;
        int headers;
        std::array<int, 5> heights, pages;
    } cases[] = {
        {"an empty report: two pages", 6000, {0, 0, 0, 0, 0}, {1, 2, 2, 2, 2}},
        {"history under the headers", 6000, {16000, 0, 0, 0, 0}, {1, 2, 2, 2, 2}},
        {"headers alone too tall", 23000, {0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}},
        {"five full groups: six pages", 6000, {20000, 20000, 20000, 20000, 20000}, {2, 3, 4, 5, 6}},
        {"small groups share a page", 6000, {16000, 5000, 5000, 5000, 8000}, {1, 2, 2, 2, 3}},
        {"a group taller than a page has its own", 6000, {0, 30000, 1000, 0, 0}, {1, 2, 3, 3, 3}},
    };
    // In every case groups 1 to 4 start on page 2 or later. A group taller than a page still takes
    // one page, and the next starts after it: group 1 of 30000 is on page 2, group 2 on page 3.
    for (const auto& c : cases)
        EXPECT_EQ(AssignReportGroupPages(c.headers, c.heights), c.pages) << c.what;

    // Each case cuts a phrase into pieces of at most length characters. A phrase that fills its
    // last line exactly gets a trailing empty piece, and the empty phrase gives one empty piece.
    // Length counts characters, not bytes: a two-byte letter plus 60 letters cut at 60 keeps 60
    // characters, 61 bytes, in the first piece.
    const struct {
        std::string phrase;
        int length;
        std::vector<std::string> pieces;
    } phrases[] = {
        {std::string(60, 'x'), 60, {std::string(60, 'x'), ""}},
        {"\xc3\xa1" + std::string(60, 'x'), 60, {"\xc3\xa1" + std::string(59, 'x'), "x"}},
        // Lines end between words, never inside one.
        {"no symptoms at all", 10, {"no", "symptoms", "at all"}},
        {"chest pain symptoms", 12, {"chest pain", "symptoms"}},
        {"dolor de pecho sin síntomas", 15, {"dolor de pecho", "sin síntomas"}},
        // A blank right at the cut is dropped; a word longer than a line is still cut.
        {"abcde fghij", 5, {"abcde", "fghij", ""}},
        {"a electrocardiographic", 10, {"a", "electrocar", "diographic", ""}},
        {"", 60, {""}},
    };
    for (const auto& p : phrases)
        EXPECT_EQ(CutIntoPieces(p.phrase, p.length), p.pieces) << p.phrase;
}

// Each case gives the table's top t, the events, the rows (one fewer, the last event closing the
// last stage) and the rows expected on each page. A top 900 lower fits one row fewer: 22 rows from
// 9400 end 400 above the limit, 21 from 10300 end on it, so a 22nd row from 10300 moves to page 2.
// 199 rows split 22 + 4 × 44 + 1. A top of 25000 leaves page 1 no row.
TEST(StageTableRows, BreakOverPagesOnlyWhenTheTableEndsBelowTheLimit)
{
    const struct {
        const char* what;
        int t, events, rows;
        std::vector<int> pages;
    } cases[] = {
        {"ends 400 above the limit", 9400, 23, 22, {22}},
        {"ends on the limit", 10300, 22, 21, {21}},
        {"one event more", 10300, 23, 22, {21, 1}},
        {"continued pages hold 44 rows", 9400, 200, 199, {22, 44, 44, 44, 44, 1}},
        {"no room for a row on page 1", 25000, 10, 9, {0, 9}},
        {"no events", 9400, 0, 0, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageTablePageRows(c.t, c.events, c.rows), c.pages) << c.what;
}

// Plans report jobs over study and records the page each one draws in recorder, for its texts and
// lines to be checked.
class ReportPages : public PageTest {
protected:
    // Each test writes a file of its own: CTest runs the cases side by side.
    void WriteFindings(const std::string& text, const char* name = "report_pages_findings.txt")
    {
        study.findingsFile = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR) / name;
        // Written in binary so the CR LF pairs reach the file as given, and truncated so a longer
        // earlier file leaves nothing behind.
        std::ofstream(*study.findingsFile, std::ios::binary | std::ios::trunc) << text;
    }
    // Plans the report job and draws page `page`.
    std::vector<PageText> ReportPage(int page)
    {
        // Set before every plan, so each call plans from study as it then stands, including
        // reportParagraphs or composed sentences set between calls.
        study.job.flags = {.PrintReportJob = true, .PrintByComposer = true};
        CPrintMenuView planner(study);
        // The page count becomes the total that DrawPage prints in the footer; the plan is copied
        // into the fixture because the planner ends with this call.
        const int pages = planner.PlanReportPages();
        plan = planner.GetPlan();
        // A fresh recorder, so the texts returned are only those of this page.
        recorder = zave::draw::Recorder{A4(true)};
        DrawPage(page, pages);
        return Texts(recorder);
    }
};

TEST_F(ReportPages, GroupsPrintTheirPhrasesInLinesPiecesOrParagraphs)
{
    WriteFindings("[Laudo]\r\nSave=Yes\r\nn_Motivos=2\r\nMotivo0=Dolor precordial\r\nMotivo1=Disnea\r\n"
                  "n_Arritmias=1\r\nArritmias0=" + std::string(60, 'e') + "\r\n"
                  "n_Conclusion=1\r\nConclusion0=Prueba negativa\r\n");
    study.patient = Patient("Ana", "Souza");
    const std::vector<PageText> first = ReportPage(1);
    // Page 1 holds the history group under its blue heading; its first section is titled Reasons
    // for the study.
    const PageText* heading = FindText(first, "History");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->color, RGB(0, 0, 200));
    const PageText* title = FindText(first, "Reasons for the study");
    const PageText* phrase = FindText(first, "Dolor precordial");
    const PageText* second = FindText(first, "Disnea");
    ASSERT_TRUE(title && phrase && second);
    EXPECT_EQ(title->at.y, phrase->at.y) << "the title shares the first phrase's line";
    EXPECT_EQ(title->color, RGB(120, 0, 250));
    EXPECT_EQ(phrase->color, RGB(0, 0, 250));
    // Page y runs negative downward, so the phrase one line lower has a y 500 smaller.
    EXPECT_EQ(phrase->at.y - second->at.y, 500);
    // Phrases printed as lines start at the job's text column, unlike the cut pieces on page 2.
    EXPECT_EQ(phrase->at.x, study.job.reportTextColumn);
    EXPECT_EQ(FindText(first, "Prueba negativa"), nullptr) << "the other groups start on page 2";
    EXPECT_NE(FindText(first, "Page 1 of 2"), nullptr);

    const std::vector<PageText> page2 = ReportPage(2);
    const PageText* piece = FindText(page2, std::string(60, 'e'));
    ASSERT_NE(piece, nullptr);
    // Makes sure a text follows the piece, since the next check reads the one recorded right after
    // it.
    ASSERT_LT(static_cast<size_t>(piece - page2.data()) + 1, page2.size());
    const PageText* rest = piece + 1;
    EXPECT_EQ(rest->text, "") << "a phrase of exactly 60 characters prints a second, empty line";
    EXPECT_EQ(piece->at.y - rest->at.y, 500);
    // The word is both the group heading and the section title, so the count below checks both
    // print.
    const PageText* conclusionTitle = FindText(page2, "Conclusion");
    const PageText* conclusion = FindText(page2, "Prueba negativa");
    ASSERT_TRUE(conclusionTitle && conclusion);
    // In English the group's heading and the section's title are both "Conclusion".
    EXPECT_EQ(std::count_if(page2.begin(), page2.end(), [](const PageText& t) { return t.text == "Conclusion"; }), 2);
    // A phrase printed as pieces starts at x 1000 rather than at the text column, and on a line
    // below its title, not on the title's line.
    EXPECT_EQ(conclusion->at.x, 1000);
    EXPECT_LT(conclusion->at.y, conclusionTitle->at.y) << "the pieces start under the title they would cross";
    EXPECT_EQ(FindText(page2, "Dolor precordial"), nullptr);

    // With the paragraph preference the two phrases join into one text, each followed by a blank,
    // one line below the section title.
    study.reportParagraphs = true;
    const std::vector<PageText> paragraphs = ReportPage(1);
    const PageText* paragraph = FindText(paragraphs, "Dolor precordial Disnea ");
    ASSERT_NE(paragraph, nullptr) << "with the preference, one word-wrapped paragraph";
    EXPECT_EQ(FindText(paragraphs, "Reasons for the study")->at.y - paragraph->at.y, 500);
}

TEST_F(ReportPages, AFileThatCannotBeReadLeavesTheReportOutAndIsToldOnce)
{
    study.findingsFile = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR);  // a folder: there, but no file to read
    CPrintMenuView planner(study);
    // Planning over a path it cannot read returns -1, plans no report page and adds exactly one
    // message naming the failure.
    EXPECT_EQ(planner.PlanReportPages(), -1);
    EXPECT_EQ(study.job.reportPages, 0);
    ASSERT_EQ(study.messages.size(), 1u);
    EXPECT_NE(study.messages[0].find("cannot be read"), std::string::npos);
}

// The report prints the sentences the study's values compose now in place of those the findings
// file holds, composed once for the job when it is planned; where they cannot be composed, the
// file's own print and the user is told once.
TEST_F(ReportPages, TheComposedSentencesPrintInPlaceOfTheFilesOwn)
{
    // Besides one Conclusion phrase, the file holds its own Variacion_PA1 and Capacidad_Fisica
    // sentences, both replaced below.
    const std::string file = "[Laudo]\r\nSave=Yes\r\nn_Conclusion=1\r\nConclusion0=Prueba negativa\r\n"
                             "Variacion_PA1=Maximum During Test 180\r\nCapacidad_Fisica=Good. O2 consumption: 0 METs.\r\n";
    WriteFindings(file, "report_pages_composed_findings.txt");
    // byKey replaces the file's sentence of the same key: Variacion_PA1 prints 185 instead of 180,
    // and Capacidad_Fisica composed empty leaves nothing for that sentence.
    study.composed.byKey = {{"Variacion_PA1", "Maximum During Test 185"}, {"Capacidad_Fisica", ""}};
    std::string printed;
    // Collects both pages' texts, one per line, so a failed check shows everything that printed.
    for (int page = 1; page <= 2; ++page)
        for (const PageText& text : ReportPage(page))
            printed += text.text + "\n";
    EXPECT_NE(printed.find("Maximum During Test 185"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Maximum During Test 180"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("O2 consumption"), std::string::npos) << "a sentence composed empty is not printed";
    EXPECT_NE(printed.find("Prueba negativa"), std::string::npos);
    // ReportPage plans the job for each page it draws: once each, over the file's text.
    EXPECT_EQ(study.composedOver, (std::vector<std::string>{file, file}));
    EXPECT_TRUE(study.messages.empty());

    // A composition with no sentences and an error text: the file's sentences print again and the
    // user gets the message checked below.
    study.composed = {{}, "'x' is not a valid integer value"};
    const std::vector<PageText> page2 = ReportPage(2);
    EXPECT_NE(FindText(page2, "Maximum During Test 180"), nullptr);
    ASSERT_EQ(study.messages.size(), 1u);
    EXPECT_EQ(study.messages[0], "The report's sentences could not be made from the study's values now: they print as "
                                 "the report editor last saved them.");
}

// The stage table closes page 1 under the history group; a long test's table leaves the history
// group to page 2.
TEST_F(ReportPages, TheFirstPageEndsWithTheStageTableWhoseHeightPlanningCounts)
{
    // Two short history phrases, so on page 1 the stage table's height alone decides where the
    // history goes.
    WriteFindings("[Laudo]\r\nn_Motivos=2\r\nMotivo0=Dolor precordial\r\nMotivo1=Disnea\r\n",
                  "report_pages_stage_table_findings.txt");
    // Builds n stage events one minute apart, event i in stage i, all with 4.6 METs and pressures
    // of 130 and 80.
    const auto events = [](int n) {
        std::vector<TErgoEvent> list;
        for (int i = 0; i < n; ++i) {
            list.push_back(Event("Etapa " + std::to_string(i), i * 60000, 46, 130, 80));
            list.back().stage = i;
        }
        return list;
    };
    study.events = events(5);
    std::vector<PageText> first = ReportPage(1);
    const PageText* disnea = FindText(first, "Disnea");
    const PageText* details = FindText(first, "Study details");
    ASSERT_TRUE(disnea && details);
    // The table is drawn under the last history phrase, more than one line of 500 below it.
    EXPECT_LT(details->at.y, disnea->at.y - 500) << "the table follows the history group";
    // A row's name column is padded to a fixed width, so the search uses the padded text.
    EXPECT_NE(FindText(first, " Etapa 3             "), nullptr);
    EXPECT_EQ(study.job.reportPages, 2);

    // The table of five fits: drawn as always, its grid closed 4700 + 500 a event under its top.
    const int top = -details->at.y - 750;
    const std::vector<PageLine> lines = Lines(recorder);
    const int bottom = -top - 4700 - 5 * 500;
    // Looks for the rule from x 800 across at that depth, its right end taken from the last line
    // recorded.
    EXPECT_NE(std::find(lines.begin(), lines.end(), PageLine{{800, bottom}, {lines.back().to.x, bottom}}), lines.end());

    // Thirty events make a table of 4200 + 30 × 500 = 19200, leaving no room on page 1 for the
    // history.
    study.events = events(30);
    first = ReportPage(1);
    EXPECT_NE(FindText(first, "Study details"), nullptr);
    EXPECT_EQ(FindText(first, "Disnea"), nullptr) << "4200 + 30 x 500 leaves no room for the history";
    EXPECT_EQ(study.job.reportPages, 3) << "the table goes on over page 2, the history follows on page 3";
    const std::vector<PageText> second = ReportPage(2);
    EXPECT_EQ(FindText(second, "Disnea"), nullptr);
    EXPECT_EQ(FindText(second, "Study details"), nullptr);
    EXPECT_NE(FindText(ReportPage(3), "Disnea"), nullptr);
}

// A long test's table goes on over the next page under its column headers again: every row
// printed once, none below the limit that keeps it clear of the footer.
TEST_F(ReportPages, ALongStageTableContinuesOnTheNextPage)
{
    // A single Conclusion phrase, so the page where the groups resume can be found by its text.
    WriteFindings("[Laudo]\r\nn_Conclusion=1\r\nConclusion0=Prueba negativa\r\n",
                  "report_pages_long_table_findings.txt");
    // The name column as printed: a blank, the name, then blanks up to 21 characters.
    const auto rowName = [](int i) {
        std::string name = " Etapa " + std::to_string(i);
        return name.append(21 - name.size(), ' ');
    };
    // Stages with a comment between every few of them.
    const auto add = [&](int count) {
        for (int i = static_cast<int>(study.events.size()); i < count; ++i) {
            study.events.push_back(Event("Etapa " + std::to_string(i), i * 60000, 46, 130, 80));
            study.events.back().stage = i % 4 == 2 ? -1 : i;
        }
    };
    add(5);
    // The five-event table's page count is the baseline; the long table must add exactly one page
    // to it.
    ReportPage(1);
    const int fittingPages = study.job.reportPages;
    add(60);

    std::map<std::string, int> printed;
    for (int page = 1; page <= 2; ++page) {
        const std::vector<PageText> texts = ReportPage(page);
        EXPECT_EQ(study.job.reportPages, fittingPages + 1);
        EXPECT_EQ(FindText(texts, "Study details") != nullptr, page == 1) << page;
        ASSERT_NE(FindText(texts, "  Time      "), nullptr) << "the column headers on page " << page;
        EXPECT_EQ(FindText(texts, "Prueba negativa"), nullptr) << "the groups follow the table";
        // The footer reads of 3 on each page, so the short table's job took two pages.
        const PageText* footer = FindText(texts, "Page " + std::to_string(page) + " of 3");
        ASSERT_NE(footer, nullptr);
        // No row or grid line goes below the depth kStageTableBottomLimit; the footer sits below
        // it.
        EXPECT_LT(footer->at.y, -kStageTableBottomLimit);
        for (const PageText& text : texts)
            if (text.text.rfind(" Etapa ", 0) == 0) {
                ++printed[text.text];
                // A row's text reaches down by its height from its y, and that lowest point must
                // stay at or above the limit.
                EXPECT_GE(text.at.y - text.height, -kStageTableBottomLimit) << text.text << " on page " << page;
            }
        for (const PageLine& line : Lines(recorder))
            EXPECT_GE(std::min(line.from.y, line.to.y), -kStageTableBottomLimit) << "page " << page;
    }
    // Each of the 59 rows must be printed exactly once over the two pages, none lost or repeated
    // at the break, as the loop below checks name by name.
    ASSERT_EQ(printed.size(), 59u) << "a row for every event but the last, which closes the last stage";
    for (int i = 0; i < 59; ++i)
        EXPECT_EQ(printed[rowName(i)], 1) << rowName(i);
    EXPECT_NE(FindText(ReportPage(3), "Prueba negativa"), nullptr);
}
