#include "zave/exercise/ramp_row.h"

#include "zave/core/helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zave::exercise {

int RampStageO2Consumption(const rampa& row, int stage)
{
    if (row.steps <= 0) {
        return 0;
    }
    // V is in tenths of ml/(kg.min), so V / 3.5 is already METs x 10.
    const double reached = static_cast<double>(row.reachedVo2) * (stage + 1) / row.steps;
    const double metsTimesTen = std::trunc(Vo2ToMets(reached));
    return static_cast<int>(std::clamp(metsTimesTen, double{INT_MIN}, double{INT_MAX}));
}

}  // namespace zave::exercise
