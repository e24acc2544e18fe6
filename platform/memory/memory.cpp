#include "zave/memory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace zave::memory {

void KeepFreedBlocks()
{
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    // A fixed threshold also ends glibc's own raising of it, which maps anew every block as large
    // as the largest one freed so far. The free top of the heap goes back to the system only past
    // twice the largest kept block, so that two such blocks freed together stay.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kKeptBlockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kKeptBlockBytes));
#endif
}

}  // namespace zave::memory
