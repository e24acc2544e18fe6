// The findings file and the print-flag file, against hand-made bytes.

#include "zave/lodamir/findings_file.h"
#include "zave/lodamir/number_text.h"
#include "zave/lodamir/profile_file.h"

#include "fixtures.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace zave::report;
using zave::report::fixtures::ReadBytes;
using zave::report::fixtures::WriteBytes;

namespace {

// Built from empty inputs with every print flag off, so each sentence keeps its key but its text
// is empty, as the first test's expected bytes show.
std::array<Sentence, 8> NoSentences()
{
    return ComposeSentences(TTranslate(0), SentenceInputs{}, PrintFlagSet{});
}

// Records a test failure if loading fails, but still returns the profile to the caller.
CProfileFile Open(const std::filesystem::path& file)
{
    CProfileFile profile(file);
    EXPECT_TRUE(profile.Load());
    return profile;
}

}  // namespace

TEST(FindingsFile, WritesEveryGroupAndSentenceOverTheProgramsNewStudyFile)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "17.txt";
    // These are the bytes the program leaves for a new study. The writer must keep this section
    // and turn Save into Yes in place.
    WriteBytes(file, "[Laudo]\r\nSave=No\r\n");
    MemoLines memos;
    memos[0] = {QStringLiteral("Dor torácica"), QStringLiteral("Avaliação")};
    // Index 12 is the conclusion group, whose count and line land under n_Conclusion.
    memos[12] = {QStringLiteral("T.E. INCONCLUSIVO")};
    CProfileFile profile = Open(file);
    WriteFindings(profile, memos, NoSentences());
    // WriteFindings changes only the profile in memory; UpdateFile puts the bytes on disk.
    profile.UpdateFile();
    // Save stays where it was. The fourteen group counts follow in fixed order, each with its
    // lines, then the eight sentence keys, empty here. The reasons' accented letters come out one
    // byte each, because the file has no byte-order mark.
    EXPECT_EQ(ReadBytes(file),
              "[Laudo]\r\n"
              "Save=Yes\r\n"
              "n_Motivos=2\r\n"
              "Motivo0=Dor tor\xe1" "cica\r\n"
              "Motivo1=Avalia\xe7\xe3o\r\n"
              "n_Medicamentos=0\r\n"
              "n_Historico=0\r\n"
              "n_Factores=0\r\n"
              "n_SintomasAntesTest=0\r\n"
              "n_Devido=0\r\n"
              "n_ComportamientoPA=0\r\n"
              "n_SintomasDuranteTest=0\r\n"
              "n_AnalisisECGAntes=0\r\n"
              "n_AnalisisECGDespues=0\r\n"
              "n_Arritmias=0\r\n"
              "n_Disturbios=0\r\n"
              "n_Conclusion=1\r\n"
              "Conclusion0=T.E. INCONCLUSIVO\r\n"
              "n_Comentarios=0\r\n"
              "Variacion_PA0=\r\n"
              "Variacion_PA1=\r\n"
              "Variacion_PA2=\r\n"
              "Comportamiento_FC0=\r\n"
              "Comportamiento_FC1=\r\n"
              "Capacidad_Fisica=\r\n"
              "Analisis_ST=\r\n"
              "Analisis_T=\r\n");

    MemoLines back;
    ReadFindings(Open(file), back);
    EXPECT_EQ(back, memos);
    // Reading back gives the same memos, and the marker now reads as saved.
    EXPECT_TRUE(FindingsSaved(Open(file)));
}

