#include "zave/sampler/acquisition_library.h"

namespace zave::sampler {

const AcquisitionLibrary& ZantheLibrary()
{
    static const AcquisitionLibrary library{StartEcgAcq, StopEcgAcq, GetSamples, SetEcgConfiguration, SendQRS};
    return library;
}

}  // namespace zave::sampler
