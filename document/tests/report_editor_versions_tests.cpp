// The report editor as the program loads it (libLodamir.so from the Lib folder, opened on the
// exchange files the document writes) on two workstations with one stored study: what a person
// does in its form, or leaves undone, and what the database then keeps and both workstations
// print.
#include "study_versions_fixture.h"

#include "zave/draw/recorder.h"
#include "zave/lodamir/profile_file.h"
#include "zave/print/page_geometry.h"
#include "zave/print/print_run.h"
#include "zave/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace document_test {
namespace {

// The capacity buttons of the form, by class.
constexpr const char* kClassButtons[] = {"sb_MuitoFraca", "sb_Fraca", "sb_Razoavel", "sb_Boa", "sb_Excelente"};

// The bytes of findings with some keys written over, as the editor writes them.
std::string FindingsWithKeys(const std::string& bytes, const std::vector<std::pair<const char*, std::string>>& keys)
{
    zave::report::CProfileFile file{fs::path()};
    EXPECT_TRUE(file.LoadBytes(bytes));
    for (const auto& [key, value] : keys)
        file.WriteString("Laudo", key, QString::fromStdString(value));
    return file.Bytes();
}

std::string FindingsKey(const std::string& bytes, const char* key)
{
    zave::report::CProfileFile file{fs::path()};
    EXPECT_TRUE(file.LoadBytes(bytes));
    return file.ReadString("Laudo", key).toStdString();
}

class ReportEditorVersionsTest : public StudyVersionsTest {
protected:
    void SetUp() override
    {
        StudyVersionsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Our workstation prints every sentence; the other prints none.
        SetTicks(kOurs, true);
        SetTicks(kTheirs, false);
    }

    void SetTicks(Station station, bool on)
    {
        Use(station);
        const std::string flag = on ? "1" : "0";
        const fs::path file = zave::paths::MapWindowsPath("c:\\laudo\\Config\\Config.txt");
        fs::create_directories(file.parent_path());
        zave::paths::WriteFileAtomically(file,
                                         "[Config]\r\nPrintPA=" + flag + "\r\nPrintFC=" + flag +
                                             "\r\nPrintCapacidadFisica=" + flag + "\r\nPrintST=" + flag +
                                             "\r\nPrint_T=" + flag + "\r\n");
        Use(kOurs);
    }

    // That workstation's program runs in the language of `library` (its ResourceLibrary setting):
    // its texts, and the language it hands the report editor and composes the report's sentences in.
    void Speaks(Station station, const char* library)
    {
        const zave::resources::LoadResult loaded = zave::resources::LoadLanguageLibrary(library);
        ASSERT_TRUE(loaded.library) << loaded.error;
        libraries_[station] = loaded.library;
        Use(station);
        SetSetting("ResourceLibrary", library);
        DocOf(station).SetLanguageFromResourceLibrary();
        Use(kOurs);
    }

