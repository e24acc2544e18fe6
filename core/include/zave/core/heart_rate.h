#pragma once
// The age-predicted maximal heart rate and a rate as a percentage of it: one computation for the
// rate bar and the report editor.

#include <optional>
#include <string_view>

namespace zave::heart {

// A patient's sex field names a man when it starts with M (either case); anything else, an
// empty field too, counts as a woman, as the report editor's exchange file writes it.
bool IsMale(std::string_view sex);

// 220 - age for a man, 210 - age for a woman.
int PredictedMaximum(int age, bool male);

// rate * 100 / maximum rounded to the nearest whole number (a half to the even one); none when
// the maximum is 0.
std::optional<int> PercentOfMaximum(int rate, int maximum);

// The rate as a percentage of the patient's predicted maximum; 0 when the age is unknown (0 or
// less) or leaves no maximum.
int PercentOfPredictedMaximum(int rate, int age, bool male);

}  // namespace zave::heart
