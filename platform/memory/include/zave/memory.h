#pragma once
// How the process takes memory for its large blocks and gives it back.

namespace zave::memory {

// From here on, a freed block of up to kKeptBlockBytes stays with the process for its next
// blocks instead of going back to the system. Called once, first thing in main().
//
// The C library otherwise maps each block above a threshold (which follows the largest block
// freed so far) on its own and unmaps it when it is freed, so the next block of that size comes
// as fresh pages, each taken by a page fault on its first write. On a virtual machine such a
// fault costs several microseconds, a few milliseconds a megabyte: more than the copy that
// fills the block. A study's measured beats, its late-potential recording and the rows a server
// returns of them are such blocks, taken again at every open.
void KeepFreedBlocks();

// The largest block kept; larger ones are still mapped on their own and given back when freed.
inline constexpr unsigned long kKeptBlockBytes = 32ul << 20;

}  // namespace zave::memory
