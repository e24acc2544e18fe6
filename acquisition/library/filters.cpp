/*
 * Supplies the three filters the pipeline runs on the 8 channels in place through RunSection. The
 * high-pass is a fixed biquad picked from three, the mains cascade is five notches designed when
 * 50 or 60 Hz is chosen, and the artifact low-pass is one fixed fourth-order section. The setters
 * change only choices or coefficients, and clear state only when a filter is switched off. The
 * high-pass setter just records a pending choice, which the pipeline takes between frames.
 */
#include "zave/zanthe/filters.h"

#include <cmath>

namespace zave::acquisition {

namespace {

// The sampling rate the notch design normalises its frequencies by.
constexpr double kFrameRate = 1000.0;
// The value of pi the notch design uses.
constexpr double kNotchPi = 3.14159265358979;

// Bilinear-transform biquads at 0.05 Hz (Q 1), 0.15 Hz and 0.5 Hz (Q 1/sqrt 2).
constexpr Biquad kHighPass[3] = {
    {{0.99984292036990396, -1.9996858407398099, 0.99984292036990396}, {1, -1.9996857913995401, 0.99968589008007902}},
    {{0.99933378957602803, -1.9986675791520601, 0.99933378957602803}, {1, -1.99866713531568, 0.99866802298843405}},
    {{0.99778102410294101, -1.99556204820588, 0.99778102410294101}, {1, -1.9955571243457899, 0.995566972065975}},
};

// Centre frequency and bandwidth of each notch, for 50 Hz and for 60 Hz mains.
struct Notch {
    double f0, bw;
};
// Row choice − 1 is used, so mains choice 1 reads the 50 Hz row and choice 2 the 60 Hz row.
constexpr Notch kMainsNotches[2][kMainsSections] = {
    {{49.95, 0.75}, {50.05, 0.75}, {100, 3}, {150, 6.75}, {200, 12}},
    {{59.94, 0.9}, {60.06, 0.9}, {120, 3.6}, {180, 8.1}, {240, 14.4}},
};

constexpr SectionCoefficients<4> kArtifact = {
    {0.034773464911822802, -0.095949094466898102, 0.13020535147262599, -0.095949094466898796, 0.034773464911823197},
    {1, -3.0064251521808498, 3.44358033349857, -1.77789376760222, 0.34859267864696902},
};

}  // namespace

const Biquad& HighPassCoefficients(int choice)
{
    return kHighPass[choice];
}

HighPassFilter CreateHighPassFilter()
{
    HighPassFilter filter{};
    filter.coefficients = kHighPass[0];
    return filter;
}

// A second call before the next frame overwrites the pending choice, so only the last one takes
// effect.
bool SetHighPass(HighPassFilter& filter, int choice)
{
    if (choice < 0 || choice > 2)
        return false;
    filter.changePending = true;
    filter.pendingChoice = choice;
    return true;
}

// With numerator k, b1, k and denominator 1, b1, 2k − 1, the gain at DC is (2k + b1) / (2k + b1) =
// 1, and the zeros sit on the unit circle at f0. A narrower bw makes the tangent smaller, so k and
// the poles move toward 1.
Biquad NotchSection(double f0, double bw)
{
    const double k = 1.0 / (1.0 + std::tan(kNotchPi * bw / kFrameRate));
    const double b1 = -2.0 * k * std::cos(2.0 * kNotchPi * f0 / kFrameRate);
    return {{k, b1, k}, {1.0, b1, 2.0 * k - 1.0}};
}

MainsFilter CreateMainsFilter()
{
    return MainsFilter{};
}

bool SetMainsFilter(MainsFilter& filter, int choice)
{
    if (choice < 0 || choice > 2)
        return false;
    // Switching off clears the five states but keeps the old sections; RunMainsFilter then skips
    // them until a new choice rewrites the sections.
    if (choice == 0) {
        ResetMainsFilter(filter);
    } else {
        // The states carry over, so a switch between 50 and 60 Hz does not restart the cascade.
        for (int i = 0; i < kMainsSections; ++i)
            filter.sections[i] = NotchSection(kMainsNotches[choice - 1][i].f0, kMainsNotches[choice - 1][i].bw);
    }
    filter.choice = choice;
    return true;
}

void ResetMainsFilter(MainsFilter& filter)
{
    for (auto& state : filter.states)
        ResetSection(state);
}

void RunMainsFilter(MainsFilter& filter, double v[kSignalChannels])
{
    if (filter.choice == 0)
        return;
    for (int i = 0; i < kMainsSections; ++i)
        RunSection(filter.sections[i], filter.states[i], v);
}

const SectionCoefficients<4>& ArtifactCoefficients()
{
    return kArtifact;
}

ArtifactFilter CreateArtifactFilter()
{
    ArtifactFilter filter{};
    filter.warmUp = kArtifactWarmUpFrames;
    return filter;
}

bool SetArtifactFilter(ArtifactFilter& filter, int choice)
{
    // Switching off restarts the warm-up, so the next switch-on again passes 30 frames unfiltered.
    if (choice == 0) {
        ResetSection(filter.state);
        filter.warmUp = kArtifactWarmUpFrames;
        filter.on = false;
        return true;
    }
    if (choice == 1) {
        // Turning it on again keeps the state and the warm-up already under way.
        filter.on = true;
        return true;
    }
    return false;
}

// The section always runs on a copy, so its state fills during the warm-up. Switched on at frame
// n, frames n to n + 29 leave v unchanged, and from n + 30 the filtered values replace it.
void RunArtifactFilter(ArtifactFilter& filter, double v[kSignalChannels])
{
    if (!filter.on)
        return;
    double filtered[kSignalChannels];
    std::memcpy(filtered, v, sizeof filtered);
    RunSection(kArtifact, filter.state, filtered);
    if (filter.warmUp > 0) {
        --filter.warmUp;
        return;
    }
    std::memcpy(v, filtered, sizeof filtered);
}

}  // namespace zave::acquisition
