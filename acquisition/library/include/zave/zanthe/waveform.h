#pragma once
// The stored ECG that the producer plays back: 3000 rows (one per frame) of 8 channels in
// millivolts, generated at build time by waveform/generate_waveform.cpp.

namespace zave::acquisition {

inline constexpr int kWaveformRows = 3000;
inline constexpr int kWaveformChannels = 8;

extern const double kWaveform[kWaveformRows][kWaveformChannels];

}  // namespace zave::acquisition