    // That workstation's physician opens the report editor as the program does, does `act` in
    // its form and closes it with its close button. The capacity button the form showed chosen
    // when it opened.
    std::string Edits(Station station, const std::function<void(QDialog&)>& act = {})
    {
        std::string classShown;
        Act(station, {}, [&](SaveDocument& doc) {
            const Speaking language(libraries_[station]);
            int forms = 0;
            QTimer turn;
            QObject::connect(&turn, &QTimer::timeout, [&] {
                auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!modal)
                    return;
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    ADD_FAILURE() << "the editor said: " << box->text().toStdString();
                    box->done(QMessageBox::Ok);
                    return;
                }
                turn.stop();
                ++forms;
                for (const char* name : kClassButtons) {
                    auto* button = modal->findChild<QAbstractButton*>(QString::fromLatin1(name));
                    if (button && button->palette().color(QPalette::ButtonText) == QColor(255, 0, 0))
                        classShown = name;
                }
                if (act)
                    act(*modal);
                if (auto* close = modal->findChild<QAbstractButton*>(QStringLiteral("sp_Next")))
                    close->click();
                else
                    ADD_FAILURE() << "no report editor: " << modal->objectName().toStdString();
            });
            turn.start(5);
            doc.WriteLaudoFile(doc.IsStoredStudy() || doc.IsTestStarted());
            doc.OpenLaudoLibrary();
            EXPECT_EQ(forms, 1);
            return TRUE;
        });
        return classShown;
    }

    static std::function<void(QDialog&)> Click(const char* button)
    {
        return [button](QDialog& form) {
            auto* control = form.findChild<QAbstractButton*>(QString::fromLatin1(button));
            ASSERT_NE(control, nullptr) << button;
            control->click();
        };
    }
    static std::function<void(QDialog&)> Types(const char* memo, const char* line)
    {
        return [memo, line](QDialog& form) {
            auto* control = form.findChild<QPlainTextEdit*>(QString::fromLatin1(memo));
            ASSERT_NE(control, nullptr) << memo;
            control->appendPlainText(QString::fromUtf8(line));
        };
    }

    // The report that workstation prints of the study it has open, in its language.
    std::string PrintedReport(Station station) { return StudyVersionsTest::PrintedReport(station, libraries_[station]); }
    // The pages after the first of a printed report, where its groups of sentences stand here.
    static std::string ReportPages(const std::string& printed) { return printed.substr(printed.find('\n')); }
    // What the sentence of `key` in `findings` prints as.
    static bool PrintsSentence(const std::string& printed, const std::string& findings, const char* key)
    {
        const std::string sentence = FindingsKey(findings, key);
        return !sentence.empty() && printed.find(sentence) != std::string::npos;
    }

    // The database keeps `findings`, and both workstations print them; nobody was told anything
    // and nothing was kept aside.
    void ExpectKeptAndPrinted(const std::string& findings)
    {
        EXPECT_EQ(SideInTheDatabase().findings, findings);
        EXPECT_EQ(Prints(kOurs), findings);
        EXPECT_EQ(Prints(kTheirs), findings);
        EXPECT_EQ(SideInTheDatabase().findings, findings);
        for (const Station station : {kOurs, kTheirs}) {
            for (const Shown& shown : told_[station])
                ADD_FAILURE() << "told: " << shown.text;
            told_[station].clear();
        }
        EXPECT_TRUE(OurFindingsKeptAside().empty());
    }

    // Each workstation's language, where it is not the tests' English.
    std::shared_ptr<const zave::resources::LanguageLibrary> libraries_[kStationsAtMost];
};

// A class our physician chose stays the study's, whoever opens the editor after: the other
// workstation's editor closed untouched, or with a comment typed, where no sentence is printed,
// leaves it; ours reopened shows it chosen, and a line typed later leaves it. A close stores only
// what its person changed: a line, another class, a print flag turned off.
TEST_P(ReportEditorVersionsTest, AChosenClassStaysAndAClosingStoresOnlyWhatItsPersonChanged)
{
    id_ = StoreStudy("");
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);

    // Our physician chooses another class than the one the form preselects.
    const std::string preselected = Edits(kOurs, Click("sb_Boa"));
    ASSERT_FALSE(preselected.empty());
    ASSERT_NE(preselected, "sb_Boa");
    const std::string chosen = SideInTheDatabase().findings;
    ASSERT_EQ(FindingsKey(chosen, "Capacidad_Fisica").rfind("Good. ", 0), 0u) << chosen;
    ExpectKeptAndPrinted(chosen);

    {
        SCOPED_TRACE("their editor closed untouched");
        EXPECT_EQ(Edits(kTheirs), "sb_Boa");
        ExpectKeptAndPrinted(chosen);
    }
    {
        SCOPED_TRACE("our editor reopened untouched");
        EXPECT_EQ(Edits(kOurs), "sb_Boa");
        ExpectKeptAndPrinted(chosen);
    }
    const std::string conclusion = "Exercise test negative for ischaemia";
    const std::string withConclusion = FindingsWithKeys(chosen, {{"n_Conclusion", "1"}, {"Conclusion0", conclusion}});
    {
        SCOPED_TRACE("a line typed later here");
        EXPECT_EQ(Edits(kOurs, Types("dbm_Conclusion", conclusion.c_str())), "sb_Boa");
        ExpectKeptAndPrinted(withConclusion);
    }
    const std::string withComment = FindingsWithKeys(withConclusion, {{"n_Comentarios", "1"}, {"Comentarios0", "Reviewed"}});
    {
        SCOPED_TRACE("a comment typed on the other workstation");
        Edits(kTheirs, Types("dbm_Comentarios", "Reviewed"));
        ExpectKeptAndPrinted(withComment);
    }
    std::string excellent = FindingsKey(withComment, "Capacidad_Fisica");
    excellent.replace(0, 4, "Excellent");
    const std::string otherClass =
        FindingsWithKeys(withComment,
                         {{"Capacidad_Fisica", excellent}, {"Eleccion_Capacidad", "5"}, {"Escrita_Capacidad", "5"}});
    {
        SCOPED_TRACE("another class chosen here");
        Edits(kOurs, Click("sb_Excelente"));
        ExpectKeptAndPrinted(otherClass);
    }
    {
        SCOPED_TRACE("the capacity sentence's print flag turned off here");
        Edits(kOurs, Click("cb_Print_CapacidadFisica"));
        ExpectKeptAndPrinted(FindingsWithKeys(otherClass, {{"Capacidad_Fisica", ""}, {"Escrita_Capacidad", "0"}}));
    }
}

