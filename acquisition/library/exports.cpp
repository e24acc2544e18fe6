// The five C exports of libZanthe.so, over one acquisition object that lives as long as the
// library is loaded (its destructor ends a producer still running when the library unloads).

#include "zave/zanthe/ecg_acquisition.h"

#include <zave/zanthe.h>

namespace {

zave::acquisition::EcgAcquisition& Acquisition()
{
    static zave::acquisition::EcgAcquisition acquisition;
    return acquisition;
}

EcgBool ToBool(bool value)
{
    return value ? 1 : 0;
}

}  // namespace

extern "C" {

ZANTHE_API EcgBool StartEcgAcq(void)
{
    return ToBool(Acquisition().Start());
}

ZANTHE_API EcgBool StopEcgAcq(void)
{
    return ToBool(Acquisition().Stop());
}

ZANTHE_API int GetSamples(int16_t* destination, int frames, uint32_t timeoutMs)
{
    return Acquisition().GetSamples(destination, frames, timeoutMs);
}

ZANTHE_API EcgBool SetEcgConfiguration(const EcgConfig* config)
{
    return ToBool(config != nullptr && Acquisition().SetConfiguration(*config));
}

ZANTHE_API EcgBool SendQRS(void)
{
    return 1;
}

}  // extern "C"
