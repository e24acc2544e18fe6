#pragma once
// The clinical indices of the report: body-mass index, the rise of the blood pressure over its
// basal value, the heart rates and the physical-capacity class of the American Heart
// Association table of oxygen consumption by sex and age.

#include <QString>

#include <array>
#include <optional>

namespace zave::report {

// The body-mass index label: empty for a height of 0, otherwise weight / height^2 rounded to
// two decimals and followed by its unit, " kg/m²". Nothing when the result is not a finite number.
std::optional<QString> ImcText(double weightKg, double heightM);

// Rise of the maximum over the base in whole percent; empty for a base of 0.
QString PercentRise(int base, int maximum);

// Heart rate reached in whole percent of the maximal rate; empty for a maximal rate of 0.
QString HeartRatePercent(int reached, int maximal);

struct HeartRateLimits {
    int maxima;
    int subMaxima;
};
HeartRateLimits HeartRateLimitsFor(int age, bool male);

// The eight capacity thresholds in ml/kg/min for a sex and an age (very weak upper, weak
// lower and upper, reasonable lower and upper, good lower and upper, excellent lower bound).
// Nothing for a negative age, which has no row.
std::optional<std::array<int, 8>> CapacityThresholds(bool male, double age);

// The METs of a threshold, one decimal.
QString MetText(double threshold);

// The capacity class 1 (very weak) to 5 (excellent) of an oxygen consumption, the last test
// that holds winning; 0 when it falls between the classes.
int CapacityClass(double consumption, const std::array<double, 8>& thresholds);

}  // namespace zave::report
