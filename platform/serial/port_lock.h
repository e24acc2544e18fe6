#pragma once
// Marks a serial device as in use by this process with a lock file holding its pid, as
// the usual serial programs do, so that two programs (root among them, whom the kernel's
// exclusive flag does not stop) never share a line.

#include <string>

namespace zave::serial {

// Takes the lock; false when another live process (or this one) holds it. A lock left by a
// process that no longer runs is removed and taken.
bool AcquireDeviceLock(const std::string& lockFile);
// Gives back a lock taken by AcquireDeviceLock.
void ReleaseDeviceLock(const std::string& lockFile);

}  // namespace zave::serial
