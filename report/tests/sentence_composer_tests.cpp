// The findings sentences across workstations, languages and editors: a sentence printed anywhere
// carries the newest choice and the study's values, one close writes one language, a choice an
// earlier editor wrote into its sentence wins over the key beside it, a class nobody chose follows
// the study, and a print shows the stored report's sentences with the study's values now, the
// same on every workstation, in its language.

#include "zave/lodamir/sentence_composer.h"

#include "editor_roads.h"

#include <zave/codepage.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace zave::report;
using namespace zave::report::fixtures;

namespace {

CProfileFile Profile(const std::string& bytes)
{
    CProfileFile file{std::filesystem::path()};
    EXPECT_TRUE(file.LoadBytes(bytes));
    return file;
}

// The sentences a print of the findings `bytes` shows on a workstation that hands the editor
// `exchange` (the study's values now, in that workstation's language).
std::optional<StoredSentences> Printed(const std::string& exchange, const std::string& bytes)
{
    QString error;
    const std::optional<StoredSentences> printed = SentencesToPrint(Profile(exchange), Profile(bytes), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return printed;
}

// What a print shows of one sentence: "-" where nothing could be composed.
QString PrintedKey(const std::string& exchange, const std::string& bytes, int sentence)
{
    const std::optional<StoredSentences> printed = Printed(exchange, bytes);
    return printed ? (*printed)[sentence].value_or(QStringLiteral("-")) : QStringLiteral("-");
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

// A print shows the stored sentences with the study's values now and what a person chose or
// typed, before the editor's next close: on a workstation of the findings' language, what that
// close writes. A sentence whose readings do not exist yet is not printed. Findings the editor
// never saved print as they are.
TEST(SentenceComposer, APrintShowsTheStudysValuesNowWithTheLastChoices)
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
        {"closed where nothing is printed", corrected, kNoFlags, chosen,
         {{"Variacion_PA1", QStringLiteral("Maximum During Test 185 (54 % increase systolic pressure).")},
          {"Capacidad_Fisica", QStringLiteral("Reasonable. O2 consumption: 4.6 METs. BMI: 26.12 kg/m².")}}},
        {"Spanish findings after a correction on an English desk", corrected, kAllFlags, spanish,
         {{"Variacion_PA0", QStringLiteral("Before test (Basal): 120/80")},
          {"Capacidad_Fisica", QStringLiteral("Weak. O2 consumption: 4.6 METs. BMI: 26.12 kg/m².")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<StoredSentences> printed = Printed(c.exchange, c.saved);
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
    EXPECT_FALSE(Printed(afterTest, "[Laudo]\r\nSave=No\r\n"));
}

// A class nobody chose follows every correction of the study (its consumption, the patient's age
// or sex) at the next print and close, and stays nobody's, whatever the language it was written
// in; a class a person chose stays. The editor keeps the class it wrote beside the sentence.
TEST(SentenceComposer, AClassNobodyChoseFollowsEveryCorrectionAndAChosenOneStays)
{
    // The 45-year-old man: reasonable from 28 to 36 ml/kg/min (8 to 10.3 METs), good from 36 to
    // 44, very weak below 20. At 65 good is 32 to 40 (9.1 to 11.4 METs); a woman of 45 is weak
    // from 17 to 24 (4.9 to 6.9 METs).
    const auto study = [](const char* mets, std::vector<std::pair<std::string, std::string>> more = {},
                          int language = 0) {
        more.emplace_back("VO2ConsMax", mets);
        return StudyWith(more, language);
    };
    const char* classes[] = {"", "Very weak", "Weak", "Reasonable", "Good", "Excellent"};
    const struct {
        const char* what;
        std::string recorded, corrected;
        int chosen;  // the class a person chose before the correction (0: nobody)
        int before, after;
        const char* rest;  // the capacity sentence after its class, once corrected
    } cases[] = {
        {"the age corrected", study(" 9.4"), study(" 9.4", {{"edad", "65"}}), 0, 3, 4,
         ". O2 consumption: 9.4 METs. BMI: 22.86 kg/m²."},
        {"the sex corrected", study(" 5.0"), study(" 5.0", {{"sexo", "f"}}), 0, 1, 2,
         ". O2 consumption: 5 METs. BMI: 22.86 kg/m²."},
        {"the consumption corrected", study(" 9.4"), study(" 12.0"), 0, 3, 4,
         ". O2 consumption: 12 METs. BMI: 22.86 kg/m²."},
        {"the age corrected, written in Spanish", study(" 9.4", {}, 1), study(" 9.4", {{"edad", "65"}}), 0, 3, 4,
         ". O2 consumption: 9.4 METs. BMI: 22.86 kg/m²."},
        {"the age corrected, the class chosen", study(" 9.4"), study(" 9.4", {{"edad", "65"}}), 3, 3, 3,
         ". O2 consumption: 9.4 METs. BMI: 22.86 kg/m²."},
        {"the sex corrected, the class chosen", study(" 5.0"), study(" 5.0", {{"sexo", "f"}}), 1, 1, 1,
         ". O2 consumption: 5 METs. BMI: 22.86 kg/m²."},
    };
    // Each also as the build before wrote it, the capacity key alone saying whether a person chose.
    for (const auto& c : cases) {
        for (const bool keyAlone : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keyAlone ? ", saved with the key alone" : ""));
            std::string saved = ClosedOver(c.recorded, kAllFlags, "", [&](StressReport& r) {
                EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), c.before);
                if (c.chosen)
                    r.CapacidadFisicaResaltar(c.chosen);
            });
            ASSERT_EQ(KeyOf(saved, "Eleccion_Capacidad"), QString::number(c.chosen));
            ASSERT_EQ(KeyOf(saved, "Escrita_Capacidad"), QString::number(c.before));
            if (keyAlone)
                saved = Without(saved, "Escrita_Capacidad=" + std::to_string(c.before) + "\r\n");
            const QString sentence = QString::fromUtf8(classes[c.after]) + QString::fromUtf8(c.rest);
            // Printed before anyone opens the editor again.
            EXPECT_EQ(PrintedKey(c.corrected, saved, kCapacitySentence), sentence);
            for (const auto touch : {+[](StressReport&) {}, TypeConclusion}) {
                const std::string bytes = ClosedOver(c.corrected, kAllFlags, saved, [&](StressReport& r) {
                    EXPECT_EQ(r.Choice(ChoiceGroup::Capacity), c.after);
                    touch(r);
                });
                EXPECT_EQ(KeyOf(bytes, "Capacidad_Fisica"), sentence);
                EXPECT_EQ(KeyOf(bytes, "Eleccion_Capacidad"), QString::number(c.chosen));
                EXPECT_EQ(KeyOf(bytes, "Escrita_Capacidad"), QString::number(c.after));
                EXPECT_EQ(PrintedKey(c.corrected, bytes, kCapacitySentence), sentence);
                EXPECT_EQ(ClosedOver(c.corrected, kAllFlags, bytes), bytes);
                // The correction undone: a class nobody chose follows it back.
                const std::string undone = ClosedOver(c.recorded, kAllFlags, bytes);
                EXPECT_EQ(ChoicesNamedIn(ReadSentences(Profile(undone)))[static_cast<int>(ChoiceGroup::Capacity)],
                          c.before);
                EXPECT_EQ(KeyOf(undone, "Eleccion_Capacidad"), QString::number(c.chosen));
                EXPECT_EQ(KeyOf(undone, "Escrita_Capacidad"), QString::number(c.before));
            }
        }
    }
}

// Every print composes the sentences in the printing workstation's language, whoever closed the
// editor last and in whichever language; the choices made in another language print in this
// one. A print stores nothing, and a close with nothing changed keeps the bytes as they are.
TEST(SentenceComposer, APrintIsInThePrintingWorkstationsLanguage)
{
    const auto choose = [](StressReport& r) {
        r.CapacidadFisicaResaltar(2);
        r.AnalisisSTDireccionResaltar(3);
        r.AnalisisSTConcavidadResaltar(3);
    };
    const std::string spanish = ClosedOver(StudyWith({}, 1), kAllFlags, "", choose);
    const std::string english = ClosedOver(StudyWith({}, 0), kAllFlags, "", choose);
    ASSERT_EQ(KeyOf(spanish, "Capacidad_Fisica"), QStringLiteral("Débil. Consumo de O2: 10.5 METs. IMC: 22.86 kg/m²."));
    const std::map<int, std::vector<std::pair<int, QString>>> shown = {
        {0,
         {{1, QStringLiteral("Maximum During Test 180 (50 % increase systolic pressure).")},
          {kCapacitySentence, QStringLiteral("Weak. O2 consumption: 10.5 METs. BMI: 22.86 kg/m².")},
          {kSTSentence, QStringLiteral("Horizontal         Rectified")}}},
        {1,
         {{1, QStringLiteral("Máxima sistólica durante el examen 180 (50 % de aumento de la Presión Sistólica).")},
          {kCapacitySentence, QStringLiteral("Débil. Consumo de O2: 10.5 METs. IMC: 22.86 kg/m².")},
          {kSTSentence, QStringLiteral("Horizontal         Rectificada")}}},
    };
    const struct {
        const char* what;
        const std::string& saved;
        int printing;
    } cases[] = {
        {"Spanish findings on an English desk", spanish, 0},
        {"English findings on a Spanish desk", english, 1},
        {"English findings on an English desk", english, 0},
        {"Spanish findings on a Spanish desk", spanish, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [sentence, text] : shown.at(c.printing))
            EXPECT_EQ(PrintedKey(StudyWith({}, c.printing), c.saved, sentence), text) << SentenceKey(sentence);
        // The editor closed there untouched keeps the findings' bytes, in their language.
        EXPECT_EQ(ClosedOver(StudyWith({}, c.printing), kAllFlags, c.saved), c.saved);
    }
}

// One stored report prints the same sentences on every workstation, whatever its print flags:
// those the findings print, with the study's values now. A sentence stored empty stays off the
// paper until an editor's close writes it; a person who turns a flag off, also one that was off
// when the editor opened, empties its sentence for every workstation.
TEST(SentenceComposer, OneReportPrintsTheSameSentencesOnEveryWorkstation)
{
    const std::string corrected = StudyWith({{"paSisMaxima", "185"}});
    const auto printedKeys = [&](const std::string& bytes) {
        std::set<std::string> keys;
        const std::optional<StoredSentences> printed = Printed(corrected, bytes);
        EXPECT_TRUE(printed);
        for (int s = 0; printed && s < kSentenceCount; ++s) {
            if (!(*printed)[s].value_or(QString()).isEmpty())
                keys.insert(SentenceKey(s));
        }
        return keys;
    };
    const std::set<std::string> pressureToCapacity = {"Variacion_PA0", "Variacion_PA1", "Variacion_PA2",
                                                      "Comportamiento_FC0", "Comportamiento_FC1", "Capacidad_Fisica"};
    // First closed where nothing is printed: every sentence saved empty.
    const std::string nothing = ClosedOver(ExchangeFile(), kNoFlags, "");
    EXPECT_EQ(printedKeys(nothing), std::set<std::string>());
    // Closed where everything is printed, after a correction.
    const std::string ours = ClosedOver(corrected, kAllFlags, nothing);
    EXPECT_EQ(printedKeys(ours), pressureToCapacity);
    EXPECT_EQ(PrintedKey(corrected, ours, 1), QStringLiteral("Maximum During Test 185 (54 % increase systolic pressure)."));
    // Closed where nothing is printed, a person ticking the capacity flag on and off.
    const std::string withoutCapacity = ClosedOver(corrected, kNoFlags, ours, [](StressReport& r) {
        r.SetFlag(PrintCapacidadFisica, true);
        r.SetFlag(PrintCapacidadFisica, false);
    });
    EXPECT_EQ(KeyOf(withoutCapacity, "Capacidad_Fisica"), QString());
    std::set<std::string> rest = pressureToCapacity;
    rest.erase("Capacidad_Fisica");
    EXPECT_EQ(printedKeys(withoutCapacity), rest);
    // Closed untouched where nothing is printed, it keeps its bytes; where the capacity is
    // printed, the close writes its sentence again, and every workstation prints it.
    EXPECT_EQ(ClosedOver(corrected, kNoFlags, withoutCapacity), withoutCapacity);
    EXPECT_EQ(printedKeys(ClosedOver(corrected, kAllFlags, withoutCapacity)), pressureToCapacity);
}

// A class a person chose prints also where the study has no oxygen consumption, without the
// consumption; the class the preselection gives a missing consumption does not print, nor do
// the sentences made of readings the study does not have. The close writes the sentence whole.
TEST(SentenceComposer, AClassAPersonChosePrintsWithoutAConsumption)
{
    const std::vector<std::pair<std::string, std::string>> beforeTest = {
        {"VO2ConsMax", " 0.0"}, {"fcAlcanzada", "0"},    {"paSisMaxima", "0"},
        {"paDiaMaxima", "0"},   {"paSisAntesDepie", "0"}, {"paDiaAntesDepie", "0"}};
    auto noHeight = beforeTest;
    noHeight.emplace_back("altura", "0");
    const struct {
        const char* what;
        std::string exchange;
        bool tested;  // the study has its test's readings
        int chosen;
        const char* stored;
        const char* printed;
    } cases[] = {
        {"a class chosen", StudyWith(beforeTest), false, 2, "Weak. O2 consumption: 0 METs. BMI: 22.86 kg/m².",
         "Weak. BMI: 22.86 kg/m²."},
        {"a class chosen, no height", StudyWith(noHeight), false, 2, "Weak. O2 consumption: 0 METs. BMI: .", "Weak."},
        {"the preselection's", StudyWith(beforeTest), false, 0,
         "Very weak. O2 consumption: 0 METs. BMI: 22.86 kg/m².", ""},
        {"a class chosen, with a consumption", StudyWith({{"VO2ConsMax", " 4.6"}}), true, 2,
         "Weak. O2 consumption: 4.6 METs. BMI: 22.86 kg/m².", "Weak. O2 consumption: 4.6 METs. BMI: 22.86 kg/m²."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ClosedOver(c.exchange, kAllFlags, "", [&](StressReport& r) {
            if (c.chosen)
                r.CapacidadFisicaResaltar(c.chosen);
        });
        EXPECT_EQ(KeyOf(bytes, "Capacidad_Fisica"), QString::fromUtf8(c.stored));
        const std::optional<StoredSentences> printed = Printed(c.exchange, bytes);
        ASSERT_TRUE(printed);
        EXPECT_EQ((*printed)[kCapacitySentence], QString::fromUtf8(c.printed));
        for (int s = 0; s < kCapacitySentence; ++s)
            EXPECT_EQ((*printed)[s].value_or(QString()).isEmpty(), !c.tested) << SentenceKey(s);
    }
}