TEST(FindingsFile, AShrunkGroupLeavesItsOldLinesThatReadersNeverSee)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "17.txt";
    // Five old reasons, more than the three written next.
    WriteBytes(file, "[Laudo]\r\nSave=Yes\r\nn_Motivos=5\r\nMotivo0=a\r\nMotivo1=b\r\nMotivo2=c\r\nMotivo3=d\r\n"
                     "Motivo4=e\r\n");
    MemoLines memos;
    memos[0] = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    CProfileFile profile = Open(file);
    WriteFindings(profile, memos, NoSentences());
    profile.UpdateFile();
    const std::string bytes = ReadBytes(file);
    // Only the count and the first three lines are rewritten. Motivo3 and Motivo4 stay in the file
    // but lie past the new count, so ReadFindings returns just x, y and z.
    EXPECT_NE(bytes.find("n_Motivos=3\r\nMotivo0=x\r\nMotivo1=y\r\nMotivo2=z\r\nMotivo3=d\r\nMotivo4=e\r\n"),
              std::string::npos);
    MemoLines back;
    ReadFindings(Open(file), back);
    EXPECT_EQ(back[0], memos[0]);
}

TEST(FindingsFile, ReadingStopsAtACountThatIsNotANumber)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "17.txt";
    // Group 2 has a missing line key (read as empty); group 3's count is damaged.
    WriteBytes(file, "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0= spaced \r\nn_Medicamentos=2\r\n"
                     "Medicamentos1=AAS\r\nn_Historico=abc\r\nn_Factores=1\r\nFactores0=never read\r\n");
    MemoLines memos;
    try {
        // Groups are filled one after another, so those read before the damaged count keep their
        // lines when the call throws.
        ReadFindings(Open(file), memos);
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("'abc' is not a valid integer value"));
    }
    // Values are trimmed. A line key missing under a valid count reads as an empty line in its
    // place.
    EXPECT_EQ(memos[0], QStringList{QStringLiteral("spaced")});
    EXPECT_EQ(memos[1], (QStringList{QString(), QStringLiteral("AAS")}));
    // The group after the damaged count is never reached, even though its lines are fine.
    EXPECT_TRUE(memos[3].isEmpty());

    // A count far beyond the file's keys reads no more lines than the section holds.
    WriteBytes(file, "[Laudo]\r\nSave=Yes\r\nn_Motivos=2000000000\r\nMotivo0=a\r\n");
    MemoLines huge;
    // The huge count is capped. Then the next group's missing count throws just as a damaged one
    // does.
    EXPECT_THROW(ReadFindings(Open(file), huge), ReportError);  // n_Medicamentos is missing
    // The list holds three entries, the number of keys in the section (Save, n_Motivos, Motivo0).
    // Only the first has a line key of its own.
    EXPECT_EQ(huge[0].size(), 3);
    EXPECT_EQ(huge[0][0], QStringLiteral("a"));
}

TEST(FindingsFile, SaveMarkerIsComparedExactly)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "17.txt";
    // Section and key names match in any case and the value is trimmed, but the value itself must
    // be exactly Yes. An empty file reads as not saved.
    const std::pair<const char*, bool> cases[] = {
        {"[Laudo]\r\nSave=Yes\r\n", true}, {"[laudo]\r\nsave= Yes \r\n", true}, {"[Laudo]\r\nSave=yes\r\n", false},
        {"[Laudo]\r\nSave=No\r\n", false}, {"", false},
    };
    for (const auto& [bytes, saved] : cases) {
        WriteBytes(file, bytes);
        EXPECT_EQ(FindingsSaved(Open(file)), saved) << bytes;
    }
}

