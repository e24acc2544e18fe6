#pragma once
// The sampler with a fast test signal (libOrviloFast.so beside the test program): the real
// sampler and acquisition, playing the stored ECG 12.5 times faster than real time (in real
// time in a sanitizer's build, which could not keep up). A program-level test that waits for
// signal but does not depend on real time registers it in its data root before the program
// starts; the program keeps a valid registration it finds.
// A test links zave_fast_sampler, which also builds the server.

#include <string>

namespace zave::testing {

// Registers the fast sampler under the sampler's class id; false, with the reason, when the
// library is missing or does not register.
bool RegisterFastSampler(std::string* message = nullptr);

// The blocks the fast sampler's acquisition lost (DATALOST) since it was loaded: 0 unless the
// faster pace outran the sampler. 0 too while the library is not loaded.
int FastSamplerLostBlocks();

}  // namespace zave::testing
