#pragma once

#include <cstddef>

// Memory in large aligned blocks: the member list's index pages and the turned wheel's pixels.
namespace raffle::platform {

// `bytes` (a multiple of `alignment`) aligned to `alignment`, or nullptr: aligned_alloc on
// Linux, the C library's aligned heap on Windows, which has no aligned_alloc.
void *allocateAligned(std::size_t alignment, std::size_t bytes);
// Frees what allocateAligned gave; nullptr is ignored.
void freeAligned(void *pointer);

// Asks for the block to be backed by huge pages where the system offers them (Linux's
// transparent huge pages); a hint, nothing more.
void adviseHugePages(void *pointer, std::size_t bytes);

} // namespace raffle::platform
