#pragma once
// Texts the printed pages share: dates as the footers and headers write them, the patient's age,
// weight and height, and plain strings of the string table.

#include <QDate>

#include <ctime>
#include <string>

namespace zave::print {

// The date and time of day in the user's date format ("Mar 5, 2024 14:30" in English).
std::string FormatPrintDate(const std::tm& t);
// The date alone in the user's date format ("Mar 5, 2024"); empty for an invalid date.
std::string FormatPrintDay(const QDate& date);
// The text of a string of the string table, used as it stands (empty when there is none).
std::string ResText(unsigned int id);
// Whole years from the birth date to the day, as a calendar counts them (0 before the first
// birthday, never negative).
int CalendarAge(const QDate& birth, const QDate& today);
QDate DateOf(const std::tm& t);
// The weight and height value of the headers: both, one with "..." for the other, or empty.
// A weight "0.0" and a height "0" count as missing. `lead` goes in front of each format.
std::string WeightHeightText(const std::string& weight, const std::string& height, const char* lead);

}  // namespace zave::print
