// The real library's table, alone in its file: the fast test server defines ZantheLibrary()
// in its place, and the linker then leaves this file out.
#include "zave/sampler/acquisition_library.h"

namespace zave::sampler {

const AcquisitionLibrary& ZantheLibrary()
{
    static const AcquisitionLibrary library{StartEcgAcq, StopEcgAcq, GetSamples, SetEcgConfiguration, SendQRS};
    return library;
}

}  // namespace zave::sampler
