/*
 * Turns the exam's measurements into the editor's texts and classes: body-mass index, pressure
 * rise, heart-rate percent and limits, and aerobic-capacity bands. The functions keep no state;
 * CapacityClass takes the eight band bounds of CapacityThresholds.
 */
#include "zave/lodamir/clinical_indices.h"

#include "zave/lodamir/number_text.h"
#include "zave/core/heart_rate.h"

#include <cmath>

namespace zave::report {

std::optional<QString> ImcText(double weightKg, double heightM)
{
    // A zero height gives an empty text, while a result that is not finite gives nullopt.
    if (heightM == 0)
        return QString();
    // The index is rounded to two decimals. 70 kg and 1.75 m give 7000 / 3.0625 = 2285.7, which
    // rounds to 2286, so 22.86.
    const double value = RoundHalfEven(weightKg * 100 / (heightM * heightM)) / 100;
    if (!std::isfinite(value))
        return std::nullopt;
    return FloatToStr(value) + QStringLiteral(" kg/m²");
}

QString PercentRise(int base, int maximum)
{
    if (base == 0)
        return QString();
    // A base of 120 and a maximum of 180 give 50; a maximum below the base gives a negative
    // percent.
    const double rise = RoundHalfEven((static_cast<double>(maximum) - base) / base * 100);
    return QString::number(static_cast<long long>(rise));
}

QString HeartRatePercent(int reached, int maximal)
{
    const std::optional<int> percent = zave::heart::PercentOfMaximum(reached, maximal);
    return percent ? QString::number(*percent) : QString();
}

// The second limit is 195 minus the age: 145 at age 50.
HeartRateLimits HeartRateLimitsFor(int age, bool male) { return {zave::heart::PredictedMaximum(age, male), 195 - age}; }

std::optional<std::array<int, 8>> CapacityThresholds(bool male, double age)
{
    std::optional<std::array<int, 8>> t;
    // Age 0 gives all zeros, and a negative age matches no row and stays nullopt.
    if (age == 0)
        t = {0, 0, 0, 0, 0, 0, 0, 0};
    // The rows apply in order, a later one overwriting an earlier one, as the table is read.
    if (!male) {
        if (age > 0 && age < 30)
            t = {24, 24, 30, 31, 37, 38, 48, 48};
        // The female rows have no upper bound, so at age 45 the 30s row is overwritten by the 40s
        // row.
        if (age > 29)
            t = {20, 20, 28, 29, 34, 35, 44, 44};
        if (age > 39)
            t = {17, 17, 24, 25, 30, 31, 41, 41};
        if (age > 49)
            t = {15, 15, 20, 21, 28, 29, 37, 37};
        if (age > 59)
            t = {13, 13, 18, 19, 24, 25, 34, 34};
    } else {
        if (age > 0 && age < 30)
            t = {25, 25, 34, 35, 43, 44, 52, 52};
        if (age > 29 && age < 40)
            t = {23, 23, 31, 32, 39, 40, 48, 48};
        if (age > 39 && age < 50)
            t = {20, 20, 28, 28, 36, 36, 44, 44};
        if (age > 49 && age < 60)
            t = {18, 18, 25, 26, 34, 35, 42, 42};
        if (age > 59)
            t = {16, 16, 23, 24, 31, 32, 40, 40};
    }
    return t;
}

QString MetText(double threshold)
{
    // 24 / 3.5 = 6.857, which rounds to 6.9.
    return FloatToStr(RoundHalfEven(threshold / 3.5 * 10) / 10);
}

int CapacityClass(double v, const std::array<double, 8>& t)
{
    // A later matching band wins, and a value in no band stays 0. In the male 40s row, 28 is both
    // t[2] and t[3], so it gives class 3; in the male under-30 row, 34.5 lies between 34 and 35
    // and gives 0.
    int chosen = 0;
    if (v < t[0])
        chosen = 1;
    if (t[1] <= v && v <= t[2])
        chosen = 2;
    if (t[3] <= v && v <= t[4])
        chosen = 3;
    if (t[5] <= v && v <= t[6])
        chosen = 4;
    if (v > t[7])
        chosen = 5;
    return chosen;
}

}  // namespace zave::report
