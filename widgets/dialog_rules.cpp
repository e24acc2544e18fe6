/*
 * Widget-free helpers that hold the arithmetic of the progress, position and save-preference
 * dialogs.
 */
#include "zave/widgets/dialog_rules.h"

#include "zave/core/helpers.h"

#include <algorithm>
#include <cstdint>

namespace zave::widgets {

int ProgressPercent(int position, int lower, int upper)
{
    if (upper == lower)
        return 0;
    // The product is computed in 64 bits, so a range of millions of positions cannot overflow int;
    // 150 in 0..100 gives 150, then 50.
    int percent = int((long long)(position - lower) * 100 / (upper - lower));
    if (percent != 100)
        percent %= 100;
    return percent;
}

std::string ProgressText(int percent) { return std::to_string(percent) + "%"; }

std::optional<LONG> ParsePositionText(const std::string& text)
{
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    auto digit = [&](std::size_t i, char highest) { return text[i] >= '0' && text[i] <= highest; };
    if (!digit(0, '5') || !digit(1, '9') || !digit(3, '5') || !digit(4, '9'))
        return std::nullopt;
    const LONG minutes = (text[0] - '0') * 10 + (text[1] - '0');
    const LONG seconds = (text[3] - '0') * 10 + (text[4] - '0');
    // For example, "12:34" gives 34*1000 + 12*60000 = 754000 ms.
    return seconds * 1000 + minutes * 60000;
}

std::string PositionText(LONG positionMs) { return FormatMinutesSeconds(std::uint32_t(std::max<LONG>(0, positionMs))); }

int SecondsAfterSpin(int seconds, int delta, int minimum, int maximum)
{
    // delta is subtracted, so the up arrow's -1 adds a second; 60 at a maximum of 60 stays 60.
    const int result = seconds - delta;
    if (result > maximum)
        return maximum;
    if (result < minimum)
        return minimum;
    return result;
}

}  // namespace zave::widgets
