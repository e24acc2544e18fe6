/*
 * Picks the language for dates from the loaded resource library's language name, or from the
 * locale environment variables when no library is loaded or its name is unrecognised, and derives
 * the date order from that language. FormatDisplayDate checks the ranges, asks for the month's
 * short name and writes either a named or an all-numeric date. FormatDisplayDateTime appends a
 * 24-hour time to it. The language is looked up again on every call, so a library loaded later
 * changes the texts that follow.
 */
#include "zave/core/dates.h"

#include "zave/core/helpers.h"
#include "zave/resources.h"

#include <cstdlib>
#include <string_view>

namespace zave::core {

namespace {

std::string_view LocaleName()
{
    // The first variable with a non-empty value wins, so an empty LC_ALL falls through to LC_TIME
    // and then to LANG.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

}  // namespace

DateLanguage CurrentDateLanguage()
{
    if (const auto library = zave::resources::GetResourceLibrary()) {
        const std::string& name = library->Language();
        // A library whose name matches none of the three falls through to the locale check instead
        // of choosing a language itself.
        if (name == "ZAVE-Esp")
            return DateLanguage::Spanish;
        if (name == "ZAVE-Por")
            return DateLanguage::Portuguese;
        if (name == "ZAVE-Eng")
            return DateLanguage::English;
    }
    const std::string_view locale = LocaleName();
    // An empty result (no variable set) matches neither prefix and so gives English.
    if (locale.starts_with("es"))
        return DateLanguage::Spanish;
    if (locale.starts_with("pt"))
        return DateLanguage::Portuguese;
    return DateLanguage::English;
}

DateOrder DateOrderOf(DateLanguage language)
{
    return language == DateLanguage::English ? DateOrder::MonthDayYear : DateOrder::DayMonthYear;
}

DateOrder CurrentDateOrder() { return DateOrderOf(CurrentDateLanguage()); }

std::string FormatDisplayDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    const bool monthFirst = CurrentDateOrder() == DateOrder::MonthDayYear;
    const std::string name = GetMonthName(static_cast<unsigned>(month));
    if (name.empty())  // before a language library is loaded
        return monthFirst ? FormatCLocale("%d/%d/%d", month, day, year) : FormatCLocale("%d/%d/%d", day, month, year);
    if (monthFirst)
        return FormatCLocale("%s %d, %d", name.c_str(), day, year);
    return FormatCLocale("%d %s %d", day, name.c_str(), year);
}

std::string FormatDisplayDateTime(int year, int month, int day, int hour, int minute)
{
    const std::string date = FormatDisplayDate(year, month, day);
    if (date.empty())
        return {};
    // The time is zero-padded to two digits, so hour 9 and minute 5 append " 09:05".
    return date + FormatCLocale(" %02d:%02d", hour, minute);
}

}  // namespace zave::core
