#pragma once
// Dates and times as the user reads them: one format for each language, the same on every
// screen and page. The language is that of the loaded language library, or the system's
// locale while none is loaded. Stored dates keep their own formats; these texts are for
// showing and printing only and are never read back.

#include <string>

namespace zave::core {

enum class DateLanguage { English, Spanish, Portuguese };

// The order in which dates are written and typed in.
enum class DateOrder { MonthDayYear, DayMonthYear };

// The language of the loaded language library; without one, of the locale in LC_ALL, LC_TIME
// or LANG (the first that is set): "es..." Spanish, "pt..." Portuguese, anything else English.
DateLanguage CurrentDateLanguage();
DateOrder DateOrderOf(DateLanguage language);
DateOrder CurrentDateOrder();

// "Dec 13, 2026" in English, "13 Dic 2026" in Spanish, "13 Dez 2026" in Portuguese, with the
// month's short name of the loaded library; before one is loaded, "12/13/2026" or "13/12/2026". An
// impossible date (month outside 1 to 12, day outside 1 to 31) gives an empty text.
std::string FormatDisplayDate(int year, int month, int day);
// The date followed by the time of day as "HH:MM" on the 24-hour clock: "Dec 13, 2026 13:49".
std::string FormatDisplayDateTime(int year, int month, int day, int hour, int minute);

}  // namespace zave::core
