#pragma once

namespace orbelane::testing
{
// Counts the allocations and frees of the thread that made it, for as long as it lives: C++'s
// operator new and delete and C's malloc, calloc, realloc, memalign, posix_memalign,
// aligned_alloc and free alike, so that what C libraries such as FluidSynth do is seen too.
// A test program that links tessaro_allocation_count has these replaced (under a sanitizer,
// which owns them, hooked instead).
class AllocationCount
{
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    int get() const;
};
} // namespace orbelane::testing