// A study without findings gets the whole form the editor composes at its first close, as the
// print flags of the workstation that closed it make it, and every workstation prints it.
TEST_P(ReportEditorVersionsTest, AFirstCloseStoresTheComposedForm)
{
    for (const Station station : {kTheirs, kOurs}) {
        SCOPED_TRACE(station == kOurs ? "every sentence printed" : "no sentence printed");
        id_ = StoreStudy("");
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
        const std::string preselected = Edits(station);
        const std::string stored = SideInTheDatabase().findings;
        ASSERT_EQ(stored.rfind(BlankForm(), 0), 0u) << stored;
        const std::string capacity = FindingsKey(stored, "Capacidad_Fisica");
        if (station == kTheirs) {
            EXPECT_EQ(stored, BlankForm() + "Variacion_PA0=\r\nVariacion_PA1=\r\nVariacion_PA2=\r\nComportamiento_FC0=\r\n"
                                            "Comportamiento_FC1=\r\nCapacidad_Fisica=\r\nAnalisis_ST=\r\nAnalisis_T=\r\n");
        } else {
            // The class the form preselected.
            const std::size_t shown = std::size_t(std::find(std::begin(kClassButtons), std::end(kClassButtons),
                                                            preselected) - std::begin(kClassButtons));
            ASSERT_LT(shown, std::size(kClassButtons));
            const char* classes[] = {"Very weak. ", "Weak. ", "Reasonable. ", "Good. ", "Excellent. "};
            EXPECT_EQ(capacity.rfind(classes[shown], 0), 0u) << capacity;
        }
        ExpectKeptAndPrinted(stored);
    }
}

// Where our print flags are on, our editor's close composes the sentences the other workstation
// saved empty, untouched as with a line typed; their editor closed untouched leaves them.
TEST_P(ReportEditorVersionsTest, OurPrintFlagsComposeTheSentencesTheirsSavedEmpty)
{
    id_ = StoreStudy("");
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    Edits(kTheirs);
    const std::string theirs = SideInTheDatabase().findings;
    ASSERT_EQ(FindingsKey(theirs, "Comportamiento_FC0"), "") << theirs;
    ExpectKeptAndPrinted(theirs);

    Edits(kOurs, Types("dbm_Conclusion", "Exercise test negative for ischaemia"));
    const std::string ours = SideInTheDatabase().findings;
    for (const char* key : {"Variacion_PA0", "Variacion_PA1", "Variacion_PA2", "Comportamiento_FC0",
                            "Comportamiento_FC1", "Capacidad_Fisica"})
        EXPECT_NE(FindingsKey(ours, key), "") << key;
    EXPECT_EQ(FindingsKey(ours, "Conclusion0"), "Exercise test negative for ischaemia");
    ExpectKeptAndPrinted(ours);

    SCOPED_TRACE("their editor closed untouched");
    Edits(kTheirs);
    ExpectKeptAndPrinted(ours);
}

