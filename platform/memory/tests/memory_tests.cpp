#include "zave/memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

// A sanitizer brings an allocator of its own, which keeps freed blocks by its own rules.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZAVE_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZAVE_SANITIZER_ALLOCATOR 1
#endif
#endif

// Only glibc's allocator takes the setting.
#if defined(__GLIBC__) && !defined(ZAVE_SANITIZER_ALLOCATOR)
namespace {

long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Writes every byte of a block of `bytes` taken from the heap and frees it; the page faults taken.
long FaultsOfABlock(std::size_t bytes)
{
    const long before = PageFaults();
    void* block = std::malloc(bytes);
    EXPECT_NE(block, nullptr);
    std::memset(block, 1, bytes);
    // The write must happen although the block is freed unread.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
    return PageFaults() - before;
}

TEST(KeepFreedBlocks, ABlockTakenAgainReusesThePagesOfTheOneFreed)
{
    zave::memory::KeepFreedBlocks();
    // Sizes of a study's late-potential recording and of its measured beats, then one near the
    // largest kept; each taken twice, as a second open takes them again.
    for (const std::size_t bytes : {std::size_t(3600000), std::size_t(3067204), std::size_t(30) << 20}) {
        FaultsOfABlock(bytes);
        const long pages = long(bytes / 4096);
        EXPECT_LT(FaultsOfABlock(bytes), pages / 10) << bytes << " bytes";
    }
}

}  // namespace
#endif
