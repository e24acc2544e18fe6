#pragma once
// What the filters bar shows for the acquisition filters' values, apart from its window.

#include <array>
#include <optional>

namespace zave::shell {

// "Line" is ticked for either mains choice (1 or 2).
constexpr bool LineFilterTicked(int value) { return value != 0; }
// "Muscle" is ticked only for 1.
constexpr bool MuscleFilterTicked(int value) { return value == 1; }
// The baseline button to tick; another value changes nothing.
constexpr std::optional<int> BaselineButton(int value)
{
    return value >= 0 && value <= 2 ? std::optional<int>(value) : std::nullopt;
}
// The baseline choice of the ticked buttons: the first ticked, 0 when none is.
constexpr int BaselineFromButtons(const std::array<bool, 3>& ticked)
{
    for (int i = 0; i < 3; ++i)
        if (ticked[std::size_t(i)])
            return i;
    return 0;
}

// The values the bar shows when the settings lack one: those the document starts with.
constexpr int kDefaultBaselineFilter = 1;
constexpr int kDefaultLineFilter = 2;
constexpr int kDefaultMuscleFilter = 0;

}  // namespace zave::shell
