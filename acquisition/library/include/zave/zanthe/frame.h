#pragma once

#include <cstdint>

namespace zave::acquisition {

inline constexpr int kFrameWords = 16;

// One sample of all leads: words 0 to 14 in microvolts, word 15 always 0.
struct Frame {
    std::int16_t words[kFrameWords];
};
static_assert(sizeof(Frame) == 32);

}  // namespace zave::acquisition
