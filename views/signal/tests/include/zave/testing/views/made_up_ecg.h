#pragma once
// A made-up recording for the signal views' tests: a beat every 800 ms, each word with its own
// R height, in stored units.

#include "zave/testing/fake_sampler.h"

#include <cmath>
#include <vector>

namespace views_test {

inline std::vector<zave::testing::FakeSampler::Frame> MadeUpEcg(int frames)
{
    std::vector<zave::testing::FakeSampler::Frame> recording(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        const double t = f % 800;
        for (int w = 0; w < 16; ++w) {
            const double r = 250 + 40 * w;
            const double v = 50 * std::exp(-std::pow((t - 100) / 20, 2)) + r * std::exp(-std::pow((t - 200) / 6, 2)) -
                             0.3 * r * std::exp(-std::pow((t - 214) / 6, 2)) + 110 * std::exp(-std::pow((t - 430) / 40, 2));
            recording[std::size_t(f)][std::size_t(w)] = SHORT(1024 + std::lround(v));
        }
    }
    return recording;
}

}  // namespace views_test
