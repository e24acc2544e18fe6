#include "zave/core/heart_rate.h"

#include <cmath>

namespace zave::heart {

Sex SexOf(std::string_view sex)
{
    if (sex.empty())
        return Sex::Unknown;
    if (sex.front() == 'M' || sex.front() == 'm')
        return Sex::Male;
    if (sex.front() == 'F' || sex.front() == 'f')
        return Sex::Female;
    return Sex::Unknown;
}

int PredictedMaximum(int age, Sex sex) { return (sex == Sex::Female ? 210 : 220) - age; }

int PredictedMaximum(int age, bool male) { return PredictedMaximum(age, male ? Sex::Male : Sex::Female); }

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

int PercentOfPredictedMaximum(int rate, int age, Sex sex)
{
    const int maximum = PredictedMaximum(age, sex);
    if (age <= 0 || maximum <= 0)
        return 0;
    return PercentOfMaximum(rate, maximum).value_or(0);
}

}  // namespace zave::heart
