#pragma once
// Synthetic vector-lead recordings for the late-potential tests: a QRS of three raised-cosine
// waves from 40 ms before to 40 ms after the R wave, a T wave, an optional late potential
// from 40 to 80 ms after R, and a little deterministic noise.

#include "zave/analysis/ptv_analysis.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ptv_testing {

struct BeatShape {
    float lateAmplitude = 0;  // units of a 60 Hz late potential from 40 to 80 ms after R
    float noise = 3;          // units of uniform noise per sample
    float tone = 0;           // units of a 150 Hz tone, a third of a turn apart in X, Y, Z
};

// X, Y and Z at ms t from the R wave (units of 1.25 uV), before noise.
void BeatAt(double t, const BeatShape& shape, float out[3]);

// The encoded bytes of `seconds` seconds with a beat every rr ms, the first R at firstR ms.
std::string MakeRecording(int seconds, int rr, const BeatShape& shape, int firstR = 500);

// One averaged beat per lead with its R at sample 200 (no noise unless asked).
std::array<zave::analysis::PtvBeat, 3> MakeAveragedBeat(const BeatShape& shape);

// The stored bytes (low, high; each bit-reversed) of a sample.
void EncodeSample(std::int16_t value, std::uint8_t& low, std::uint8_t& high);

void WriteFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace ptv_testing
