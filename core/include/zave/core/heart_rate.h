#pragma once
// The report editor's maximal heart rate and the percentage of it a reached rate is. The rate
// bar and the plot bar count from 220 - age for every patient (zave::detect); the editor has a
// rule of its own.

#include <optional>

namespace zave::heart {

// 220 - age for a man, 210 - age for anyone else (the editor's exchange file gives only
// whether the patient is a man).
int PredictedMaximum(int age, bool male);

// rate * 100 / maximum rounded to the nearest whole number (a half to the even one); none when
// the maximum is 0.
std::optional<int> PercentOfMaximum(int rate, int maximum);

}  // namespace zave::heart
