#pragma once
// The five exports of the acquisition library as the sampler calls them. The server calls the
// real libZanthe.so through this table; tests hand the sampler a table of their own to play a
// library that fails, times out or answers without waiting.

#include <zave/zanthe.h>

namespace zave::sampler {

struct AcquisitionLibrary {
    StartEcgAcqProc StartEcgAcq = nullptr;
    StopEcgAcqProc StopEcgAcq = nullptr;
    GetSamplesProc GetSamples = nullptr;
    SetEcgConfigurationProc SetEcgConfiguration = nullptr;
    SendQRSProc SendQRS = nullptr;
};

// The exports of libZanthe.so, which the server links at load time.
const AcquisitionLibrary& ZantheLibrary();

}  // namespace zave::sampler
