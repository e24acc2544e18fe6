/*
 * Computes the report editor's sex-dependent predicted maximal heart rate and a reached rate's
 * percentage of it, rounded half to even.
 */
#include "zave/core/heart_rate.h"

#include <cmath>

namespace zave::heart {

int PredictedMaximum(int age, bool male) { return (male ? 220 : 210) - age; }

std::optional<int> PercentOfMaximum(int rate, int maximum)
{
    if (maximum == 0)
        return std::nullopt;
    const double percent = double(rate) * 100 / maximum;
    const double lower = std::floor(percent);
    const double fraction = percent - lower;
    double rounded = fraction < 0.5 ? lower : lower + 1;
    // A half goes to the even neighbour: 12.5 has lower 12, and fmod(12, 2) is 0, so it gives 12.
    if (fraction == 0.5 && std::fmod(lower, 2.0) == 0)
        rounded = lower;
    return int(rounded);
}

}  // namespace zave::heart
