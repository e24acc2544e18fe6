#pragma once
// The age-predicted maximal heart rate and a rate as a percentage of it: one computation for the
// rate bar, the plot bar's rate lines and the report editor.

#include <optional>
#include <string_view>

namespace zave::heart {

// A patient's sex as the record holds it; Unknown when it holds none.
enum class Sex { Unknown, Male, Female };

// A sex field: a man when it starts with M, a woman when it starts with F (either case), and
// unknown otherwise (an empty field too).
Sex SexOf(std::string_view sex);

// 220 - age, but 210 - age for a woman. A patient whose sex is not recorded counts as a man.
int PredictedMaximum(int age, Sex sex);
// The same for a sex that is only male or not, as the report editor's exchange file gives it.
int PredictedMaximum(int age, bool male);

// rate * 100 / maximum rounded to the nearest whole number (a half to the even one); none when
// the maximum is 0.
std::optional<int> PercentOfMaximum(int rate, int maximum);

// The rate as a percentage of the patient's predicted maximum; 0 when the age is unknown (0 or
// less) or leaves no maximum.
int PercentOfPredictedMaximum(int rate, int age, Sex sex);

}  // namespace zave::heart
