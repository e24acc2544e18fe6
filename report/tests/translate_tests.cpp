// The language table and the translator.

#include "zave/lodamir/profile_file.h"
#include "zave/lodamir/translate.h"

#include "fixtures.h"

#include <gtest/gtest.h>

using namespace zave::report;

// Language numbers outside 0 to 2, such as 7 and -1, are expected to give an English text, and
// texts 7 and 120 give an empty string in language 0.
TEST(Translate, TextsByLanguage)
{
    const struct {
        int language;
        int text;
        const char* expected;
    } cases[] = {
        {1, 33, "PA"},
        {1, 22, "ECG"},
        {1, 41, "Análisis Ergométrico"},
        {1, 93, "Conclusiones"},
        {1, 116, "Habilitar Impresión"},
        {0, 36, "Sub-Maximum: "},
        {0, 2, "Patient's Name"},
        {2, 114, "Laudo"},
        {2, 35, "Freqüência Cardíaca [bpm]"},
        {0, 115, "Seated"},
        {0, 25, "Resting"},
        {0, 26, "Standing"},
        {0, 7, ""},
        {0, 120, ""},
        {7, 12, "Reason for Test"},
        {-1, 12, "Reason for Test"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTranslate(c.language).GetTranslate(c.text), QString::fromUtf8(c.expected))
            << c.language << " " << c.text;
}

TEST(Translate, LanguageComesFromTheExchangeFile)
{
    zave::testing::TempDir dir;
    // Each call overwrites comunica.dat in the same temporary directory and reads the language of
    // a freshly loaded profile.
    const auto languageOf = [&](const std::string& bytes) {
        fixtures::WriteBytes(dir.path() / "comunica.dat", bytes);
        CProfileFile file(dir.path() / "comunica.dat");
        EXPECT_TRUE(file.Load());
        return TTranslate::FromExchange(file).Language();
    };
    // Section and key match in any letter case, with or without spaces around '='. A missing key
    // or a non-numeric value gives language 0.
    EXPECT_EQ(languageOf("[Laudo]\r\nLanguage = 1\r\n"), 1);
    EXPECT_EQ(languageOf("[laudo]\r\nlanguage=2\r\n"), 2);
    EXPECT_EQ(languageOf("[Laudo]\r\nload=si\r\n"), 0);
    EXPECT_EQ(languageOf("[Laudo]\r\nLanguage = two\r\n"), 0);
}

TEST(Translate, EveryTranslatedCaptionHasATextInEachLanguage)
{
    // Languages 0 to 2 are the three tables, and an empty translation for any translated caption
    // fails with the control's name.
    for (const CaptionControl& control : TranslatedCaptions()) {
        for (int language = 0; language < 3; ++language)
            EXPECT_FALSE(TTranslate(language).GetTranslate(control.text).isEmpty()) << control.name;
    }
}
