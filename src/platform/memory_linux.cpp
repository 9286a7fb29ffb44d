/*
 * Takes aligned blocks from the ordinary C heap, so plain free releases them.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace raffle::platform {

void *allocateAligned(std::size_t alignment, std::size_t bytes)
{
    return std::aligned_alloc(alignment, bytes);
}

void freeAligned(void *pointer)
{
    std::free(pointer);
}

// Without MADV_HUGEPAGE this does nothing; a failed madvise goes unreported.
void adviseHugePages([[maybe_unused]] void *pointer, [[maybe_unused]] std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    ::madvise(pointer, bytes, MADV_HUGEPAGE);
#endif
}

} // namespace raffle::platform
