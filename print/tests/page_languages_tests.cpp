// The printed pages in every language the program speaks: each label's value starts after the
// label as the page font draws it, and no text runs into its neighbour on the same line.

#include "zave/print/print_menu_view.h"

#include "page_test_support.h"

#include <fstream>
#include <sstream>

using namespace zave::print;
using namespace zave::print::testing;

namespace {

// The inked part of a text on the page: blanks before and after it take no room.
struct Ink {
    std::string text;
    RECT box;  // left, top, right, bottom; y negative downwards
};

// Trims spaces only, not tabs; an all-blank text gives an empty string. For "  Age: ", first is 2
// and the last non-blank is 5, so substr(2, 4) gives "Age:".
std::string WithoutOuterBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The ink of every line of text the recorder holds, measured with its own font.
std::vector<Ink> Inks(const zave::draw::Recorder& recorder)
{
    // Fonts are selected and text is measured on a separate recorder built from the same info, so
    // the recorder being inspected is not touched.
    zave::draw::Recorder scratch(recorder.Info());
    CDC dc(scratch);
    CPrintInfo info;
    PreparePrintingDC(dc, info);
    std::vector<Ink> inks;
    for (size_t i = 0; i < recorder.Primitives().size(); ++i) {
        const auto& p = recorder.Primitives()[i];
        // Only text primitives carry lines; lines, polylines and other kinds are skipped.
        if (p.kind != zave::draw::PrimitiveKind::TextOut && p.kind != zave::draw::PrimitiveKind::DrawText)
            continue;
        // Each primitive is measured in its own font, so widths match the font that drew it.
        dc.SelectObject(p.font);
        for (const zave::draw::TextLine& line : p.lines) {
            const std::string ink = WithoutOuterBlanks(line.text);
            if (ink.empty())
                continue;
            // Because ink begins at the first non-blank, find returns that offset, and the prefix
            // is just the leading blanks. For "  Age:", lead is the extent of the two spaces,
            // shifting the box right past them.
            const int lead = static_cast<int>(dc.GetTextExtent(line.text.substr(0, line.text.find(ink))).cx);
            const int width = static_cast<int>(dc.GetTextExtent(ink).cx);
            const POINT at = OnPage(recorder, i, line.origin);
            // The box runs from the ink's start to its end across, and down one line height, since
            // y grows more negative downwards.
            inks.push_back({ink, RECT{at.x + lead, at.y, at.x + lead + width, at.y - p.lineHeight}});
        }
    }
    return inks;
}

// Every pair of texts on one line whose inks touch or cross.
std::vector<std::string> Collisions(const zave::draw::Recorder& recorder)
{
    const std::vector<Ink> inks = Inks(recorder);
    std::vector<std::string> found;
    // Starting b at a + 1 visits each unordered pair once and never compares an ink with itself.
    for (size_t a = 0; a < inks.size(); ++a)
        for (size_t b = a + 1; b < inks.size(); ++b) {
            const RECT& p = inks[a].box;
            const RECT& q = inks[b].box;
            // Strict comparisons mean rows that only share an edge are not on the same line. A box
            // with top -100 and bottom -480 against one with top -480 gives -480 < -480, which is
            // false, so stacked rows never collide.
            const bool sameLine = p.bottom < q.top && q.bottom < p.top;
            // Horizontal overlap uses <=, so inks that merely touch also count as a collision.
            if (sameLine && p.left <= q.right && q.left <= p.right)
                found.push_back("\"" + inks[a].text + "\" and \"" + inks[b].text + "\"");
        }
    return found;
}

class PageLanguages : public PageTest {
protected:
    // Fills every patient and study field, many with accented text, so that long values are
    // measured in each language.
    void SetUp() override
    {
        PageTest::SetUp();
        study.patient = Patient("María", "Gómez Pereira");
        PrintPatient& p = *study.patient;
        p.identity = "27.845.112";
        p.sex = "Female";
        p.birthDate = QDate(1961, 11, 23);
        p.nationality = "Argentina";
        p.insurance = "OSDE 210";
        p.address = "Av. Corrientes 1234, 5º B";
        p.city = "Buenos Aires";
        p.state = "Buenos Aires";
        p.zipCode = "C1043";
        p.phone = "+54 11 4321 5678";
        p.profession = "Docente";
        p.email = "maria.gomez@correo.com.ar";
        study.weight = "64.5";
        study.height = "1.62";
        study.operatorName = "Lic. Fernández";
        study.attendant = "Dra. Rodríguez";
        study.referring = "Dr. Castellanos";
        study.interpretation = "Ritmo sinusal";
        study.normal = CPrintFormat(3, 4, 1, 25, 1, 0, 0x100, 100, 0, 0, 0, 0);
        study.Record(30000);
        study.events = {Event("Basal Parado", 60000, 0, 120, 80), Event("Pre-Esfuerzo", 70000, 10, 125, 80),
                        Event("Etapa 1", 250000, 46, 140, 82), Event("Test completed", 750000, -1, 130, 80)};
        // Later events get their index as stage number; the first event keeps its default.
        for (size_t i = 1; i < study.events.size(); ++i)
            study.events[i].stage = static_cast<int>(i);
        study.testTime = 780000;
        study.stored = true;

        // Every line of the patient block shown.
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
        // A flag set to 1 turns that row of the patient block on.
        for (int* flag : {&config.PatientNationality, &config.PatientSex, &config.PatientDateOfBirth,
                          &config.PatientAddress, &config.PatientTelephone, &config.PatientProfetion,
                          &config.PatientEmail})
            *flag = 1;
        CPrintMenuControl control;
        control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        control.RemoveConfig();
        // The same flags go both to the stored temporary configuration and to plan.config.
        control.WriteConfig(config);
        plan.config = config;

        // A findings report with every section.
        std::ostringstream findings;
        // The report is written as sections of key=value lines ending in \r\n. Each key gets a
        // count line and one item: "Motivo" gives "n_Motivos=1" and "Motivo0=sin
        // particularidades".
        findings << "[Laudo]\r\nSave=Yes\r\n";
        for (const char* key : {"Motivo", "Medicamentos", "Historico", "Factores", "SintomasAntesTest", "Devido",
                                "ComportamientoPA", "SintomasDuranteTest", "AnalisisECGAntes", "AnalisisECGDespues",
                                "Arritmias", "Disturbios", "Conclusion", "Comentarios"})
            findings << "n_" << key << (std::string(key) == "Motivo" ? "s" : "") << "=1\r\n"
                     << key << "0=sin particularidades\r\n";
        for (const char* key : {"Variacion_PA", "Comportamiento_FC"})
            findings << key << "0=adecuado\r\n";
        for (const char* key : {"Analisis_ST", "Analisis_T", "Capacidad_Fisica"})
            findings << key << "=normal\r\n";
        study.findingsFile = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR) / "page_languages_findings.txt";
        // Binary mode writes the \r\n endings exactly as built.
        std::ofstream(*study.findingsFile, std::ios::binary | std::ios::trunc) << findings.str();
    }
};

}  // namespace

