#pragma once

namespace orbelane::testing
{
// Counts the operator new calls of the thread that made it, for as long as it lives. A test
// program that links tessaro_allocation_count has its global operator new replaced for this.
// (C code such as FluidSynth allocates with malloc, which is not seen.)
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
