/*
 * Formats dates, ages and weight-height texts for printed pages, converting std::tm fields, which
 * count years from 1900 and months from 0, to calendar values; invalid or missing input gives an
 * empty string or zero.
 */
#include "print_texts.h"

#include "zave/core/dates.h"
#include "zave/core/helpers.h"
#include "zave/resources.h"

namespace zave::print {

std::string FormatPrintDate(const std::tm& t)
{
    return zave::core::FormatDisplayDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

std::string FormatPrintDay(const QDate& date)
{
    if (!date.isValid())
        return std::string();
    return zave::core::FormatDisplayDate(date.year(), date.month(), date.day());
}

std::string ResText(unsigned int id) { return zave::resources::LoadString(id).value_or(std::string()); }

int CalendarAge(const QDate& birth, const QDate& today)
{
    if (!birth.isValid() || !today.isValid() || today < birth)
        return 0;
    int age = today.year() - birth.year();
    // A birthday not yet reached this year takes one off: born 10 May 2000, on 9 May 2010 the age
    // is 10 - 1 = 9.
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --age;
    return age;
}

QDate DateOf(const std::tm& t) { return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); }

std::string WeightHeightText(const std::string& weight, const std::string& height, const char* lead)
{
    // An empty value, or "0.0" for weight and "0" for height, counts as missing and prints as
    // "..."; text 62000 follows only when a height is shown.
    const bool hasWeight = !weight.empty() && weight != "0.0";
    const bool hasHeight = !height.empty() && height != "0";
    const std::string weightFormat = std::string(lead) + "%skg / %s";
    const std::string heightFormat = std::string(lead) + "%s / %s";
    if (hasWeight && hasHeight)
        return FormatCLocale(weightFormat.c_str(), weight.c_str(), height.c_str()) + ResText(62000);
    if (hasWeight)
        return FormatCLocale(weightFormat.c_str(), weight.c_str(), "...");
    if (hasHeight)
        return FormatCLocale(heightFormat.c_str(), "...", height.c_str()) + ResText(62000);
    return std::string();
}

}  // namespace zave::print
