#include "platform/memory.h"

#include <malloc.h>

namespace raffle::platform {

void *allocateAligned(std::size_t alignment, std::size_t bytes)
{
    // Windows's C library has no aligned_alloc; its own aligned heap is freed by _aligned_free.
    return ::_aligned_malloc(bytes, alignment);
}

void freeAligned(void *pointer)
{
    ::_aligned_free(pointer);
}

void adviseHugePages(void *, std::size_t) {}

} // namespace raffle::platform
