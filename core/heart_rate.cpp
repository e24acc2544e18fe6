#include "zave/core/heart_rate.h"

#include <cmath>

namespace zave::heart {

bool IsMale(std::string_view sex) { return !sex.empty() && (sex.front() == 'M' || sex.front() == 'm'); }

int PredictedMaximum(int age, bool male) { return (male ? 220 : 210) - age; }

std::optional<int> PercentOfMaximum(int rate, int maximum)
{
    if (maximum == 0)
        return std::nullopt;
    const double percent = double(rate) * 100 / maximum;
    const double lower = std::floor(percent);
    const double fraction = percent - lower;
    double rounded = fraction < 0.5 ? lower : lower + 1;
    if (fraction == 0.5 && std::fmod(lower, 2.0) == 0)
        rounded = lower;
    return int(rounded);
}

int PercentOfPredictedMaximum(int rate, int age, bool male)
{
    const int maximum = PredictedMaximum(age, male);
    if (age <= 0 || maximum <= 0)
        return 0;
    return PercentOfMaximum(rate, maximum).value_or(0);
}

}  // namespace zave::heart