// A correction of the study's pressure saved on the other workstation reaches the sentence at our
// editor's next close, opened and closed untouched; the class our physician chose stays.
TEST_P(ReportEditorVersionsTest, ACorrectionSavedElsewhereReachesTheSentencesAtOurNextClose)
{
    id_ = StoreStudy("");
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    Edits(kOurs, Click("sb_Boa"));
    const std::string before = SideInTheDatabase().findings;
    ASSERT_EQ(FindingsKey(before, "Variacion_PA1").rfind("Maximum During Test 150 ", 0), 0u) << before;

    const BOOL saved = Act(kTheirs, {}, [](SaveDocument& doc) {
        for (TErgoEvent& e : doc.GetErgoEventArray())
            if (e.name == "Etapa 1")
                e.systolic = 165;
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    });
    ASSERT_TRUE(saved);
    ASSERT_EQ(told_[kTheirs].size(), 1u);
    EXPECT_EQ(told_[kTheirs][0].text, "Data saved correctly");
    told_[kTheirs].clear();

    OpenedBy(kOurs, id_);
    EXPECT_EQ(Edits(kOurs), "sb_Boa");
    const std::string after = SideInTheDatabase().findings;
    EXPECT_EQ(FindingsKey(after, "Variacion_PA1").rfind("Maximum During Test 165 ", 0), 0u) << after;
    EXPECT_EQ(FindingsKey(after, "Capacidad_Fisica").rfind("Good. ", 0), 0u) << after;
    ExpectKeptAndPrinted(after);
}

