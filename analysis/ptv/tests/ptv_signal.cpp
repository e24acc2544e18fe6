/*
 * Builds synthetic three-lead test signals for the late-potential analysis. BeatAt shapes one beat
 * from raised-cosine waves plus an optional sine burst. MakeRecording repeats that beat every rr
 * samples from firstR and encodes each sample as bytes, while MakeAveragedBeat fills averaged
 * beats with the R peak at sample 200. Noise comes from a fixed-seed generator, so repeated calls
 * give identical output.
 */
#include "zave/testing/ptv/ptv_signal.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace ptv_testing {

namespace {

// A raised-cosine wave of height a from t0 to t1.
double Wave(double t, double t0, double t1, double a)
{
    return t < t0 || t > t1 ? 0.0 : a * 0.5 * (1 - std::cos(2 * std::numbers::pi * (t - t0) / (t1 - t0)));
}

// Mirrors the bit order, so 0x01 becomes 0x80 and 0x03 becomes 0xC0.
std::uint8_t Reverse(std::uint8_t b)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r = static_cast<std::uint8_t>(r | (0x80 >> i));
    return r;
}

// A small linear congruential generator: the same noise on every run.
struct Noise {
    std::uint32_t state = 12345;
    float Next(float amplitude)
    {
        state = state * 1664525u + 1013904223u;
        // state >> 8 spans 0 to 2^24 - 1, and dividing by 2^23 gives 0 to just under 2, so the
        // result lies in [-amplitude, amplitude).
        return amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
};

}  // namespace

void BeatAt(double t, const BeatShape& shape, float out[3])
{
    const double qrs = Wave(t, -40, -20, -100) + Wave(t, -20, 20, 800) + Wave(t, 20, 40, -300);
    const double twave = Wave(t, 160, 400, 250);
    double late = 0;
    // The burst runs 60 cycles per 1000 time units between 40 and 80.
    if (shape.lateAmplitude != 0 && t >= 40 && t <= 80)
        late = shape.lateAmplitude * std::sin(2 * std::numbers::pi * 60 * (t - 40) / 1000.0);
    // Each lead scales the QRS and T wave, but the late burst is added unscaled to all three.
    const double scale[3] = {1.0, 0.6, -0.4};
    for (int lead = 0; lead < 3; ++lead)
        out[lead] = static_cast<float>(scale[lead] * (qrs + twave) + late);
}

void EncodeSample(std::int16_t value, std::uint8_t& low, std::uint8_t& high)
{
    // Written low byte first, each byte bit-reversed.
    const auto bits = static_cast<std::uint16_t>(value);
    low = Reverse(static_cast<std::uint8_t>(bits & 0xFF));
    high = Reverse(static_cast<std::uint8_t>(bits >> 8));
}

std::string MakeRecording(int seconds, int rr, const BeatShape& shape, int firstR)
{
    Noise noise;
    std::string bytes;
    // Six bytes per sample time: three leads of two bytes each, at 1000 sample times per second.
    bytes.reserve(static_cast<std::size_t>(seconds) * 6000);
    for (int n = 0; n < seconds * 1000; ++n) {
        // Time from the nearest R wave.
        const int k = (n - firstR + rr / 2) / rr;
        const double t = n - firstR - static_cast<double>(k) * rr;
        float v[3];
        // Samples more than half an interval before the first R get a time outside every wave, so
        // they carry only noise.
        BeatAt(n < firstR - rr / 2 ? 1e6 : t, shape, v);
        for (float value : v) {
            std::uint8_t low, high;
            EncodeSample(static_cast<std::int16_t>(std::lround(value + noise.Next(shape.noise))), low, high);
            bytes.push_back(static_cast<char>(low));
            bytes.push_back(static_cast<char>(high));
        }
    }
    return bytes;
}

std::array<zave::analysis::PtvBeat, 3> MakeAveragedBeat(const BeatShape& shape)
{
    Noise noise;
    std::array<zave::analysis::PtvBeat, 3> beat{};
    for (int n = 0; n < zave::analysis::kPtvBeatLength; ++n) {
        float v[3];
        BeatAt(n - 200, shape, v);
        // The tone adds 0.15 cycles per sample, shifted by a third of a cycle per lead.
        for (std::size_t lead = 0; lead < 3; ++lead)
            beat[lead][static_cast<std::size_t>(n)] =
                v[lead] + noise.Next(shape.noise) +
                shape.tone * static_cast<float>(std::sin(2 * std::numbers::pi * (0.15 * n + lead / 3.0)));
    }
    return beat;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ptv_testing
