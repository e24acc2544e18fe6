#pragma once
// What the sampler reads from the settings key: the image file, the recording duration and
// whether the image file is temporary.

#include "zave/wintypes.h"

#include <string>

namespace zave::sampler {

inline constexpr char kSettingsKey[] = "Software\\Quenvar\\ZAVE\\General";

struct SamplerSettings {
    std::string image;     // "Image": a Windows path; empty when missing (no image file is used)
    DWORD duration = 1;    // "Duration" in hours; missing or 0 reads as 1
    DWORD deleteImage = 1; // "Delete": non-zero makes the image file temporary; missing reads as 1
};

// Reads the three values from HKEY_LOCAL_MACHINE; a missing key or value keeps the default
// above, as the first-run settings have them.
SamplerSettings ReadSamplerSettings();

}  // namespace zave::sampler
