// The findings sentences across workstations, languages and editors: a sentence printed anywhere
// carries the newest choice and the study's values, one close writes one language, a choice an
// earlier editor wrote into its sentence wins over the key beside it, and a print shows what the
// editor's next close writes.

#include "zave/lodamir/sentence_composer.h"

#include "editor_roads.h"

#include <zave/codepage.h>

#include <gtest/gtest.h>

using namespace zave::report;
using namespace zave::report::fixtures;

namespace {

CProfileFile Profile(const std::string& bytes)
{
    CProfileFile file{std::filesystem::path()};
    EXPECT_TRUE(file.LoadBytes(bytes));
    return file;
}

// The sentences a print of the findings `bytes` shows where the print flags are `flags`.
std::optional<StoredSentences> Printed(const std::string& exchange, const std::string& flags, const std::string& bytes)
{
    QString error;
    const std::optional<StoredSentences> printed =
        SentencesToPrint(Profile(exchange), Profile(bytes), ReadPrintFlags(Profile(flags)), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return printed;
}

void ChooseWeak(StressReport& r)
{
    r.CapacidadFisicaResaltar(2);
}

}  // namespace

// A sentence that some workstation prints is composed at every close with the newest choice and
// the study's values, whatever this workstation's print flags; one that no workstation printed
// stays empty where the flag is off here.
TEST(SentenceComposer, ASentencePrintedAnywhereTakesTheNewestChoiceAndValues)
{
    const std::string allPrinted = ClosedOver(ExchangeFile(), kAllFlags, "");
    const std::string nonePrinted = ClosedOver(ExchangeFile(), kNoFlags, "");
    ASSERT_EQ(KeyOf(allPrinted, "Capacidad_Fisica"), QStringLiteral("Good. O2 consumption: 10.5 METs. BMI: 22.86 kg/m²."));
    const struct {
        const char* what;
        const std::string& saved;
        std::string exchange;
        void (*act)(StressReport&);
        const char* key;
        const char* sentence;
    } cases[] = {
        {"a class chosen", allPrinted, ExchangeFile(), ChooseWeak, "Capacidad_Fisica",
         "Weak. O2 consumption: 10.5 METs. BMI: 22.86 kg/m²."},
        {"a correction, untouched", allPrinted, StudyWith({{"paSisMaxima", "185"}}), [](StressReport&) {},
         "Variacion_PA1", "Maximum During Test 185 (54 % increase systolic pressure)."},
        {"a correction, a line typed", allPrinted, StudyWith({{"peso", "80"}}), TypeConclusion, "Capacidad_Fisica",
         "Good. O2 consumption: 10.5 METs. BMI: 26.12 kg/m²."},
        {"a class chosen, printed nowhere", nonePrinted, ExchangeFile(), ChooseWeak, "Capacidad_Fisica", ""},
        {"a correction, printed nowhere", nonePrinted, StudyWith({{"paSisMaxima", "185"}}), [](StressReport&) {},
         "Variacion_PA1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Closed where nothing is printed.
        const std::string bytes = ClosedOver(c.exchange, kNoFlags, c.saved, c.act);
        EXPECT_EQ(KeyOf(bytes, c.key), QString::fromUtf8(c.sentence));
        if (c.act == ChooseWeak) {
            EXPECT_EQ(KeyOf(bytes, "Eleccion_Capacidad"), QStringLiteral("2"));
        }
        // Nothing changed since: every workstation keeps the bytes.
        EXPECT_EQ(ClosedOver(c.exchange, kNoFlags, bytes), bytes);
        EXPECT_EQ(ClosedOver(c.exchange, kAllFlags, bytes).find("Weak") != std::string::npos, c.act == ChooseWeak);
    }
}

// Where one sentence must change, a close writes them all in its language; sentences that an
// earlier build left in two languages are written again in one even when nothing changed.
TEST(SentenceComposer, OneCloseWritesOneLanguage)
{
    const std::string spanish = ClosedOver(StudyWith({}, 1), kAllFlags, "", ChooseWeak);
    const std::string english = ClosedOver(StudyWith({}, 0), kAllFlags, "", ChooseWeak);
    // An earlier build composed only the sentence whose values changed in the closing language.
    const std::string mixed = WrittenOver(spanish, {{"Variacion_PA1", "Maximum During Test 180 (50 % increase systolic pressure)."}});
    const struct {
        const char* what;
        int language;
        const std::string& saved;
        const std::string& written;
    } cases[] = {
        {"Spanish closed in English", 0, spanish, spanish},
        {"English closed in Spanish", 1, english, english},
        {"mixed closed in English", 0, mixed, english},
        {"mixed closed in Spanish", 1, mixed, spanish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ClosedOver(StudyWith({}, c.language), kAllFlags, c.saved);
        for (int s = 0; s < kSentenceCount; ++s)
            EXPECT_EQ(KeyOf(bytes, SentenceKey(s)), KeyOf(c.written, SentenceKey(s))) << SentenceKey(s);
    }
}

// An editor that does not keep the choices beside the sentences (an earlier build's, on a desk
// not yet upgraded) writes the choice into its sentence and leaves the keys: the sentence was
// chosen last and wins, and the keys follow at the next write. An empty sentence names nothing.
TEST(SentenceComposer, AChoiceAnEarlierEditorWroteInItsSentenceWins)
{
    const std::string weak = ClosedOver(ExchangeFile(), kAllFlags, "", [](StressReport& r) {
        r.CapacidadFisicaResaltar(2);
        r.AnalisisSTDireccionResaltar(3);
    });
    const std::string untouched = ClosedOver(ExchangeFile(), kAllFlags, "");
    ASSERT_EQ(KeyOf(untouched, "Eleccion_Capacidad"), QStringLiteral("0"));
    const struct {
        const char* what;
        std::string saved;
        int capacity, direction, concavity;
        int capacityKey;  // what the capacity key says once the file is written
        const std::string& flags = kAllFlags;
    } cases[] = {
        {"another class over a chosen one",
         WrittenOver(weak, {{"Capacidad_Fisica", "Good. O2 consumption: 10.5 METs. BMI: 22.86 kg/m²."}}), 4, 3, 0, 4},
        {"a class over the preselection",
         WrittenOver(untouched, {{"Capacidad_Fisica", "Excellent. O2 consumption: 10.5 METs. BMI: 22.86 kg/m²."}}), 5,
         0, 0, 5},
        {"the preselection's own class, untouched", untouched, 4, 0, 0, 0},
        {"other ST choices", WrittenOver(weak, {{"Analisis_ST", "Descending         Upward"}}), 2, 2, 1, 2},
        // Emptied where it is not printed (a desk that prints it composes it again).
        {"the ST sentence emptied", WrittenOver(weak, {{"Analisis_ST", ""}}), 2, 3, 0, 2, kNoFlags},
    };
    const char* classes[] = {"", "Very weak. ", "Weak. ", "Reasonable. ", "Good. ", "Excellent. "};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened and closed untouched: the choices it shows are the sentences', and no byte changes.
        const std::string kept = ClosedOver(ExchangeFile(), c.flags, c.saved, [&](StressReport& r) {
            EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), c.capacity);
            EXPECT_EQ(r.Choice(ChoiceGroup::STDirection), c.direction);
            EXPECT_EQ(r.Choice(ChoiceGroup::STConcavity), c.concavity);
        });
        EXPECT_EQ(kept, c.saved);
        // A line typed writes the file, and the keys with it; the sentences stay as they were chosen.
        const std::string bytes = ClosedOver(ExchangeFile(), c.flags, c.saved, TypeConclusion);
        EXPECT_EQ(KeyOf(bytes, "Eleccion_Capacidad"), QString::number(c.capacityKey));
        EXPECT_EQ(KeyOf(bytes, "Eleccion_ST_Direccion"), c.direction ? QString::number(c.direction) : QString());
        EXPECT_TRUE(KeyOf(bytes, "Capacidad_Fisica").startsWith(QString::fromLatin1(classes[c.capacity])));
        EXPECT_EQ(ClosedOver(ExchangeFile(), c.flags, bytes), bytes);
    }
}

