#pragma once
// Diagnostic lines of the acquisition chain, written to the technician's log.

namespace zave::sampler {

// One printf-style line of at most 511 characters; a final line feed is dropped, the log ends
// every line itself.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zave::sampler