// The usual day, read on paper, on two workstations: ours in English with every tick on, theirs
// in Spanish with every tick off. New Study opens the editor, which is closed before the test: its
// sentences are made from no readings. The report printed after the test says what the test's
// values say, and nothing of the readings the test had not made yet; a correction saved is printed
// at once; the class the physician chose and the line typed stay. Both workstations print the same
// sentences, each in its own language, whichever closed the editor last and whatever their ticks;
// the editor's close stores what the print showed, a close after it changes nothing, and a tick a
// person turns off takes its sentence off every paper. No print changes what is stored.
TEST_P(ReportEditorVersionsTest, EveryPrintSaysWhatTheStudysValuesSay)
{
    Speaks(kTheirs, "ZAVE-Esp");
    SaveDocument& doc = Doc();
    TStudyActors actors;
    actors.patientId = AddPatient();
    doc.TakeStudyActors(actors);
    Edits(kOurs);
    const fs::path findings = *doc.GetPrintStudy().GetFindingsFilePath();
    const std::string atNewStudy = FileBytes(findings);
    ASSERT_EQ(FindingsKey(atNewStudy, "Variacion_PA0"), "Before test (Basal): 0/0") << atNewStudy;
    ASSERT_EQ(FindingsKey(atNewStudy, "Capacidad_Fisica").rfind("Very weak. O2 consumption: 0 METs.", 0), 0u);

    // The test: basal 130/80, the most 180/90 and 4.2 METs in stage 1.
    ScanFourStages();
    std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
    const int readings[][2] = {{0, 0}, {130, 80}, {180, 90}, {150, 85}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].systolic = readings[i][0];
        events[i].diastolic = readings[i][1];
    }
    events[2].mets = 42;
    const std::string afterTest = PrintedReport(kOurs);
    for (const char* text : {"Before test (Basal): 130/80", "Maximum During Test 180 (38 % increase systolic pressure).",
                             "Maximum During Test 90 (12 % increase diastolic pressure).", "O2 consumption: 4.2 METs."})
        EXPECT_NE(afterTest.find(text), std::string::npos) << text << " in\n" << afterTest;
    for (const char* text : {"0/0", "Maximum During Test 0", "0 METs", "Reached= 0"})
        EXPECT_EQ(afterTest.find(text), std::string::npos) << text << " in\n" << afterTest;
    EXPECT_EQ(FileBytes(findings), atNewStudy) << "a print stores nothing";

    // Stop and save; the physician chooses a class and types a conclusion.
    app.answer = IDYES;
    ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& d) {
        return BOOL(d.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
    }));
    told_[kOurs].clear();
    id_ = doc.GetStudyId();
    Edits(kOurs, [](QDialog& form) {
        Click("sb_Excelente")(form);
        Types("dbm_Conclusion", "Exercise test negative for ischaemia")(form);
    });
    const std::string chosen = SideInTheDatabase().findings;
    ASSERT_EQ(FindingsKey(chosen, "Capacidad_Fisica").rfind("Excellent. O2 consumption: 4.2 METs.", 0), 0u) << chosen;
    OpenedBy(kTheirs, id_);

    // A correction of the most systolic, saved.
    ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& d) {
        d.GetErgoEventArray()[2].systolic = 185;
        d.SetStudyChanged(TRUE);
        return BOOL(d.SaveStudy() == SaveOutcome::Stored);
    }));
    told_[kOurs].clear();
    const std::string corrected = PrintedReport(kOurs);
    for (const char* text : {"Maximum During Test 185 (42 % increase systolic pressure).",
                             "Excellent. O2 consumption: 4.2 METs.", "Exercise test negative for ischaemia"})
        EXPECT_NE(corrected.find(text), std::string::npos) << text << " in\n" << corrected;
    EXPECT_EQ(corrected.find("Maximum During Test 180"), std::string::npos) << corrected;
    // Theirs, whose ticks are off, prints the same sentences in Spanish, and the line as it was typed.
    OpenedBy(kTheirs, id_);
    const std::string spanish = PrintedReport(kTheirs);
    // (A sentence longer than a printed line goes on over the next.)
    const std::vector<std::string> spanishSentences = {
        "Antes del examen (Basal): 130/80", "Máxima sistólica durante el examen 185 (42 % de aumento de",
        "Máxima diastólica durante el examen 90 (12 % de aumento de", "Excelente. Consumo de O2: 4.2 METs.",
        "Exercise test negative for ischaemia"};
    for (const std::string& text : spanishSentences)
        EXPECT_NE(spanish.find(text), std::string::npos) << text << " in\n" << spanish;
    for (const char* text : {"Maximum During Test", "O2 consumption", "Before test", "0/0"})
        EXPECT_EQ(spanish.find(text), std::string::npos) << text << " in\n" << spanish;
    EXPECT_EQ(SideInTheDatabase().findings, chosen) << "a print stores nothing";

    // The editor closed untouched stores what the print showed; closed again, it stores nothing.
    Edits(kOurs);
    const std::string closed = SideInTheDatabase().findings;
    EXPECT_TRUE(PrintsSentence(corrected, closed, "Variacion_PA1")) << closed;
    EXPECT_EQ(PrintedReport(kOurs), corrected);
    Edits(kOurs);
    EXPECT_EQ(SideInTheDatabase().findings, closed);
    // Their editor, closed untouched where no tick is on, stores nothing either; their paper stays
    // Spanish after our close.
    Edits(kTheirs);
    EXPECT_EQ(SideInTheDatabase().findings, closed);
    EXPECT_EQ(ReportPages(PrintedReport(kTheirs)), ReportPages(spanish));

    // Their physician chooses another class where its tick is off: the report is written in
    // Spanish, and our paper stays English; our editor closed untouched leaves their bytes.
    Edits(kTheirs, Click("sb_Boa"));
    const std::string good = SideInTheDatabase().findings;
    ASSERT_EQ(FindingsKey(good, "Capacidad_Fisica").rfind("Buena. Consumo de O2: 4.2 METs.", 0), 0u) << good;
    ASSERT_EQ(FindingsKey(good, "Variacion_PA0"), "Antes del examen (Basal): 130/80") << good;
    Edits(kOurs);
    EXPECT_EQ(SideInTheDatabase().findings, good);
    const std::string ours = PrintedReport(kOurs);
    for (const char* text : {"Before test (Basal): 130/80", "Maximum During Test 185 (42 % increase systolic pressure).",
                             "Good. O2 consumption: 4.2 METs.", "Exercise test negative for ischaemia"})
        EXPECT_NE(ours.find(text), std::string::npos) << text << " in\n" << ours;
    for (const char* text : {"Buena", "Consumo de O2", "Antes del examen", "Excellent"})
        EXPECT_EQ(ours.find(text), std::string::npos) << text << " in\n" << ours;
    const std::string theirs = PrintedReport(kTheirs);
    EXPECT_NE(theirs.find("Buena. Consumo de O2: 4.2 METs."), std::string::npos) << theirs;

    // Their physician ticks the capacity on and off: the sentence goes off both papers.
    Edits(kTheirs, [](QDialog& form) {
        Click("cb_Print_CapacidadFisica")(form);
        Click("cb_Print_CapacidadFisica")(form);
    });
    EXPECT_EQ(FindingsKey(SideInTheDatabase().findings, "Capacidad_Fisica"), "");
    for (const Station station : {kOurs, kTheirs}) {
        const std::string printed = PrintedReport(station);
        for (const char* text : {"O2 consumption", "Consumo de O2", "Good", "Buena"})
            EXPECT_EQ(printed.find(text), std::string::npos) << station << ": " << text << " in\n" << printed;
        for (const char* text : {"185 (42 %", "Exercise test negative for ischaemia"})
            EXPECT_NE(printed.find(text), std::string::npos) << station << ": " << text << " in\n" << printed;
    }
    for (const Station station : {kOurs, kTheirs})
        for (const Shown& shown : told_[station])
            ADD_FAILURE() << "told: " << shown.text;
}

