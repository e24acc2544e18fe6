// The form's rules without the form: the opening sequence over hand-made exchange files, the
// indices kept current, the classification buttons, the phrase lists and the closing.

#include "zave/lodamir/stress_report.h"

#include "editor_roads.h"

#include "zave/testing/foreign_words.h"

#include <zave/codepage.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <map>

#include <gtest/gtest.h>

using namespace zave::report;
using namespace zave::report::fixtures;

namespace {

// An exchange file with one key's line cut off and everything after it.
std::string CutBefore(const std::string& exchange, const std::string& key)
{
    return exchange.substr(0, exchange.find(key + "="));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

void SeedExams(const std::filesystem::path& database, const std::vector<std::pair<double, QString>>& rows)
{
    std::filesystem::create_directories(database.parent_path());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(QString::fromStdString(database.string()));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE laudo (Exame DOUBLE, ID VARCHAR(10), Conclusao TEXT)")));
        for (const auto& [code, id] : rows) {
            query.prepare(QStringLiteral("INSERT INTO laudo (Exame, ID) VALUES (?, ?)"));
            query.addBindValue(code);
            query.addBindValue(id);
            ASSERT_TRUE(query.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
}

}  // namespace

TEST(StressReport, OpensAnExistingExamFromTheExchangeFiles)
{
    Opened o(ExchangeFile("si", 0));
    ASSERT_TRUE(o.Open()) << o.messages.join("\n").toStdString();
    EXPECT_TRUE(o.messages.isEmpty());
    StressReport& r = *o.report;
    EXPECT_EQ(r.Caption(), QStringLiteral("Report Generator"));
    EXPECT_EQ(r.StudyId(), QStringLiteral("17"));
    EXPECT_EQ(r.PatientId(), QStringLiteral("12345"));
    EXPECT_EQ(o.Text("lb_PatIDErgo"), QStringLiteral("12345"));
    EXPECT_EQ(o.Text("lb_NomePacienteErgo"), QStringLiteral("João da Silva"));
    EXPECT_EQ(o.Text("lb_IdadeErgo"), QStringLiteral("45"));
    EXPECT_EQ(o.Text("lb_SexoErgo"), QStringLiteral("Male"));
    EXPECT_EQ(o.Text("lb_IMCErgo"), QStringLiteral("22.86 kg/m²"));
    EXPECT_EQ(o.Text("lb_SolicitanteErgo"), QStringLiteral("Dr. Ramos"));
    EXPECT_EQ(o.Text("lb_ProtocoloErgo"), QStringLiteral("Bruce"));
    // Each basal position gets its own pressures.
    EXPECT_EQ(r.SpinValue(Spin::SistolicaAcostado), 118);
    EXPECT_EQ(r.SpinValue(Spin::DiastolicaAcostado), 78);
    EXPECT_EQ(r.SpinValue(Spin::SistolicaSentado), 119);
    EXPECT_EQ(r.SpinValue(Spin::DiastolicaSentado), 79);
    EXPECT_EQ(r.SpinValue(Spin::SistolicaParado), 120);
    EXPECT_EQ(r.SpinValue(Spin::DiastolicaParado), 80);
    EXPECT_EQ(r.SpinValue(Spin::PASMaxima), 180);
    EXPECT_EQ(r.SpinValue(Spin::PADMaxima), 90);
    EXPECT_EQ(r.SpinValue(Spin::FC_Alcanzada), 160);
    EXPECT_EQ(r.SpinValue(Spin::FC_Maxima), 175);
    EXPECT_EQ(r.SpinValue(Spin::FC_SubMaxima), 150);
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAS"), QStringLiteral("50"));
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAD"), QStringLiteral("12"));
    EXPECT_EQ(o.Text("dbe_PorcFC_Alcanzada"), QStringLiteral("91"));
    EXPECT_EQ(o.Text("e_ConsumoMiocardioO2METs"), QStringLiteral("10.5"));
    EXPECT_EQ(o.Text("e_ConsumoMiocardioO2"), QStringLiteral("36.75"));
    // A 45-year-old man: 20, 20, 28, 28, 36, 36, 44, 44; 36.75 ml/kg/min is good.
    EXPECT_EQ(o.Text("lb_Boa_1"), QStringLiteral("36"));
    EXPECT_EQ(o.Text("lb_Boa_2_MET"), QStringLiteral("12.6"));
    EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), 4);
    EXPECT_EQ(r.Fragment(ChoiceGroup::Capacity), QStringLiteral("Good"));
    EXPECT_TRUE(r.IsRed(QStringLiteral("sb_Boa")));
    EXPECT_EQ(o.Text("ts_PA"), QStringLiteral("BP"));
    // Each position's button reads the position whose pressures its row holds: lying, then seated.
    EXPECT_EQ(o.Text("rb_Acostado"), QStringLiteral("Resting"));
    EXPECT_EQ(o.Text("rb_Deitado"), QStringLiteral("Seated"));
    EXPECT_EQ(o.Text("cb_Print_PA"), QStringLiteral("To qualify impression"));
    ASSERT_EQ(r.PressureReadings().size(), 3u);
    EXPECT_EQ(r.PressureReadings()[2].systolic, 180);
    EXPECT_EQ(r.PressureReadings()[2].diastolic, 90);
    ASSERT_EQ(r.HeartRateTrend().size(), 3u);
    EXPECT_DOUBLE_EQ(r.HeartRateTrend()[0].y(), 82);
    EXPECT_EQ(r.Exam(), ExamMode::Insert);
    EXPECT_TRUE(r.TypingLocked());
    EXPECT_TRUE(r.LookConfigured());

    // A first closing writes the whole form even when nothing changed, and the print flags.
    ASSERT_TRUE(o.Close());
    const CProfileFile findings = o.Findings("17");
    EXPECT_EQ(findings.ReadString("Laudo", "Save"), QStringLiteral("Yes"));
    EXPECT_EQ(findings.ReadString("Laudo", "n_Conclusion"), QStringLiteral("0"));
    EXPECT_EQ(findings.Find("Laudo", "Variacion_PA0"), QString());
    EXPECT_EQ(ReadBytes(o.folder.paths.configFile),
              "[Config]\r\nPrintPA=0\r\nPrintFC=0\r\nPrintCapacidadFisica=0\r\nPrintST=0\r\nPrint_T=0\r\n");
}

TEST(StressReport, ClosingComposesTheSentencesInTheExchangeLanguage)
{
    Opened o(ExchangeFile("si", 1));
    WriteBytes(o.folder.paths.configFile, "[Config]\r\nPrintPA=1\r\nPrintFC=1\r\nPrintCapacidadFisica=1\r\n");
    ASSERT_TRUE(o.Open());
    StressReport& r = *o.report;
    EXPECT_EQ(o.Text("ts_Analise"), QStringLiteral("Análisis Ergométrico"));
    EXPECT_TRUE(r.Flag(PrintPA));
    EXPECT_FALSE(r.Flag(PrintST));
    r.SetFlag(PrintST, true);
    r.SetFlag(Print_T, true);
    r.AnalisisSTDireccionResaltar(3);
    r.AnalisisSTDireccionResaltar(2);
    r.AnalisisSTConcavidadResaltar(3);
    r.AnalisisTFormaResaltar(2);
    r.AnalisisTAmplitudResaltar(1);
    r.AnalisisTPolaridadResaltar(1);
    r.AnalisisTPolaridadResaltar(9);  // not a choice: resets the colours, keeps the text
    EXPECT_FALSE(r.IsRed(QStringLiteral("sbConca_Positiva")));
    EXPECT_FALSE(r.IsRed(QStringLiteral("sbConca_Y_Horizontal")));
    EXPECT_TRUE(r.IsRed(QStringLiteral("sbConca_Y_Descendente")));
    r.SetMemo(12, {QStringLiteral("T.E. INCONCLUSIVO"), QStringLiteral("Sem dor")});
    ASSERT_TRUE(o.Close());

    const CProfileFile f = o.Findings("17");
    const std::pair<const char*, const char*> expected[] = {
        {"Variacion_PA0", "Antes del examen (Basal): 120/80"},
        {"Variacion_PA1", "Máxima sistólica durante el examen 180 (50 % de aumento de la Presión Sistólica)."},
        {"Variacion_PA2", "Máxima diastólica durante el examen 90 (12 % de aumento de la Presión Diastólica)."},
        {"Comportamiento_FC0", "Sub-Máxima= 150,  Máxima= 175,  Alcanzada= 160"},
        {"Comportamiento_FC1", "91 % de la F.C. máxima preestablecida"},
        {"Capacidad_Fisica", "Buena. Consumo de O2: 10.5 METs. IMC: 22.86 kg/m²."},
        {"Analisis_ST", "Descendente         Rectificada"},
        {"Analisis_T", "Simétrica         Amplitud Normal         Positiva"},
        {"n_Conclusion", "2"},
        {"Conclusion1", "Sem dor"},
    };
    for (const auto& [key, text] : expected)
        EXPECT_EQ(f.ReadString("Laudo", key), QString::fromUtf8(text)) << key;
    EXPECT_NE(ReadBytes(o.folder.Findings("17")).find("Buena. Consumo de O2: 10.5 METs."), std::string::npos);

    // The next opening reads the memos back.
    Opened again(ExchangeFile("si", 1));
    again.folder.paths = o.folder.paths;
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.report->Memo(12), (QStringList{QStringLiteral("T.E. INCONCLUSIVO"), QStringLiteral("Sem dor")}));
    EXPECT_TRUE(again.report->Flag(PrintST));
    EXPECT_TRUE(again.report->Memo(0).isEmpty());
    again.report->FinishClose();
}