// A print shows what the editor's next close on this workstation writes, before that close:
// the study's values now with what a person chose or typed, in this workstation's language; a
// sentence whose readings do not exist yet is not printed. Findings the editor never saved print
// as they are.
TEST(SentenceComposer, APrintShowsWhatTheNextCloseWrites)
{
    // New Study, before the test: the editor's close composes the form from no readings.
    const std::string beforeTest = StudyWith({{"edad", "65"}, {"VO2ConsMax", " 0.0"}, {"fcAlcanzada", "0"},
                                              {"paSisMaxima", "0"}, {"paDiaMaxima", "0"}, {"paSisAntesDepie", "0"},
                                              {"paDiaAntesDepie", "0"}});
    const std::string afterTest = StudyWith({{"edad", "65"}, {"VO2ConsMax", " 4.6"}});
    const std::string corrected = StudyWith({{"edad", "65"}, {"VO2ConsMax", " 4.6"}, {"peso", "80"}, {"paSisMaxima", "185"}});
    const std::string atNewStudy = ClosedOver(beforeTest, kAllFlags, "");
    ASSERT_EQ(KeyOf(atNewStudy, "Variacion_PA0"), QStringLiteral("Before test (Basal): 0/0"));
    const std::string chosen = ClosedOver(afterTest, kAllFlags, atNewStudy, [](StressReport& r) {
        r.CapacidadFisicaResaltar(3);
        TypeConclusion(r);
    });
    const std::string spanish = ClosedOver(StudyWith({{"edad", "65"}, {"VO2ConsMax", " 4.6"}}, 1), kAllFlags, atNewStudy);

    const struct {
        const char* what;
        const std::string& exchange;
        const std::string& flags;
        const std::string& saved;
        std::map<std::string, QString> shown;  // what the print shows of some sentences
    } cases[] = {
        {"the New Study form before the test", beforeTest, kAllFlags, atNewStudy,
         {{"Variacion_PA0", QString()},
          {"Variacion_PA1", QString()},
          {"Comportamiento_FC0", QString()},
          {"Comportamiento_FC1", QString()},
          {"Capacidad_Fisica", QString()}}},
        {"the New Study form after the test", afterTest, kAllFlags, atNewStudy,
         {{"Variacion_PA0", QStringLiteral("Before test (Basal): 120/80")},
          {"Variacion_PA1", QStringLiteral("Maximum During Test 180 (50 % increase systolic pressure).")},
          {"Comportamiento_FC0", QStringLiteral("Sub-Maximum: = 130,  Maximum= 155,  Reached= 160")},
          {"Capacidad_Fisica", QStringLiteral("Weak. O2 consumption: 4.6 METs. BMI: 22.86 kg/m².")}}},
        {"a chosen class after a correction", corrected, kAllFlags, chosen,
         {{"Variacion_PA1", QStringLiteral("Maximum During Test 185 (54 % increase systolic pressure).")},
          {"Capacidad_Fisica", QStringLiteral("Reasonable. O2 consumption: 4.6 METs. BMI: 26.12 kg/m².")}}},
        {"printed elsewhere, not here", corrected, kNoFlags, chosen,
         {{"Variacion_PA1", QStringLiteral("Maximum During Test 185 (54 % increase systolic pressure).")}}},
        {"Spanish findings after a correction on an English desk", corrected, kAllFlags, spanish,
         {{"Variacion_PA0", QStringLiteral("Before test (Basal): 120/80")},
          {"Capacidad_Fisica", QStringLiteral("Weak. O2 consumption: 4.6 METs. BMI: 26.12 kg/m².")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<StoredSentences> printed = Printed(c.exchange, c.flags, c.saved);
        ASSERT_TRUE(printed);
        for (const auto& [key, text] : c.shown) {
            bool found = false;
            for (int k = 0; k < kSentenceCount; ++k) {
                if (key == SentenceKey(k)) {
                    EXPECT_EQ((*printed)[k].value_or(QStringLiteral("-")), text) << key;
                    found = true;
                }
            }
            EXPECT_TRUE(found) << key;
        }
        // Every sentence with its readings is the one the next close writes; the print wrote nothing.
        const std::string before = c.saved;
        const std::string closed = ClosedOver(c.exchange, c.flags, c.saved);
        for (int s = 0; s < kSentenceCount; ++s) {
            if (!(*printed)[s]->isEmpty()) {
                EXPECT_EQ(*(*printed)[s], KeyOf(closed, SentenceKey(s))) << SentenceKey(s);
            }
        }
        EXPECT_EQ(c.saved, before);
    }
    // The program's file of a new study, which the editor never saved: printed as it is.
    EXPECT_FALSE(Printed(afterTest, kAllFlags, "[Laudo]\r\nSave=No\r\n"));
}