// A correction saved, and a class chosen, where nothing is printed reach every workstation's
// print: the sentences another workstation prints carry the newest values and choice, printed
// before anyone opens the editor again and stored by the next close wherever it is.
TEST_P(ReportEditorVersionsTest, ACorrectionAndAChoiceWhereNothingIsPrintedReachEveryPrint)
{
    id_ = StoreStudy("");
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    Edits(kOurs);
    const std::string ours = SideInTheDatabase().findings;
    ASSERT_EQ(FindingsKey(ours, "Variacion_PA1").rfind("Maximum During Test 150 ", 0), 0u) << ours;

    // Their correction: stage 1 reached 165 and 4.2 METs.
    ASSERT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
        for (TErgoEvent& e : doc.GetErgoEventArray()) {
            if (e.name == "Etapa 1") {
                e.systolic = 165;
                e.mets = 42;
            }
        }
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    told_[kTheirs].clear();
    OpenedBy(kOurs, id_);
    for (const Station station : {kOurs, kTheirs}) {
        const std::string printed = PrintedReport(station);
        for (const char* text : {"Maximum During Test 165 (", "O2 consumption: 4.2 METs."})
            EXPECT_NE(printed.find(text), std::string::npos) << station << ": " << text << "\n" << printed;
        EXPECT_EQ(printed.find("Maximum During Test 150 ("), std::string::npos) << station << "\n" << printed;
    }
    EXPECT_EQ(SideInTheDatabase().findings, ours) << "a print stores nothing";

    Edits(kTheirs, Click("sb_Fraca"));
    const std::string weak = SideInTheDatabase().findings;
    EXPECT_EQ(FindingsKey(weak, "Capacidad_Fisica").rfind("Weak. O2 consumption: 4.2 METs.", 0), 0u) << weak;
    EXPECT_EQ(FindingsKey(weak, "Variacion_PA1").rfind("Maximum During Test 165 ", 0), 0u) << weak;
    EXPECT_EQ(FindingsKey(weak, "Eleccion_Capacidad"), "2");
    for (const Station station : {kOurs, kTheirs}) {
        const std::string printed = PrintedReport(station);
        for (const char* key : {"Capacidad_Fisica", "Variacion_PA1"})
            EXPECT_TRUE(PrintsSentence(printed, weak, key)) << station << ": " << key << "\n" << printed;
    }
    ExpectKeptAndPrinted(weak);
}