// What the form writes when it is closed without a finding written holds none, however often it
// is opened and closed again; a line typed, or anything the physician chose or changed that the
// sentences are made of, is written and stays so. The bytes show the lines typed; a choice the
// sentences' bytes cannot tell from the form's own composition is marked.
TEST(StressReport, AFormClosedUntouchedHoldsNoFindingWritten)
{
    // The medication typed for the study comes into the form through the exchange file.
    const std::string exchange = ExchangeFile("si", 0) + "n_Medicamentos=2\r\nMedicamentos0=Atenolol 50 mg\r\n"
                                                         "Medicamentos1=AAS\r\n";
    const MemoLines given = GivenMemos(QStringLiteral("Atenolol 50 mg\nAAS"), QString());
    const struct {
        const char* what;
        void (*touch)(StressReport&);
        bool blank;
        bool marked;
    } cases[] = {
        {"closed untouched", [](StressReport&) {}, true, false},
        {"with every sentence printed",
         [](StressReport& r) {
             for (int flag = 0; flag < kPrintFlagCount; ++flag)
                 r.SetFlag(static_cast<PrintFlag>(flag), true);
         },
         true, false},
        {"a conclusion typed", [](StressReport& r) { r.SetMemo(12, {QStringLiteral("Normal")}); }, false, false},
        {"the medication changed", [](StressReport& r) { r.SetMemo(1, {QStringLiteral("AAS")}); }, false, false},
        {"an ST classification chosen",
         [](StressReport& r) {
             r.SetFlag(PrintST, true);
             r.AnalisisSTDireccionResaltar(2);
         },
         false, true},
        {"another capacity class chosen",
         [](StressReport& r) {
             r.SetFlag(PrintCapacidadFisica, true);
             r.CapacidadFisicaResaltar(2);
         },
         false, true},
        {"the preselected capacity class clicked again",
         [](StressReport& r) {
             ASSERT_EQ(r.Choice(ChoiceGroup::Capacity), 4);
             r.CapacidadFisicaResaltar(4);
         },
         false, true},
        {"a spin field corrected", [](StressReport& r) { r.SetSpin(Spin::PASMaxima, 185); }, false, true},
        {"a position chosen", [](StressReport& r) { r.SelectPosition(1); }, false, true},
        {"the METs typed",
         [](StressReport& r) { r.SetText(QStringLiteral("e_ConsumoMiocardioO2METs"), QStringLiteral("11")); }, false,
         true},
        {"an ST concavity chosen, not printed", [](StressReport& r) { r.AnalisisSTConcavidadResaltar(1); }, false,
         true},
        {"a T polarity chosen, not printed", [](StressReport& r) { r.AnalisisTPolaridadResaltar(3); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(exchange);
        ASSERT_TRUE(o.Open()) << o.messages.join("\n").toStdString();
        // The opening filled the spin fields and preselected the capacity class itself.
        EXPECT_FALSE(o.report->WrittenIn());
        c.touch(*o.report);
        EXPECT_EQ(o.report->WrittenIn(), c.marked);
        ASSERT_TRUE(o.Close());
        const std::string bytes = ReadBytes(o.folder.Findings("17"));
        const std::string mark = "\r\nAnalisis_T=\r\nWritten=Yes\r\n";
        if (c.marked)
            EXPECT_NE(bytes.find(mark), std::string::npos) << bytes;
        else
            EXPECT_EQ(bytes.find("Written"), std::string::npos) << bytes;
        EXPECT_EQ(NoFindingWritten(o.Findings("17"), given), c.blank);

        // Opened over what it wrote and closed again untouched: its bytes stay as they are.
        Opened again(exchange);
        again.folder.paths = o.folder.paths;
        ASSERT_TRUE(again.Open());
        ASSERT_TRUE(again.Close());
        EXPECT_FALSE(again.report->WrittenIn());
        EXPECT_EQ(ReadBytes(again.folder.Findings("17")), bytes);
    }
}

// Findings the editor saved change at a closing only where a person changed them in that
// opening: a group of lines typed in, the sentences of a group whose choice, reading or print
// flag the person changed where its flag is on, and the choice or reading kept beside them. Every
// other key keeps its bytes, whatever the print flags of the workstation that opened them, and a
// closing with nothing changed leaves the file as it was.
TEST(StressReport, AClosingChangesOnlyWhatAPersonChanged)
{
    // Saved where every sentence is printed, with a class other than the one the study's oxygen
    // consumption gives (good), an ST direction and a conclusion.
    Opened first(ExchangeFile("si", 0));
    WriteBytes(first.folder.paths.configFile, kAllFlags);
    ASSERT_TRUE(first.Open());
    first.report->CapacidadFisicaResaltar(2);
    first.report->AnalisisSTDireccionResaltar(3);
    first.report->SetMemo(12, {QStringLiteral("Normal")});
    ASSERT_TRUE(first.Close());
    const std::string saved = ReadBytes(first.folder.Findings("17"));
    ASSERT_NE(saved.find("Capacidad_Fisica=Weak. O2 consumption: 10.5 METs."), std::string::npos) << saved;
    ASSERT_NE(saved.find("Written=Yes"), std::string::npos) << saved;

    const struct {
        const char* what;
        const std::string& flags;
        void (*touch)(StressReport&);
        std::vector<std::pair<const char*, const char*>> changed;
    } cases[] = {
        {"untouched where nothing is printed", kNoFlags, [](StressReport&) {}, {}},
        {"untouched where everything is printed", kAllFlags, [](StressReport&) {}, {}},
        // A person turning a flag off empties its sentence, also where it was off at the opening.
        {"a print flag turned on and off again",
         kNoFlags,
         [](StressReport& r) {
             r.SetFlag(PrintCapacidadFisica, true);
             r.SetFlag(PrintCapacidadFisica, false);
         },
         {{"Capacidad_Fisica", ""}, {"Escrita_Capacidad", "0"}}},
        {"the same lines typed again, with blanks the reader drops",
         kNoFlags,
         [](StressReport& r) { r.SetMemo(12, {QStringLiteral("Normal "), QString()}); },
         {}},
        {"a conclusion line typed where nothing is printed",
         kNoFlags,
         [](StressReport& r) { r.SetMemo(12, {QStringLiteral("Normal"), QStringLiteral("Ischaemia?")}); },
         {{"n_Conclusion", "2"}, {"Conclusion1", "Ischaemia?"}}},
        {"a comment typed", kNoFlags, [](StressReport& r) { r.SetMemo(13, {QStringLiteral("Reviewed")}); },
         {{"n_Comentarios", "1"}, {"Comentarios0", "Reviewed"}}},
        {"the conclusion taken out", kNoFlags, [](StressReport& r) { r.ClearMemo(12); }, {{"n_Conclusion", "0"}}},
        {"the capacity flag turned off", kAllFlags, [](StressReport& r) { r.SetFlag(PrintCapacidadFisica, false); },
         {{"Capacidad_Fisica", ""}, {"Escrita_Capacidad", "0"}}},
        {"the ST flag turned on where it was off",
         kNoFlags,
         [](StressReport& r) { r.SetFlag(PrintST, true); },
         {{"Analisis_ST", "Horizontal         "}}},
        {"another class chosen",
         kAllFlags,
         [](StressReport& r) { r.CapacidadFisicaResaltar(5); },
         {{"Capacidad_Fisica", "Excellent. O2 consumption: 10.5 METs. BMI: 22.86 kg/m²."},
          {"Eleccion_Capacidad", "5"},
          {"Escrita_Capacidad", "5"}}},
        // A sentence printed elsewhere takes the class where this workstation does not print it.
        {"a class chosen where it is not printed here", kNoFlags,
         [](StressReport& r) { r.CapacidadFisicaResaltar(5); },
         {{"Capacidad_Fisica", "Excellent. O2 consumption: 10.5 METs. BMI: 22.86 kg/m²."},
          {"Eleccion_Capacidad", "5"},
          {"Escrita_Capacidad", "5"}}},
        {"the METs typed",
         kAllFlags,
         [](StressReport& r) { r.SetText(QStringLiteral("e_ConsumoMiocardioO2METs"), QStringLiteral("11")); },
         {{"Capacidad_Fisica", "Weak. O2 consumption: 11 METs. BMI: 22.86 kg/m²."},
          {"Lectura_e_ConsumoMiocardioO2METs", "11"}}},
        {"the maximal heart rate corrected",
         kAllFlags,
         [](StressReport& r) { r.SetSpin(Spin::FC_Maxima, 170); },
         {{"Comportamiento_FC0", "Sub-Maximum: = 150,  Maximum= 170,  Reached= 160"},
          {"Comportamiento_FC1", "94 % of maximum pre-established H.R."},
          {"Lectura_se_FC_Maxima", "170"}}},
        {"the position chosen",
         kAllFlags,
         [](StressReport& r) { r.SelectPosition(1); },
         {{"Variacion_PA0", "Before test (Basal): 118/78"},
          {"Variacion_PA1", "Maximum During Test 180 (53 % increase systolic pressure)."},
          {"Variacion_PA2", "Maximum During Test 90 (15 % increase diastolic pressure)."},
          {"Eleccion_Posicion", "1"}}},
        {"a T polarity chosen", kAllFlags, [](StressReport& r) { r.AnalisisTPolaridadResaltar(1); },
         {{"Analisis_T", "Positive"}, {"Eleccion_T_Polaridad", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(ExchangeFile("si", 0));
        WriteBytes(o.folder.Findings("17"), saved);
        WriteBytes(o.folder.paths.configFile, c.flags);
        ASSERT_TRUE(o.Open()) << o.messages.join("\n").toStdString();
        c.touch(*o.report);
        ASSERT_TRUE(o.Close());
        EXPECT_EQ(ReadBytes(o.folder.Findings("17")), WrittenOver(saved, c.changed));
    }
}

// The classification choices the saved sentences name are read back in any of the editor's
// languages, whole: a sentence the form could not have made names none.
TEST(StressReport, TheSavedSentencesNameTheirChoices)
{
    using Choices = std::array<int, kChoiceGroupCount>;  // capacity, ST direction, concavity, T polarity, form, amplitude
    const struct {
        std::optional<const char*> capacity, st, t;
        Choices named;
    } cases[] = {
        {"Weak. O2 consumption: 10.5 METs. IMC: 22.86 kg/m².", {}, {}, {2, 0, 0, 0, 0, 0}},
        {"Muy débil. Consumo de O2: 3 METs. IMC: .", "", "", {1, 0, 0, 0, 0, 0}},
        {"Boa. Consumo de O2: 10 METs.", {}, {}, {4, 0, 0, 0, 0, 0}},
        {"Weakish. O2 consumption: 10.5 METs.", {}, {}, {}},
        {". O2 consumption: 10.5 METs. IMC: .", {}, {}, {}},
        {"Good", {}, {}, {}},
        {"", {}, {}, {}},
        {{}, "Descendente         Rectificada", {}, {0, 2, 3, 0, 0, 0}},
        {{}, "Horizontal", {}, {0, 3, 0, 0, 0, 0}},  // the reader dropped the blanks that ended it
        {{}, "Upward", {}, {0, 0, 1, 0, 0, 0}},
        {{}, "Horizontal Rectified", {}, {}},
        {{}, {}, "Symmetrical         Normal Amplitude         Positive", {0, 0, 0, 1, 2, 1}},
        {{}, {}, "Simétrica         Amplitud Normal", {0, 0, 0, 0, 2, 1}},
        {{}, {}, "Negativa", {0, 0, 0, 3, 0, 0}},
        {{}, {}, "Negative Symmetrical", {}},
    };
    for (const auto& c : cases) {
        StoredSentences sentences;
        const auto set = [&](int sentence, const std::optional<const char*>& text) {
            if (text)
                sentences[sentence] = QString::fromUtf8(*text);
        };
        set(kCapacitySentence, c.capacity);
        set(kSTSentence, c.st);
        set(kTSentence, c.t);
        EXPECT_EQ(ChoicesNamedIn(sentences), c.named)
            << c.capacity.value_or("-") << " | " << c.st.value_or("-") << " | " << c.t.value_or("-");
    }
}

// The form opens on the choices the saved findings name, in its own language; the class the
// oxygen consumption gives is preselected only where they name none.
TEST(StressReport, AChoiceTheSavedFindingsNameStaysChosen)
{
    const struct {
        const char* what;
        std::string sentences;
        int capacity, direction;
    } cases[] = {
        {"a class and a direction named", "Capacidad_Fisica=Weak. O2 consumption: 10.5 METs.\r\nAnalisis_ST=Horizontal\r\n", 2, 3},
        {"none named", "Capacidad_Fisica=\r\nAnalisis_ST=\r\n", 4, 0},
        {"no sentences", "", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(ExchangeFile("si", 1));
        std::string findings = "[Laudo]\r\nSave=Yes\r\n";
        for (const FindingsGroup& group : FindingsGroups())
            findings += std::string(group.countKey) + "=0\r\n";
        WriteBytes(o.folder.Findings("17"), findings + c.sentences);
        ASSERT_TRUE(o.Open()) << o.messages.join("\n").toStdString();
        StressReport& r = *o.report;
        EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), c.capacity);
        EXPECT_EQ(r.IsRed(QStringLiteral("sb_Fraca")), c.capacity == 2);
        EXPECT_EQ(r.IsRed(QStringLiteral("sb_Boa")), c.capacity == 4);
        EXPECT_EQ(r.Choice(ChoiceGroup::STDirection), c.direction);
        // The fragments are the captions of this form's language.
        EXPECT_EQ(r.Fragment(ChoiceGroup::Capacity), c.capacity == 2 ? QStringLiteral("Débil") : QStringLiteral("Buena"));
        EXPECT_EQ(r.Fragment(ChoiceGroup::STDirection), c.direction ? QStringLiteral("Horizontal         ") : QString());
        EXPECT_FALSE(r.WrittenIn());
        r.FinishClose();
    }
}

TEST(StressReport, ExamCodesAndExistingExams)
{
    {
        Opened o(ExchangeFile("no"));
        ASSERT_TRUE(o.Open());
        EXPECT_EQ(o.report->Exam(), ExamMode::Insert);
        EXPECT_EQ(o.Text("DBEdit36"), QStringLiteral("1"));
        EXPECT_EQ(o.Text("dbMemoReal"), QStringLiteral("Teste Ergométrico Padrão"));
        EXPECT_EQ(o.report->Caption(), QStringLiteral("                Editor de Reporte"));
        o.Close();
    }
    {
        Opened o(ExchangeFile("no"));
        SeedExams(o.folder.paths.database, {{3, "5"}, {41, "9"}, {12, "7"}});
        ASSERT_TRUE(o.Open());
        EXPECT_EQ(o.Text("DBEdit36"), QStringLiteral("42"));
        o.Close();
    }
    {
        // A code that is not a number: the message, and the opening goes on.
        Opened o(ExchangeFile("no"));
        SeedExams(o.folder.paths.database, {{3, "5"}});
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(QString::fromStdString(o.folder.paths.database.string()));
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec(QStringLiteral("INSERT INTO laudo (Exame, ID) VALUES ('abc', '6')"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        EXPECT_TRUE(o.Open());
        EXPECT_EQ(o.messages, QStringList{QStringLiteral("Erro ao gerar código para cadastro, contate o suporte técnico!")});
        EXPECT_EQ(o.Text("DBEdit36"), QString());
        EXPECT_EQ(o.Text("lb_PatIDErgo"), QStringLiteral("12345"));
        o.Close();
    }
    {
        Opened o(ExchangeFile("si"));
        SeedExams(o.folder.paths.database, {{3, "5"}, {7, "17"}});
        ASSERT_TRUE(o.Open());
        EXPECT_EQ(o.report->Exam(), ExamMode::Edit);
        EXPECT_EQ(o.Text("DBEdit36"), QStringLiteral("7"));
        o.Close();
    }
    {
        // An id that would change the query if it were pasted into the SQL text.
        std::string exchange = ExchangeFile("si");
        exchange.replace(exchange.find("id=17"), 5, "id=\" or \"\"=\"");
        Opened o(exchange);
        SeedExams(o.folder.paths.database, {{3, "5"}});
        ASSERT_TRUE(o.Open());
        EXPECT_EQ(o.report->Exam(), ExamMode::Browse);
        EXPECT_EQ(o.Text("DBEdit36"), QStringLiteral("3"));
        o.Close();
    }
}

TEST(StressReport, AnyOtherLoadValueFillsNothingAndStopsAtTheAge)
{
    Opened o(ExchangeFile("maybe"));
    EXPECT_FALSE(o.Open());
    EXPECT_EQ(o.messages, QStringList{QStringLiteral("'Edad' is not a valid integer value")});
    EXPECT_EQ(o.Text("lb_NomePacienteErgo"), QStringLiteral("Nombre"));
    EXPECT_EQ(o.Text("ts_ECG"), QStringLiteral("ECG"));
    EXPECT_EQ(o.report->FindingsFile(), o.folder.paths.findingsFolder / ".txt");
    // An opening that stopped writes nothing at closing: no findings file of an empty id.
    ASSERT_TRUE(o.Close());
    EXPECT_FALSE(std::filesystem::exists(o.folder.paths.findingsFolder / ".txt"));
    EXPECT_FALSE(std::filesystem::exists(o.folder.paths.configFile));
}

TEST(StressReport, DamagedExchangeFilesSayWhatIsWrongAndNeverOverwriteTheFindings)
{
    const std::string saved = "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=kept\r\n";
    const struct {
        std::string exchange;
        std::string trend;
        const char* message;
    } cases[] = {
        {CutBefore(ExchangeFile(), "paSisMaxima"), TrendFile(), "'' is not a valid integer value\nKey \"paSisMaxima\" of "},
        {CutBefore(ExchangeFile(), "paSisAntesDepie"), TrendFile(), "'' is not a valid integer value\nKey \"paDiaAntesDepie\" of "},
        {Replaced(ExchangeFile(), "VO2ConsMax= 10.5", "VO2ConsMax= 10,5"), TrendFile(),
         "'10,5' is not a valid floating point value\nKey \"VO2ConsMax\""},
        {"[Laudo]\r\nload=si\r\npeso=70\r\naltura=1,75\r\n", TrendFile(), "'1,75' is not a valid floating point value"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), TrendFile(), "is damaged: it has no [Laudo] section"},
        {"", TrendFile(), "was not found"},
        {ExchangeFile(), "", "File not found\nHeart-rate file "},
        {ExchangeFile(), "4\r\n80\r\n", "'' is not a valid integer value\nHeart-rate file "},
    };
    for (const auto& c : cases) {
        Opened o(c.exchange, c.trend);
        WriteBytes(o.folder.Findings("17"), saved);
        EXPECT_FALSE(o.Open());
        ASSERT_EQ(o.messages.size(), 1) << c.message;
        EXPECT_TRUE(o.messages[0].contains(QString::fromUtf8(c.message))) << o.messages[0].toStdString();
        EXPECT_FALSE(o.report->WillSaveFindings());
        EXPECT_TRUE(o.Close());
        EXPECT_EQ(ReadBytes(o.folder.Findings("17")), saved) << c.message;
    }

    // What was filled before the stop stays on the form.
    Opened cut(CutBefore(ExchangeFile(), "paSisMaxima"));
    cut.Open();
    EXPECT_EQ(cut.Text("lb_SexoErgo"), QStringLiteral("Male"));
    EXPECT_EQ(cut.Text("lb_PesoErgo"), QStringLiteral("70"));
    cut.report->FinishClose();
}

TEST(StressReport, ADamagedFindingsFileIsReportedAndKeptWithThePrintFlags)
{
    Opened o(ExchangeFile());
    const std::string damaged = "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=kept\r\nn_Medicamentos=x\r\n";
    WriteBytes(o.folder.Findings("17"), damaged);
    // The opening stops before it reads the print flags: closing must not put defaults over them.
    const std::string flags = "[Config]\r\nPrintPA=1\r\nPrintFC=1\r\nPrintCapacidadFisica=1\r\nPrintST=1\r\nPrint_T=1\r\n";
    WriteBytes(o.folder.paths.configFile, flags);
    EXPECT_FALSE(o.Open());
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_TRUE(o.messages[0].startsWith(QStringLiteral("'x' is not a valid integer value\nFindings file ")));
    EXPECT_EQ(o.report->Memo(0), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(o.Close());
    EXPECT_EQ(ReadBytes(o.folder.Findings("17")), damaged);
    EXPECT_EQ(ReadBytes(o.folder.paths.configFile), flags);
}

TEST(StressReport, AStudyIdNamesAFileInsideTheFindingsFolderOnly)
{
    std::string exchange = ExchangeFile();
    exchange.replace(exchange.find("id=17"), 5, "id=../../escaped");
    Opened o(exchange);
    EXPECT_FALSE(o.Open());
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_TRUE(o.messages[0].contains(QStringLiteral("cannot name a findings file")));
    EXPECT_TRUE(o.Close());
    EXPECT_FALSE(std::filesystem::exists(o.folder.dir.path() / "escaped.txt"));
}

TEST(StressReport, PressureReadingsFollowTheirCount)
{
    const auto readings = [](const std::string& points) {
        std::string exchange = ExchangeFile();
        exchange.replace(exchange.find("PAPoints=3"), 10, "PAPoints=" + points);
        Opened o(exchange);
        o.Open();
        const auto result = o.report->PressureReadings();
        const int standing = o.report->SpinValue(Spin::SistolicaParado);
        o.report->FinishClose();
        return std::make_pair(result.size(), standing);
    };
    // The standing basal pressure is its own key's, whatever the count.
    EXPECT_EQ(readings("0"), std::make_pair(std::size_t{0}, 120));
    EXPECT_EQ(readings("1"), std::make_pair(std::size_t{1}, 120));
    EXPECT_EQ(readings("3"), std::make_pair(std::size_t{3}, 120));
    EXPECT_EQ(readings("5").first, 5u);
    EXPECT_EQ(readings("-4").first, 0u);
    // A count far beyond the file is held to what the file can hold.
    EXPECT_LE(readings("2000000000").first, 60u);
}

TEST(StressReport, IndicesFollowTheirInputs)
{
    Opened o(ExchangeFile());
    ASSERT_TRUE(o.Open());
    StressReport& r = *o.report;
    // Lying 118/78 as the exchange gives it; a base of 0 shows no increase.
    r.SelectPosition(1);
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAS"), QStringLiteral("53"));
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAD"), QStringLiteral("15"));
    r.SetSpin(Spin::DiastolicaAcostado, 0);
    r.SetSpin(Spin::SistolicaAcostado, 0);
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAS"), QString());
    r.SetSpin(Spin::SistolicaAcostado, 120);
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAS"), QStringLiteral("50"));
    r.SetSpin(Spin::PASMaxima, 119);
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAS"), QStringLiteral("-1"));
    EXPECT_EQ(o.Text("dbe_PorcAumentoPAD"), QString());
    r.SetSpin(Spin::FC_Maxima, 170);
    EXPECT_EQ(o.Text("dbe_PorcFC_Alcanzada"), QStringLiteral("94"));
    r.SetSpin(Spin::FC_Maxima, 0);
    EXPECT_EQ(o.Text("dbe_PorcFC_Alcanzada"), QString());
    r.SetFlag(PrintPA, true);
    EXPECT_EQ(r.Sentences()[0].text, QStringLiteral("Before test (Basal): 120/0"));
    EXPECT_EQ(r.Sentences()[2].text, QStringLiteral("Maximum During Test 90 ( % increase diastolic pressure)."));
    r.FinishClose();
}

TEST(StressReport, PhraseListsPickAddAndDelete)
{
    Opened o(ExchangeFile());
    ASSERT_TRUE(o.Open());
    StressReport& r = *o.report;
    EXPECT_EQ(r.Phrases(12).Entries().size(), 10);
    r.DropDown(12);
    EXPECT_TRUE(r.Phrases(12).Entries().isEmpty());
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_TRUE(o.messages[0].startsWith(QStringLiteral("Cannot open file ")));

    EXPECT_FALSE(r.Include(0, QString()));
    EXPECT_TRUE(r.Include(0, QStringLiteral("Dor torácica")));
    EXPECT_FALSE(r.Include(0, QStringLiteral("Dor torácica")));
    EXPECT_TRUE(r.Include(0, QStringLiteral("DOR TORÁCICA")));
    EXPECT_EQ(r.Memo(0), QStringList{QStringLiteral("Dor torácica")});
    EXPECT_EQ(ReadBytes(o.folder.paths.reportFolder / "motivo.box"), "Dor tor\xe1" "cica\r\nDOR TOR\xc1" "CICA\r\n");
    EXPECT_FALSE(r.Pick(0, QStringLiteral("dor torácica")));
    EXPECT_TRUE(r.Pick(0, QStringLiteral("Check-up")));
    EXPECT_FALSE(r.DeletePhrase(0, -1));
    EXPECT_TRUE(r.DeletePhrase(0, 0));
    EXPECT_TRUE(r.Phrases(0).Entries().isEmpty());
    EXPECT_EQ(ReadBytes(o.folder.paths.reportFolder / "motivo.box"), "DOR TOR\xc1" "CICA\r\n");
    EXPECT_EQ(r.Memo(0).size(), 2);
    r.ClearMemo(0);
    EXPECT_TRUE(r.Memo(0).isEmpty());
    r.FinishClose();
}

TEST(StressReport, ADatabaseThatCannotOpenStopsTheOpening)
{
    Opened o(ExchangeFile());
    std::filesystem::create_directories(o.folder.paths.database);
    EXPECT_FALSE(o.Open());
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_FALSE(o.report->WillSaveFindings());
    EXPECT_EQ(o.Text("lb_PatIDErgo"), QStringLiteral("ID"));
    o.Close();
}

// The phrase lists of a first run and the chart legend speak the editor's language: no word of
// another of the program's languages in English, Spanish or Portuguese. The stock conclusions
// stay in the file as they were written and a typed copy of one shown is refused as a repeat.
TEST(StressReport, PhraseListsAndLegendShowOnlyTheEditorsLanguage)
{
    using zave::testing::ForeignWords;
    using zave::testing::Language;
    ForeignWords words = ForeignWords::FromLanguageLibraries();
    for (int language : {TTranslate::kEnglish, TTranslate::kSpanish, TTranslate::kPortuguese}) {
        const auto lang = static_cast<Language>(language);
        for (int text = 1; text <= 118; ++text)
            words.AddText(lang, TTranslate::Text(text, language));
        for (const StockPhrase& phrase : StockPhrases())
            words.AddText(lang, QString::fromUtf8(language == TTranslate::kEnglish   ? phrase.english
                                                  : language == TTranslate::kSpanish ? phrase.spanish
                                                                                     : phrase.portuguese));
    }
    const std::string firstRunList = ReadBytes(std::filesystem::path(ZAVE_FIRST_RUN_LAUDO) / "conclusao.box");
    ASSERT_FALSE(firstRunList.empty());
    for (int language : {TTranslate::kEnglish, TTranslate::kSpanish, TTranslate::kPortuguese}) {
        SCOPED_TRACE(language);
        Opened o(ExchangeFile("si", language));
        WriteBytes(o.folder.paths.reportFolder / "conclusao.box", firstRunList);
        ASSERT_TRUE(o.Open());
        StressReport& r = *o.report;
        QStringList shown;
        auto take = [&] {
            for (int g = 0; g < kPhraseGroupCount; ++g)
                shown << r.Phrases(g).Shown();
        };
        take();  // before the first drop-down
        r.DropDown(12);
        ASSERT_EQ(r.Phrases(12).Entries().size(), 10);
        take();
        shown << r.PressureLegend().first << r.PressureLegend().second;
        for (const QString& text : shown)
            EXPECT_TRUE(words.In(text, static_cast<Language>(language)).isEmpty())
                << text.toStdString() << ": " << words.In(text, static_cast<Language>(language)).join(u' ').toStdString();

        const QString second = r.Phrases(12).Shown().at(1);
        EXPECT_FALSE(second.contains(QStringLiteral("REVEÇLANDO")));
        EXPECT_FALSE(r.Include(12, second)) << "a stock phrase as shown is a repeat";
        EXPECT_TRUE(r.Pick(12, second));
        EXPECT_EQ(r.Memo(12), QStringList{second});
        EXPECT_TRUE(r.Include(12, QStringLiteral("T.E. NORMAL")));
        EXPECT_EQ(ReadBytes(o.folder.paths.reportFolder / "conclusao.box"), firstRunList + "T.E. NORMAL\r\n");
        r.FinishClose();
    }
}

// New Study opens the editor before the test, and its close composes the form from what the
// study has then. After the test the editor opens on the class the test's oxygen consumption
// gives, and its next close composes every sentence from the test's values, whether the findings
// were saved by this editor or before it kept the class's chooser.
TEST(StressReport, TheFormComposedAtNewStudyGivesWayToTheTestsValues)
{
    // A 65-year-old man: weak from 16 to 23 ml/kg/min; maximal heart rate 155, submaximal 130.
    const std::string before = StudyWith({{"edad", "65"}, {"VO2ConsMax", " 0.0"}, {"fcAlcanzada", "0"},
                                          {"paSisMaxima", "0"}, {"paDiaMaxima", "0"}});
    const std::string after = StudyWith({{"edad", "65"}, {"VO2ConsMax", " 4.6"}});
    const std::string atNewStudy = ClosedOver(before, kAllFlags, "");
    ASSERT_EQ(KeyOf(atNewStudy, "Capacidad_Fisica"), QStringLiteral("Very weak. O2 consumption: 0 METs. BMI: 22.86 kg/m²."));
    ASSERT_EQ(KeyOf(atNewStudy, "Comportamiento_FC0"), QStringLiteral("Sub-Maximum: = 130,  Maximum= 155,  Reached= 0"));
    const std::string savedBefore = Without(Without(atNewStudy, "Eleccion_Capacidad=0\r\n"), "Escrita_Capacidad=1\r\n");
    const std::pair<const char*, const char*> composed[] = {
        {"Variacion_PA0", "Before test (Basal): 120/80"},
        {"Variacion_PA1", "Maximum During Test 180 (50 % increase systolic pressure)."},
        {"Variacion_PA2", "Maximum During Test 90 (12 % increase diastolic pressure)."},
        {"Comportamiento_FC0", "Sub-Maximum: = 130,  Maximum= 155,  Reached= 160"},
        {"Comportamiento_FC1", "103 % of maximum pre-established H.R."},
        {"Capacidad_Fisica", "Weak. O2 consumption: 4.6 METs. BMI: 22.86 kg/m²."},
        {"Analisis_ST", ""},
        {"Analisis_T", ""},
    };
    const struct {
        const char* what;
        std::string saved;
        void (*touch)(StressReport&);
    } cases[] = {
        {"closed untouched", atNewStudy, [](StressReport&) {}},
        {"with a line typed", atNewStudy, TypeConclusion},
        {"saved before the class's chooser was kept", savedBefore, [](StressReport&) {}},
        {"saved before, with a line typed", savedBefore, TypeConclusion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ClosedOver(after, kAllFlags, c.saved, [&](StressReport& r) {
            EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), 2);
            EXPECT_TRUE(r.IsRed(QStringLiteral("sb_Fraca")));
            c.touch(r);
        });
        for (const auto& [key, text] : composed)
            EXPECT_EQ(KeyOf(bytes, key), QString::fromUtf8(text)) << key;
        EXPECT_EQ(KeyOf(bytes, "Eleccion_Capacidad"), QStringLiteral("0"));
        EXPECT_EQ(KeyOf(bytes, "n_Conclusion"), c.touch == TypeConclusion ? QStringLiteral("1") : QStringLiteral("0"));
        // Opened again and closed untouched, it keeps its bytes.
        EXPECT_EQ(ClosedOver(after, kAllFlags, bytes), bytes);
    }
}

// After findings are saved, a correction of the values the sentences carry (pressure, heart
// rate, weight, the study's METs) reaches every sentence at the next close, whatever is done in
// that opening; a class, a position or a reading a person chose or typed before stays.
TEST(StressReport, ACorrectionReachesEverySentenceAtTheNextClose)
{
    // A 65-year-old man: weak from 16 to 23 ml/kg/min, reasonable from 24 to 31.
    const std::string recorded = StudyWith({{"edad", "65"}, {"VO2ConsMax", " 4.6"}});
    const std::string corrected = StudyWith({{"edad", "65"}, {"VO2ConsMax", " 7.0"}, {"paSisMaxima", "185"},
                                             {"fcAlcanzada", "150"}, {"peso", "80"}});
    const std::map<std::string, QString> correctedSentences = {
        {"Variacion_PA0", QStringLiteral("Before test (Basal): 120/80")},
        {"Variacion_PA1", QStringLiteral("Maximum During Test 185 (54 % increase systolic pressure).")},
        {"Variacion_PA2", QStringLiteral("Maximum During Test 90 (12 % increase diastolic pressure).")},
        {"Comportamiento_FC0", QStringLiteral("Sub-Maximum: = 130,  Maximum= 155,  Reached= 150")},
        {"Comportamiento_FC1", QStringLiteral("97 % of maximum pre-established H.R.")},
        {"Capacidad_Fisica", QStringLiteral("Reasonable. O2 consumption: 7 METs. BMI: 26.12 kg/m².")},
    };
    const struct {
        const char* what;
        void (*earlier)(StressReport&);  // what a person did at the save before the correction
        void (*now)(StressReport&);      // and in the opening after it
        int pasShown;
        std::map<std::string, QString> differing;
    } cases[] = {
        {"untouched", [](StressReport&) {}, [](StressReport&) {}, 185, {}},
        {"a line typed", [](StressReport&) {}, TypeConclusion, 185, {}},
        {"a class chosen earlier", [](StressReport& r) { r.CapacidadFisicaResaltar(2); }, TypeConclusion, 185,
         {{"Capacidad_Fisica", QStringLiteral("Weak. O2 consumption: 7 METs. BMI: 26.12 kg/m².")}}},
        {"a reading set earlier", [](StressReport& r) { r.SetSpin(Spin::PASMaxima, 190); }, [](StressReport&) {}, 190,
         {{"Variacion_PA1", QStringLiteral("Maximum During Test 190 (58 % increase systolic pressure).")}}},
        {"the METs typed earlier",
         [](StressReport& r) { r.SetText(QStringLiteral("e_ConsumoMiocardioO2METs"), QStringLiteral("5")); },
         TypeConclusion, 185,
         {{"Capacidad_Fisica", QStringLiteral("Reasonable. O2 consumption: 5 METs. BMI: 26.12 kg/m².")}}},
        {"the position chosen earlier", [](StressReport& r) { r.SelectPosition(1); }, [](StressReport&) {}, 185,
         {{"Variacion_PA0", QStringLiteral("Before test (Basal): 118/78")},
          {"Variacion_PA1", QStringLiteral("Maximum During Test 185 (57 % increase systolic pressure).")},
          {"Variacion_PA2", QStringLiteral("Maximum During Test 90 (15 % increase diastolic pressure).")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saved = ClosedOver(recorded, kAllFlags, "", c.earlier);
        const std::string bytes = ClosedOver(corrected, kAllFlags, saved, [&](StressReport& r) {
            // The form shows the corrected values, or what a person set.
            EXPECT_EQ(r.SpinValue(Spin::PASMaxima), c.pasShown);
            EXPECT_EQ(r.Text(QStringLiteral("lb_IMCErgo")), QStringLiteral("26.12 kg/m²"));
            c.now(r);
        });
        for (const auto& [key, text] : correctedSentences) {
            const auto differing = c.differing.find(key);
            EXPECT_EQ(KeyOf(bytes, key.c_str()), differing == c.differing.end() ? text : differing->second) << key;
        }
        // Nothing changed since: the next close keeps the bytes.
        EXPECT_EQ(ClosedOver(corrected, kAllFlags, bytes), bytes);
    }
}

// A workstation whose print flags are on composes the sentences that a workstation whose flags
// are off saved empty, at every close; the other's flags off never empty ours.
TEST(StressReport, APrintFlagOnComposesASentenceSavedEmpty)
{
    const std::string saved = ClosedOver(ExchangeFile(), kNoFlags, "");
    ASSERT_EQ(KeyOf(saved, "Comportamiento_FC0"), QString());
    const struct {
        const char* what;
        void (*touch)(StressReport&);
    } cases[] = {
        {"closed untouched", [](StressReport&) {}},
        {"with a conclusion typed", TypeConclusion},
        {"with the heart-rate flag turned off and on again",
         [](StressReport& r) {
             r.SetFlag(PrintFC, false);
             r.SetFlag(PrintFC, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ours = ClosedOver(ExchangeFile(), kAllFlags, saved, c.touch);
        EXPECT_EQ(KeyOf(ours, "Variacion_PA1"), QStringLiteral("Maximum During Test 180 (50 % increase systolic pressure)."));
        EXPECT_EQ(KeyOf(ours, "Comportamiento_FC0"), QStringLiteral("Sub-Maximum: = 150,  Maximum= 175,  Reached= 160"));
        EXPECT_EQ(KeyOf(ours, "Capacidad_Fisica"), QStringLiteral("Good. O2 consumption: 10.5 METs. BMI: 22.86 kg/m²."));
        // Their workstation, closed untouched or with a line typed, leaves our sentences.
        EXPECT_EQ(ClosedOver(ExchangeFile(), kNoFlags, ours), ours);
        EXPECT_EQ(KeyOf(ClosedOver(ExchangeFile(), kNoFlags, ours, TypeConclusion), "Comportamiento_FC0"),
                  QStringLiteral("Sub-Maximum: = 150,  Maximum= 175,  Reached= 160"));
    }
}

// Sentences whose parts are unchanged keep their bytes in the language they were written in;
// where one must change, a close composes them all in its own language: the report is never in
// two languages.
TEST(StressReport, AnUnchangedSentenceKeepsTheLanguageItWasWrittenIn)
{
    const std::string spanish = ClosedOver(StudyWith({}, 1), kAllFlags, "", [](StressReport& r) {
        r.AnalisisSTDireccionResaltar(3);
        r.CapacidadFisicaResaltar(2);
    });
    ASSERT_EQ(KeyOf(spanish, "Capacidad_Fisica"), QStringLiteral("Débil. Consumo de O2: 10.5 METs. IMC: 22.86 kg/m²."));
    EXPECT_EQ(ClosedOver(StudyWith({}, 0), kAllFlags, spanish), spanish);
    EXPECT_EQ(ClosedOver(StudyWith({}, 2), kAllFlags, spanish, TypeConclusion),
              WrittenOver(spanish, {{"n_Conclusion", "1"}, {"Conclusion0", "Exercise test negative for ischaemia"}}));

    const std::string corrected = ClosedOver(StudyWith({{"paSisMaxima", "185"}, {"peso", "80"}}, 0), kAllFlags, spanish);
    EXPECT_EQ(corrected, WrittenOver(spanish, {{"Variacion_PA0", "Before test (Basal): 120/80"},
                                               {"Variacion_PA1", "Maximum During Test 185 (54 % increase systolic pressure)."},
                                               {"Variacion_PA2", "Maximum During Test 90 (12 % increase diastolic pressure)."},
                                               {"Comportamiento_FC0", "Sub-Maximum: = 150,  Maximum= 175,  Reached= 160"},
                                               {"Comportamiento_FC1", "91 % of maximum pre-established H.R."},
                                               {"Capacidad_Fisica", "Weak. O2 consumption: 10.5 METs. BMI: 26.12 kg/m²."}}));
}

// Findings saved before a person's class was kept beside the sentences: a class other than the
// one the preselection gives for the consumption in the same sentence was a person's and stays;
// the preselection's own follows the study's consumption now.
TEST(StressReport, AClassSavedBeforeItsChooserWasKeptIsAPersonsWhereThePreselectionGaveAnother)
{
    // The study's consumption is now 4 METs (14 ml/kg/min): very weak for the 45-year-old man.
    // 10.5 METs gave good.
    const std::string now = StudyWith({{"VO2ConsMax", " 4"}});
    std::string form = "[Laudo]\r\nSave=Yes\r\n";
    for (const FindingsGroup& group : FindingsGroups())
        form += std::string(group.countKey) + "=0\r\n";
    const struct {
        const char* sentence;
        int chosen;  // 0: the preselection's
    } cases[] = {
        {"Good. O2 consumption: 10.5 METs. IMC: 22.86 kg/m².", 0},
        {"Buena. Consumo de O2: 10.5 METs. IMC: 22.86 kg/m².", 0},
        {"Weak. O2 consumption: 10.5 METs. IMC: 22.86 kg/m².", 2},
        {"Débil. Consumo de O2: 10.5 METs. IMC: 22.86 %.", 2},
        {"Excellent. O2 consumption: 38,5 METs. IMC: 22.86 %.", 5},  // a consumption that is no number
        {"Muito Fraca. Consumo de O2: 3 METs.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const std::string saved = form + "Capacidad_Fisica=" + zave::Utf8ToCp1252(c.sentence) + "\r\nWritten=Yes\r\n";
        const std::string bytes = ClosedOver(now, kAllFlags, saved, [&](StressReport& r) {
            EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), c.chosen ? c.chosen : 1);
        });
        const char* classes[] = {"Very weak", "Weak", "Reasonable", "Good", "Excellent"};
        EXPECT_EQ(KeyOf(bytes, "Capacidad_Fisica"),
                  QString::fromUtf8(classes[(c.chosen ? c.chosen : 1) - 1]) +
                      QStringLiteral(". O2 consumption: 4 METs. BMI: 22.86 kg/m²."));
        EXPECT_EQ(KeyOf(bytes, "Eleccion_Capacidad"), QString::number(c.chosen));
    }
}

// Findings that begin with a UTF-8 byte-order mark, as text editors of other systems write them,
// open as any other: their lines and class show, an untouched close changes no byte, and a
// close that changes them keeps them UTF-8 with the mark.
TEST(StressReport, FindingsBegunWithAByteOrderMarkOpenAsAnyOther)
{
    const std::string saved = ClosedOver(ExchangeFile(), kAllFlags, "", [](StressReport& r) {
        r.SetMemo(0, {QStringLiteral("Dor torácica")});
        r.CapacidadFisicaResaltar(2);
    });
    const std::string marked = "\xEF\xBB\xBF" + zave::Cp1252ToUtf8(saved);
    for (const std::string& flags : {kNoFlags, kAllFlags}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(ClosedOver(ExchangeFile(), flags, marked, [](StressReport& r) {
                      EXPECT_EQ(r.Memo(0), QStringList{QStringLiteral("Dor torácica")});
                      EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), 2);
                  }),
                  marked);
    }
    EXPECT_EQ(ClosedOver(ExchangeFile(), kAllFlags, marked, TypeConclusion),
              "\xEF\xBB\xBF" + zave::Cp1252ToUtf8(WrittenOver(
                                     saved, {{"n_Conclusion", "1"}, {"Conclusion0", "Exercise test negative for ischaemia"}})));
}