TEST_F(PageLanguages, NoLabelRunsIntoItsValueInAnyLanguage)
{
    // Each language's library is made the resource library before its pages are drawn; a failed
    // load stops the whole test.
    for (const char* language : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
        const auto library = zave::resources::LoadLanguageLibrary(language);
        ASSERT_NE(library.library, nullptr) << library.error;
        zave::resources::SetResourceLibrary(library.library);

        // The current ECG page: the header and the stage line.
        study.job = {};
        study.job.flags = {.PrintCurrentEcgJob = true, .PrintByComposer = true};
        recorder = zave::draw::Recorder(A4(false));
        DrawPage();
        // Collisions are reported as non-fatal failures, so every one in every language is listed.
        for (const std::string& collision : Collisions(recorder))
            ADD_FAILURE() << language << ", ECG page: " << collision;
        // An upright page's stage line is narrower.
        recorder = zave::draw::Recorder(A4(true));
        {
            Page page(recorder);
            // The box fits inside the upright page's narrower width of 20900.
            Composer()->DrawCurrentStageLine(&page.dc, RECT{200, -3600, 20900, -4150}, 0, 0, 0);
        }
        for (const std::string& collision : Collisions(recorder))
            ADD_FAILURE() << language << ", upright stage line: " << collision;

        // The report's pages.
        study.job = {};
        study.job.flags = {.PrintReportJob = true, .PrintByComposer = true};
        CPrintMenuView planner(study);
        const int pages = planner.PlanReportPages();
        // The report must plan at least two pages.
        ASSERT_GE(pages, 2);
        // DrawPage draws from plan, so it is taken from the planner before any page is drawn.
        plan = planner.GetPlan();
        // Pages are numbered from 1 up to and including the planned count.
        for (int page = 1; page <= pages; ++page) {
            recorder = zave::draw::Recorder(A4(true));
            DrawPage(page, pages);
            for (const std::string& collision : Collisions(recorder))
                ADD_FAILURE() << language << ", report page " << page << ": " << collision;
        }
    }
}
