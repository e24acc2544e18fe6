/*
 * Tests the shared helpers: elapsed-time texts, strip distance to milliseconds, unit conversions
 * and person names. It also tests resource strings before and after the English library is loaded,
 * including that numbers ignore the numeric locale, that long texts come back whole and that calls
 * from several threads give correct results.
 */
#include "zave/core/helpers.h"

#include "zave/resources.h"

#include <gtest/gtest.h>

#include "zave/testing/temp_data_root.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

namespace res = zave::resources;

// Runs with the English library as the resource library, as the program does after start-up.
class WithEnglish : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto result = res::LoadLanguageLibrary("ZAVE-Eng");
        ASSERT_NE(result.library, nullptr) << result.error;
        res::SetResourceLibrary(result.library);
    }
    void TearDown() override { res::SetResourceLibrary(nullptr); }
};

TEST(TimeTexts, ElapsedTimeAndMinutesSeconds)
{
    EXPECT_EQ(FormatElapsedTime(0), "0:00:00:000");
    // 3,725,042 ms is 1 h, 2 min, 5 s and 42 ms.
    EXPECT_EQ(FormatElapsedTime(3'725'042), "1:02:05:042");
    EXPECT_EQ(FormatElapsedTime(360'000'000), "100:00:00:000");
    // 4,294,967,295 ms is 1193 h, 2 min, 47 s and 295 ms; the hours never wrap.
    EXPECT_EQ(FormatElapsedTime(0xFFFFFFFF), "1193:02:47:295");
    EXPECT_EQ(FormatMinutesSeconds(3'725'042), "02:05");  // the hour dropped, 42 ms cut
    EXPECT_EQ(FormatMinutesSeconds(59'999), "00:59");
    EXPECT_EQ(FormatMinutesSeconds(0), "00:00");
}

TEST(Conversions, StripDistanceToTime)
{
    // The results match logical × 10 ÷ speed with truncation, e.g. 2499 × 10 ÷ 25 = 999.6, which
    // gives 999.
    EXPECT_EQ(LogicalToMs(2499, 25), 999);  // 999.6 truncated
    EXPECT_EQ(LogicalToMs(5000, 50), 1000);
    EXPECT_EQ(LogicalToMs(2500, 25), 1000);
    EXPECT_EQ(LogicalToMs(2499, -25), -999);  // truncated toward zero
    EXPECT_EQ(LogicalToMs(2500, 0), 0);
    // A result past the int range saturates at INT32_MAX.
    EXPECT_EQ(LogicalToMs(0xFFFFFFFF, 1), INT32_MAX);
}

TEST(Conversions, Units)
{
    // The pairs fix the factors: 1.6 km/h per mph, 6 kgm/min per watt and 3.5 VO2 per MET.
    EXPECT_DOUBLE_EQ(KmhToMph(16.0), 10.0);
    EXPECT_DOUBLE_EQ(MphToKmh(10.0), 16.0);
    EXPECT_DOUBLE_EQ(WattsToKgm(100), 600);
    EXPECT_DOUBLE_EQ(KgmToWatts(600), 100);
    EXPECT_DOUBLE_EQ(Vo2ToMets(35.0), 10.0);
    EXPECT_DOUBLE_EQ(MetsToVo2(10.0), 35.0);
}

// A person with one part of their name is named by it alone, without the other's comma.
TEST(PersonNames, OnePartOfANameLeavesNoComma)
{
    // Surrounding spaces are trimmed, and the comma is dropped whenever either part is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Lima, Ana", "Lima, Ana"}, {", Ana", "Ana"}, {"Lima, ", "Lima"}, {"  , Ana ", "Ana"}, {", ", ""}, {"", ""}};
    for (const auto& [held, named] : cases)
        EXPECT_EQ(PersonNamed(held), named) << '"' << held << '"';
}

TEST(ResourceStrings, BeforeTheLibraryOnlyTheOwnTableAnswers)
{
    // Before any library is set, only the built-in table answers: 2143 is found, while 2293 and
    // the month names come back empty.
    EXPECT_EQ(FormatResourceString(2143), "Insufficient disk space");
    EXPECT_EQ(FormatResourceString(2293, 600), "");
    EXPECT_EQ(GetMonthName(12), "");
}

TEST_F(WithEnglish, FormatsTemplatesWithArguments)
{
    EXPECT_EQ(FormatResourceString(2293, 600), "600 Kgm/min");
    EXPECT_EQ(FormatResourceString(2228, 25, 10, "on"), "25mm/sec    10mm/mV    Filters: on");
    EXPECT_EQ(FormatResourceString(2053, 1L, ' '), "1 year ");
    EXPECT_EQ(FormatResourceString(2141, "V5"), " TRIGGER [V5]");
    EXPECT_EQ(FormatResourceString(2143), "Insufficient disk space");
    EXPECT_EQ(FormatResourceString(2105), "Angle\n(%)");
    // A '%' that starts no conversion is kept as written.
    EXPECT_EQ(FormatResourceString(2109), "Load\n(km/h-%)");  // a lone '%' shows as written
    EXPECT_EQ(FormatResourceString(9999, 1), "");               // an id the library lacks
}

TEST_F(WithEnglish, NumbersUseTheCLocaleWhateverTheUsersLanguage)
{
    // The numeric locale is saved so it can be restored before the assertions, and a failure
    // cannot leave it changed for later tests.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma; machines without one installed get one compiled here.
    zave::testing::TempDir locales;
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // localedef compiles the locale into the temporary folder, and LOCPATH points at it only
        // for the one setlocale call.
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (locales.path() / "de_DE.UTF-8").string() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            ::setenv("LOCPATH", locales.path().c_str(), 1);
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
            ::unsetenv("LOCPATH");
        }
    }
    // Neither the installed locale nor the compiled one gave a comma, so the test restores the
    // locale and is skipped.
    if (std::string(std::localeconv()->decimal_point) != ",") {
        std::setlocale(LC_NUMERIC, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma could be set";
    }
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 3.5);
    EXPECT_STREQ(check, "3,5");  // the global locale does change plain printf
    // Even with a comma locale, the texts must use a '.'. 12.25 with one decimal shows as 12.2.
    const std::string text = FormatResourceString(2169, 3.5, 12.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(text.find("Speed at 3.5 km/h"), std::string::npos) << text;
    EXPECT_NE(text.find("Angle at 12.2 %."), std::string::npos) << text;
}

TEST_F(WithEnglish, LongTextsAreReturnedWhole)
{
    // The argument is 500 characters long, and the text must come back whole around it.
    const std::string name(500, 'x');
    const std::string text = FormatResourceString(2254, name.c_str());
    EXPECT_EQ(text, "The protocol " + name + " already exists. Please try again and choose another name.");
}

TEST_F(WithEnglish, MonthNames)
{
    EXPECT_EQ(GetMonthName(1), "Jan");
    EXPECT_EQ(GetMonthName(12), "Dec");
    EXPECT_EQ(GetMonthName(0), "");
    EXPECT_EQ(GetMonthName(13), "");
}

TEST_F(WithEnglish, CallableFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Four threads each make 500 calls with their own arguments. A failing ASSERT ends only that
    // thread's lambda.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                ASSERT_EQ(FormatResourceString(2175, t, i), "Page " + std::to_string(t) + " of " + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
}

}  // namespace
