/*
 * Checks the display dates for each language library. With a library set, the date language and
 * order follow the library even when the locale says otherwise, fixed dates give the table's
 * texts, and an out-of-range month or day gives an empty text. Without a library, the language
 * follows LC_ALL and then LANG, and dates are shown as numbers in the locale's order.
 */
#include "zave/core/dates.h"

#include "zave/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace res = zave::resources;
using zave::core::DateLanguage;
using zave::core::DateOrder;

// Holds one library and the texts it must give for the three dates named beside its fields.
struct LanguageCase {
    const char* library;
    DateLanguage language;
    DateOrder order;
    const char* birthDate;   // 1961-04-07
    const char* studyStart;  // 2026-12-13 13:49
    const char* newYear;     // 2000-01-01 00:05
};

constexpr LanguageCase kLanguages[] = {
    {"ZAVE-Eng", DateLanguage::English, DateOrder::MonthDayYear, "Apr 7, 1961", "Dec 13, 2026 13:49",
     "Jan 1, 2000 00:05"},
    {"ZAVE-Esp", DateLanguage::Spanish, DateOrder::DayMonthYear, "7 Abr 1961", "13 Dic 2026 13:49",
     "1 Ene 2000 00:05"},
    {"ZAVE-Por", DateLanguage::Portuguese, DateOrder::DayMonthYear, "7 Abr 1961", "13 Dez 2026 13:49",
     "1 Jan 2000 00:05"},
};

// Sets one environment variable for the test's length and puts the old value back.
class ScopedEnv {
public:
    // The old value is saved before any change; a null value unsets the variable. name must
    // outlive the object, which string literals do.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class DisplayDates : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override
    {
        auto loaded = res::LoadLanguageLibrary(GetParam().library);
        ASSERT_NE(loaded.library, nullptr) << loaded.error;
        res::SetResourceLibrary(loaded.library);
    }
    void TearDown() override { res::SetResourceLibrary(nullptr); }
};

TEST_P(DisplayDates, OneFormatPerLanguage)
{
    const LanguageCase& c = GetParam();
    // The library's language holds whatever the system's locale says.
    const ScopedEnv all("LC_ALL", c.language == DateLanguage::English ? "pt_BR.UTF-8" : "en_US.UTF-8");
    EXPECT_EQ(zave::core::CurrentDateLanguage(), c.language);
    EXPECT_EQ(zave::core::CurrentDateOrder(), c.order);
    EXPECT_EQ(zave::core::FormatDisplayDate(1961, 4, 7), c.birthDate);
    EXPECT_EQ(zave::core::FormatDisplayDateTime(2026, 12, 13, 13, 49), c.studyStart);
    EXPECT_EQ(zave::core::FormatDisplayDateTime(2000, 1, 1, 0, 5), c.newYear);
    // Months 0 and 13 and days 0 and 32 are each out of range, and both formatters must return an
    // empty text for them.
    for (const auto& [month, day] : {std::pair{0, 1}, std::pair{13, 1}, std::pair{1, 0}, std::pair{1, 32}}) {
        EXPECT_EQ(zave::core::FormatDisplayDate(2026, month, day), "") << month << "/" << day;
        EXPECT_EQ(zave::core::FormatDisplayDateTime(2026, month, day, 10, 0), "") << month << "/" << day;
    }
}

// Each instance is named by the library name after its first five characters, e.g. "Eng".
INSTANTIATE_TEST_SUITE_P(Languages, DisplayDates, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.library).substr(5); });

TEST(DisplayDatesWithoutLibrary, FollowTheSystemLocale)
{
    // This relies on TearDown of the parameterised tests having cleared the library.
    ASSERT_EQ(res::GetResourceLibrary(), nullptr);
    // LC_TIME is unset so that only LC_ALL and LANG decide the language.
    const ScopedEnv time("LC_TIME", nullptr);
    const ScopedEnv lang("LANG", "en_US.UTF-8");
    struct {
        const char* all;
        DateLanguage language;
    } const cases[] = {{"es_AR.UTF-8", DateLanguage::Spanish},
                       {"pt_BR.UTF-8", DateLanguage::Portuguese},
                       {"en_GB.UTF-8", DateLanguage::English},
                       {"C", DateLanguage::English},
                       {nullptr, DateLanguage::English}};  // LC_ALL unset: LANG decides
    for (const auto& c : cases) {
        const ScopedEnv all("LC_ALL", c.all);
        EXPECT_EQ(zave::core::CurrentDateLanguage(), c.language) << (c.all ? c.all : "(unset)");
    }
    const ScopedEnv all("LC_ALL", "es_ES.UTF-8");
    // No library names the months yet: their numbers stand in, in the locale's order.
    EXPECT_EQ(zave::core::FormatDisplayDate(2026, 12, 13), "13/12/2026");
}

}  // namespace