// A class nobody chose follows a correction of the patient's age on every paper, in each
// workstation's language, and stays nobody's choice at the next close; a class chosen on the
// other workstation stays through the correction undone.
TEST_P(ReportEditorVersionsTest, AClassNobodyChoseFollowsACorrectionOfTheAgeOnEveryPaper)
{
    Speaks(kTheirs, "ZAVE-Esp");
    id_ = StoreStudy("");
    QDateTime studied;
    {
        QSqlQuery date = Query("SELECT fecha FROM Estudios WHERE ID = ?", {id_});
        ASSERT_TRUE(date.next());
        studied = date.value(0).toDateTime();
    }
    // The man is 45 when the study is made; a correction makes him 65, then 45 again.
    const auto aged = [&](int years) {
        Query("UPDATE Pacientes SET nacimiento = ?, sexo = 'M' WHERE ID = ?",
              {studied.addYears(-years).addDays(-30), patient_});
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
    };
    OpenedBy(kOurs, id_);
    ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
        for (TErgoEvent& e : doc.GetErgoEventArray()) {
            if (e.name == "Etapa 1")
                e.mets = 94;
        }
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    told_[kOurs].clear();
    aged(45);
    Edits(kOurs);
    const std::string composed = SideInTheDatabase().findings;
    ASSERT_EQ(FindingsKey(composed, "Capacidad_Fisica").rfind("Reasonable. O2 consumption: 9.4 METs.", 0), 0u)
        << composed;
    ASSERT_EQ(FindingsKey(composed, "Eleccion_Capacidad"), "0");

    // Each paper: what it says of the class, and what it no longer says.
    const auto expectPapers = [&](const char* english, const char* spanish, const char* gone, const char* ido) {
        const std::string ours = PrintedReport(kOurs);
        const std::string theirs = PrintedReport(kTheirs);
        EXPECT_NE(ours.find(english), std::string::npos) << english << " in\n" << ours;
        EXPECT_NE(theirs.find(spanish), std::string::npos) << spanish << " in\n" << theirs;
        EXPECT_EQ(ours.find(gone), std::string::npos) << gone << " in\n" << ours;
        EXPECT_EQ(theirs.find(ido), std::string::npos) << ido << " in\n" << theirs;
    };
    expectPapers("Reasonable. O2 consumption: 9.4 METs.", "Razonable. Consumo de O2: 9.4 METs.", "Good.", "Buena.");
    aged(65);
    expectPapers("Good. O2 consumption: 9.4 METs.", "Buena. Consumo de O2: 9.4 METs.", "Reasonable.", "Razonable.");
    EXPECT_EQ(SideInTheDatabase().findings, composed) << "a print stores nothing";

    // Our close with a line typed writes the class that follows the study, nobody's choice.
    Edits(kOurs, Types("dbm_Conclusion", "Exercise test negative for ischaemia"));
    const std::string closed = SideInTheDatabase().findings;
    EXPECT_EQ(FindingsKey(closed, "Capacidad_Fisica").rfind("Good. O2 consumption: 9.4 METs.", 0), 0u) << closed;
    EXPECT_EQ(FindingsKey(closed, "Eleccion_Capacidad"), "0");

    // Their physician chooses a class: it stays on both papers when the age goes back.
    Edits(kTheirs, Click("sb_Fraca"));
    EXPECT_EQ(FindingsKey(SideInTheDatabase().findings, "Eleccion_Capacidad"), "2");
    aged(45);
    expectPapers("Weak. O2 consumption: 9.4 METs.", "Débil. Consumo de O2: 9.4 METs.", "Reasonable.", "Razonable.");
    for (const Station station : {kOurs, kTheirs})
        for (const Shown& shown : told_[station])
            ADD_FAILURE() << "told: " << shown.text;
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportEditorVersionsTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
