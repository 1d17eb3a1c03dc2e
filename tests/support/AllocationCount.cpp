#include "tests/support/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
thread_local int allocations = 0;

void* allocate(std::size_t size)
{
    if (countingAllocations)
        ++allocations;
    if (auto* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc{};
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace orbelane::testing
{
AllocationCount::AllocationCount()
{
    allocations = 0;
    countingAllocations = true;
}

AllocationCount::~AllocationCount()
{
    countingAllocations = false;
}

int AllocationCount::get() const
{
    return allocations;
}
} // namespace orbelane::testing