TEST(FindingsFile, SentencesInEnglish)
{
    SentenceInputs in;
    in.systolicBase = QStringLiteral("120");
    in.diastolicBase = QStringLiteral("80");
    in.pasMaxima = QStringLiteral("180");
    in.porcAumentoPAS = QStringLiteral("50");
    in.padMaxima = QStringLiteral("90");
    in.porcAumentoPAD = QStringLiteral("12");
    in.fcSubMaxima = QStringLiteral("145");
    in.fcMaxima = QStringLiteral("170");
    in.fcAlcanzada = QStringLiteral("160");
    in.porcFcAlcanzada = QStringLiteral("94");
    in.capacityClass = QStringLiteral("Good");
    in.mets = QStringLiteral("10.5");
    in.imc = QStringLiteral("24.69 kg/m²");
    in.stDirection = QStringLiteral("Horizontal         ");
    in.stConcavity = QStringLiteral("Rectified");
    in.tForm = QStringLiteral("Symmetrical         ");
    in.tAmplitude = QStringLiteral("Normal Amplitude         ");
    in.tPolarity = QStringLiteral("Positive");
    // Language 0 gives the English wording. The inputs are already-formatted text that the
    // sentences only splice in, which is why trailing blanks in the ST and T pieces survive.
    const auto sentences = ComposeSentences(TTranslate(0), in, {true, true, true, true, true});
    const char* expected[8][2] = {
        {"Variacion_PA0", "Before test (Basal): 120/80"},
        {"Variacion_PA1", "Maximum During Test 180 (50 % increase systolic pressure)."},
        {"Variacion_PA2", "Maximum During Test 90 (12 % increase diastolic pressure)."},
        {"Comportamiento_FC0", "Sub-Maximum: = 145,  Maximum= 170,  Reached= 160"},
        {"Comportamiento_FC1", "94 % of maximum pre-established H.R."},
        {"Capacidad_Fisica", "Good. O2 consumption: 10.5 METs. BMI: 24.69 kg/m²."},
        {"Analisis_ST", "Horizontal         Rectified"},
        {"Analisis_T", "Symmetrical         Normal Amplitude         Positive"},
    };
    for (int i = 0; i < 8; ++i) {
        // The keys come in a fixed order, which the findings file repeats.
        EXPECT_STREQ(sentences[i].key, expected[i][0]);
        EXPECT_EQ(sentences[i].text, QString::fromUtf8(expected[i][1]));
    }

    // A zero basal pressure: the percentage pieces are empty.
    in.systolicBase = QStringLiteral("0");
    in.diastolicBase = QStringLiteral("0");
    // No rise is worked out here: the composer prints whatever rise text it gets, so a cleared
    // rise leaves an empty gap before the % sign.
    in.porcAumentoPAS.clear();
    // The first flag turns on the pressure sentences. With the heart-rate flag off, that
    // sentence's text is empty.
    const auto zero = ComposeSentences(TTranslate(0), in, {true, false, false, false, false});
    EXPECT_EQ(zero[0].text, QStringLiteral("Before test (Basal): 0/0"));
    EXPECT_EQ(zero[1].text, QStringLiteral("Maximum During Test 180 ( % increase systolic pressure)."));
    EXPECT_EQ(zero[3].text, QString());

    // Language 1 gives Spanish, yet the T sentence matches the English one because it is only the
    // three given pieces joined.
    const auto spanish = ComposeSentences(TTranslate(1), in, {false, false, false, false, true});
    EXPECT_EQ(spanish[7].text, QStringLiteral("Symmetrical         Normal Amplitude         Positive"));
    EXPECT_EQ(ComposeSentences(TTranslate(1), in, {true, false, false, false, false})[0].text,
              QStringLiteral("Antes del examen (Basal): 0/0"));
}

TEST(FindingsFile, PrintFlagsAreOnOnlyForExactlyOne)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "Config" / "Config.txt";
    // Only the exact value 1, after trimming, is on. yes and 01 are off, and the missing Print_T
    // counts as off.
    WriteBytes(file, "[Config]\r\nPrintPA=1\r\nPrintFC=yes\r\nPrintCapacidadFisica=01\r\nPrintST= 1 \r\n");
    CProfileFile profile = Open(file);
    const PrintFlagSet flags = ReadPrintFlags(profile);
    EXPECT_EQ(flags, (PrintFlagSet{true, false, false, true, false}));
    // Writing back turns every flag into 0 or 1 and appends the missing Print_T.
    WritePrintFlags(profile, flags);
    profile.UpdateFile();
    EXPECT_EQ(ReadBytes(file),
              "[Config]\r\nPrintPA=1\r\nPrintFC=0\r\nPrintCapacidadFisica=0\r\nPrintST=1\r\nPrint_T=0\r\n");
}

