#include "tests/support/AllocationCount.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSARO_SANITIZED_ALLOCATOR 1
// The sanitizer runtime's hooks (its header is not installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace
{
// Plain values without constructors, so that an allocation made while the thread starts or
// ends reads them safely.
thread_local bool countingAllocations = false;
thread_local int allocations = 0;

void count()
{
    if (countingAllocations)
        ++allocations;
}

void* allocate(std::size_t size)
{
    if (auto* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc{};
}
} // namespace

// operator new reaches malloc, where it is counted.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

#if TESSARO_SANITIZED_ALLOCATOR
namespace
{
void on_allocation(const volatile void*, std::size_t)
{
    count();
}

void on_free(const volatile void* memory)
{
    if (memory != nullptr)
        count();
}

// Installed before main, so that every allocation of the tests passes the hooks.
[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(on_allocation, on_free) != 0;
} // namespace
#else
// glibc's allocator under its own names; the program's definitions below replace the public
// ones for every library of the process.
extern "C"
{
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* memory, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* memory) noexcept;

void* malloc(std::size_t size) noexcept
{
    count();
    return __libc_malloc(size);
}

void* calloc(std::size_t number, std::size_t size) noexcept
{
    count();
    return __libc_calloc(number, size);
}

void* realloc(void* memory, std::size_t size) noexcept
{
    count();
    return __libc_realloc(memory, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    count();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    auto* memory = __libc_memalign(alignment, size);
    if (memory == nullptr)
        return ENOMEM;
    *result = memory;
    return 0;
}

void free(void* memory) noexcept
{
    if (memory != nullptr)
        count();
    __libc_free(memory);
}
}
#endif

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