TEST(FindingsFile, MemoTextAndLines)
{
    // An empty memo has no lines. Both line feed and CR LF split lines, and one trailing line end
    // is dropped, so a lone line feed gives a single empty line.
    EXPECT_EQ(MemoTextToLines(QString()), QStringList{});
    EXPECT_EQ(MemoTextToLines(QStringLiteral("a\nb")), (QStringList{"a", "b"}));
    EXPECT_EQ(MemoTextToLines(QStringLiteral("a\r\nb\r\n")), (QStringList{"a", "b"}));
    EXPECT_EQ(MemoTextToLines(QStringLiteral("a\n\n")), (QStringList{"a", ""}));
    EXPECT_EQ(MemoTextToLines(QStringLiteral("\n")), QStringList{""});
    // Lines are joined with a line feed only.
    EXPECT_EQ(LinesToMemoText({"a", "b"}), QStringLiteral("a\nb"));
}

// A file the form could have written when nothing was written in it holds no finding; anything
// else the file holds, or anything it cannot be read as, is written.
TEST(FindingsFile, NoFindingIsWrittenOnlyInTheFormAsTheEditorLeavesItUntouched)
{
    // The study's medication arrives as CR LF text and becomes two given lines, so the form holds
    // Medicamentos0 and Medicamentos1.
    const MemoLines given = GivenMemos(QStringLiteral("Atenolol 50 mg\r\nAAS\r\n"), QStringLiteral("Obeso"));
    SentenceInputs in;
    in.systolicBase = QStringLiteral("120");
    in.diastolicBase = QStringLiteral("80");
    PrintFlagSet flags{};
    // With every print flag on, the sentences built from the study's 120/80 are written into the
    // form too.
    flags.fill(true);
    // As the editor writes it on closing a form it opened over no findings: the given memos,
    // and the sentences it made from the study's readings.
    CProfileFile form{std::filesystem::path()};
    // With an empty path the profile lives only in memory and is compared by its bytes.
    WriteFindings(form, given, ComposeSentences(TTranslate(0), in, flags));
    const std::string untouched = form.Bytes();
    // Marked as written in by a person; a later save that marks nothing keeps the mark.
    WriteWrittenMark(form);
    const std::string marked = form.Bytes();
    EXPECT_EQ(marked, untouched + "Written=Yes\r\n");
    // A later write that marks nothing leaves the mark and every other byte as they were.
    WriteFindings(form, given, ComposeSentences(TTranslate(0), in, flags));
    EXPECT_EQ(form.Bytes(), marked);
    // Copies the untouched form with one piece swapped. A missing piece is reported, and the copy
    // is left unchanged.
    auto replaced = [&untouched](const std::string& from, const std::string& to) {
        std::string bytes = untouched;
        const std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    std::string lineFeeds = untouched;
    // The same form with every CR stripped, so each line ends in a line feed only.
    lineFeeds.erase(std::remove(lineFeeds.begin(), lineFeeds.end(), '\r'), lineFeeds.end());
    // These count as blank: line ends, name case, blanks, blank lines and a byte-order mark that
    // differ from the untouched form; the new study's two-line file; and capacity keys that record
    // no choice by a person.
    const std::pair<const char*, std::string> blank[] = {
        {"the form closed untouched", untouched},
        {"with lines ended by line feeds only", lineFeeds},
        {"with names in other case and blanks around values", replaced("n_Motivos=0", "N_MOTIVOS = 0 ")},
        {"with a blank line", replaced("n_Historico=0\r\n", "n_Historico=0\r\n\r\n")},
        {"the program's file of a new study", "[Laudo]\r\nSave=No\r\n"},
        {"begun with a byte-order mark", "\xEF\xBB\xBF" + untouched},
        {"with the capacity class no person chose", untouched + "Eleccion_Capacidad=0\r\n"},
        {"with the class the editor wrote", untouched + "Eleccion_Capacidad=0\r\nEscrita_Capacidad=4\r\n"},
    };
    // Anything else counts as written. That covers a changed or extra line, a duplicate key, a
    // comment, another section, any Written key, and a chosen class, position, ST choice or
    // reading. It also covers a class value naming none, a damaged or missing count, a missing or
    // unknown Save, and bytes that hold no findings section.
    const std::pair<const char*, std::string> written[] = {
        {"a reason typed", replaced("n_Motivos=0", "n_Motivos=1\r\nMotivo0=Dolor precordial")},
        {"the medication changed", replaced("Medicamentos1=AAS", "Medicamentos1=AAS 100 mg")},
        {"a given line removed", replaced("n_Medicamentos=2", "n_Medicamentos=1")},
        {"an ST classification", replaced("Analisis_ST=", "Analisis_ST=Descendente")},
        {"a T classification", replaced("Analisis_T=", "Analisis_T=Positiva")},
        {"an old line past its count", replaced("n_Historico=0", "n_Historico=0\r\nHistorico0=HTA")},
        {"a line the editor does not write", replaced("n_Devido=0", "n_Devido=0\r\nNotas=ver ECG")},
        {"a key twice", replaced("n_Devido=0", "n_Devido=0\r\nn_Devido=1")},
        {"a comment", replaced("n_Devido=0", "n_Devido=0\r\n; revisar")},
        {"a second section", untouched + "[Otros]\r\nx=1\r\n"},
        {"marked written", marked},
        {"marked in other case and with blanks", untouched + "WRITTEN = Yes \r\n"},
        {"the new study's file marked", "[Laudo]\r\nSave=No\r\nWritten=Yes\r\n"},
        {"a mark of another value", untouched + "Written=No\r\n"},
        {"a class a person chose", untouched + "Eleccion_Capacidad=4\r\n"},
        {"a class key twice", untouched + "Eleccion_Capacidad=0\r\nEleccion_Capacidad=0\r\n"},
        {"a written class that is none", untouched + "Escrita_Capacidad=6\r\n"},
        {"an ST choice kept", untouched + "Eleccion_ST_Direccion=2\r\n"},
        {"a position a person chose", untouched + "Eleccion_Posicion=3\r\n"},
        {"a reading a person set", untouched + "Lectura_se_PASMaxima=185\r\n"},
        {"a count that is no number", replaced("n_Arritmias=0", "n_Arritmias=cero")},
        {"a count past the lines", replaced("n_Arritmias=0", "n_Arritmias=1")},
        {"a count missing", replaced("n_Arritmias=0\r\n", "")},
        {"no save key", replaced("Save=Yes\r\n", "")},
        {"a save key of neither", replaced("Save=Yes", "Save=Maybe")},
        {"the new study's file with a line", "[Laudo]\r\nSave=No\r\nn_Motivos=1\r\nMotivo0=Dolor\r\n"},
        {"no section", "Save=No\r\n"},
        {"nothing", ""},
        {"not text at all", std::string("\0\x01\x02[Laudo]\r\n", 12)},
    };
    for (const auto& [what, bytes] : blank) {
        CProfileFile file{std::filesystem::path()};
        // Loading must succeed even for the odd bytes, so each verdict comes from NoFindingWritten
        // alone.
        ASSERT_TRUE(file.LoadBytes(bytes));
        EXPECT_TRUE(NoFindingWritten(file, given)) << what;
    }
    for (const auto& [what, bytes] : written) {
        CProfileFile file{std::filesystem::path()};
        ASSERT_TRUE(file.LoadBytes(bytes));
        EXPECT_FALSE(NoFindingWritten(file, given)) << what;
    }
    // The same form for a study typed otherwise holds what was written.
    CProfileFile file{std::filesystem::path()};
    ASSERT_TRUE(file.LoadBytes(untouched));
    // With only one medication line given, the form's second line counts as written; with nothing
    // given, all its study lines do.
    EXPECT_FALSE(NoFindingWritten(file, GivenMemos(QStringLiteral("Atenolol 50 mg"), QStringLiteral("Obeso"))));
    EXPECT_FALSE(NoFindingWritten(file, MemoLines{}));
}

// Findings in UTF-8 with the byte-order mark keep every character through a close that changes
// one line, and every line but that one keeps its bytes; so do Windows-1252 findings, as they
// always did, and findings with the mark that hold a line a program wrote in Windows-1252.
TEST(FindingsFile, AChangedLineLeavesEveryOtherAsItCameInEitherEncoding)
{
    const std::string mark = "\xEF\xBB\xBF";
    // Builds a findings file around three variable groups. Its reason line is the one the close
    // later changes.
    const auto findings = [](const std::string& medication, const std::string& history, const std::string& comment) {
        return "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=Dolor precordial\r\n" + medication + history +
               "n_Factores=0\r\nn_SintomasAntesTest=0\r\nn_Devido=0\r\nn_ComportamientoPA=0\r\n"
               "n_SintomasDuranteTest=0\r\nn_AnalisisECGAntes=0\r\nn_AnalisisECGDespues=0\r\nn_Arritmias=0\r\n"
               "n_Disturbios=0\r\nn_Conclusion=0\r\n" +
               comment + "Variacion_PA0=Antes del examen (Basal): 130/80\r\nEleccion_Capacidad=0\r\n";
    };
    // The two lines of `medication`, in UTF-8.
    const std::string utf8Medication = "n_Medicamentos=2\r\n"
                                       "Medicamentos0=\xD0\x9C\xD0\xB5\xD1\x82\xD0\xBE\xD0\xBF\xD1\x80\xD0\xBE\xD0\xBB"
                                       "\xD0\xBE\xD0\xBB 50 \xD0\xBC\xD0\xB3\r\n"
                                       "Medicamentos1=\xE3\x82\xA2\xE3\x82\xB9\xE3\x83\x94\xE3\x83\xAA\xE3\x83\xB3 100 mg\r\n";
    const std::string utf8Comment = "n_Comentarios=1\r\nComentarios0=\xCE\x94 ST \xE2\x89\xA5 2 mm \xE2\x88\xB4 "
                                    "\xCE\xB2-bloqueo; \xE2\x88\x9AVO\xE2\x82\x82 \xE2\x89\x88 3,5\r\n";
    const QStringList medication = {QStringLiteral("Метопролол 50 мг"), QStringLiteral("アスピリン 100 mg")};
    const QStringList comment = {QStringLiteral("Δ ST ≥ 2 mm ∴ β-bloqueo; √VO₂ ≈ 3,5")};
    const struct {
        const char* what;
        std::string bytes;
        QStringList medication, history, comment;
        std::string changed;  // the reason's line after the close
    } cases[] = {
        {"UTF-8 with the mark", mark + findings(utf8Medication, "n_Historico=0\r\n", utf8Comment), medication, {},
         comment, "Motivo0=Dolor at\xC3\xADpico \xE2\x89\xA5 2 h"},
        {"Windows-1252",
         findings("n_Medicamentos=1\r\nMedicamentos0=\xC1" "cido acetilsalic\xEDlico\r\n",
                  "n_Historico=1\r\nHistorico0=Hipertens\xE3o\r\n", "n_Comentarios=1\r\nComentarios0=30 \x80 \x97 pago\r\n"),
         {QStringLiteral("Ácido acetilsalicílico")}, {QStringLiteral("Hipertensão")}, {QStringLiteral("30 € — pago")},
         "Motivo0=Dolor at\xEDpico ? 2 h"},
        {"the mark with a line in Windows-1252",
         mark + findings(utf8Medication, "n_Historico=1\r\nHistorico0=Hipertensi\xF3n\r\n", utf8Comment), medication,
         {QStringLiteral("Hipertensión")}, comment, "Motivo0=Dolor at\xC3\xADpico \xE2\x89\xA5 2 h"},
    };
    // Each case takes the same steps: read, write back unchanged, change the reason, compare the
    // bytes and read again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProfileFile file{std::filesystem::path()};
        ASSERT_TRUE(file.LoadBytes(c.bytes));
        MemoLines read;
        ReadFindings(file, read);
        // In the third case the history line is not valid UTF-8 inside a marked file, yet it still
        // reads as the expected text.
        EXPECT_EQ(read[1], c.medication);
        EXPECT_EQ(read[2], c.history);
        // Index 13 is the comments group, the last of the fourteen.
        EXPECT_EQ(read[13], c.comment);
        // Untouched, nothing changes; the reason typed otherwise changes its line alone.
        WriteChangedFindings(file, read, read, ClosingSentences{});
        EXPECT_FALSE(file.Changed());
        MemoLines typed = read;
        typed[0] = {QStringLiteral("Dolor atípico ≥ 2 h")};
        // Only the reason differs, so only its line is rewritten, in the encoding the file came
        // in. A marked file gets UTF-8. Windows-1252 has no byte for the ≥ sign, so it becomes ?.
        WriteChangedFindings(file, read, typed, ClosingSentences{});
        std::string expected = c.bytes;
        // 24 is the length of Motivo0=Dolor precordial: 8 for the key and equals sign, 16 for the
        // value.
        expected.replace(expected.find("Motivo0=Dolor precordial"), 24, c.changed);
        EXPECT_EQ(file.Bytes(), expected);
        CProfileFile back{std::filesystem::path()};
        ASSERT_TRUE(back.LoadBytes(file.Bytes()));
        MemoLines reread;
        ReadFindings(back, reread);
        // ReadBack gives the typed text as it reads after that encoding, so the lost sign in the
        // Windows-1252 case is expected.
        typed[0] = {file.ReadBack(typed[0][0])};
        EXPECT_EQ(reread, typed);
    }

    // The form the editor writes over such a file when nothing was written in it reads as blank
    // with the study's medication in any script.
    const MemoLines given = GivenMemos(medication.join(u'\n'), comment[0]);
    CProfileFile form{std::filesystem::path()};
    // This profile is loaded from the byte-order mark alone, and the form written over it keeps
    // the mark at its start.
    ASSERT_TRUE(form.LoadBytes(mark));
    WriteFindings(form, given, NoSentences());
    CProfileFile blank{std::filesystem::path()};
    ASSERT_TRUE(blank.LoadBytes(form.Bytes()));
    EXPECT_TRUE(form.Bytes().starts_with(mark));
    // Reloaded from its bytes, that form still reads as blank against the same given memos.
    EXPECT_TRUE(NoFindingWritten(blank, given));
}

// The writer refuses sentences without their keys, before it writes anything.
TEST(FindingsFile, ASentenceWithoutAKeyIsRefused)
{
    // A null key and an empty key are both refused.
    for (const char* key : {static_cast<const char*>(nullptr), ""}) {
        CProfileFile file{std::filesystem::path()};
        ASSERT_TRUE(file.LoadBytes("[Laudo]\r\nSave=No\r\n"));
        std::array<Sentence, kSentenceCount> sentences = NoSentences();
        sentences[kCapacitySentence].key = key;
        // The check runs before any write, so after the throw the profile is unchanged.
        EXPECT_THROW(WriteFindings(file, MemoLines{}, sentences), ReportError);
        EXPECT_FALSE(file.Changed());
    }
}
