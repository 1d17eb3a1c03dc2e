/*
 * Implements the spin lock: lock swaps the flag to 1 and, while another thread holds it, spins on
 * loads with a pause that doubles from 1 to 64 CPU pauses; unlock stores 0.
 */
#include "engine/SpinLock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace orbelane::music
{
namespace
{
void pause_cpu() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

constexpr int most_pauses = 64;
} // namespace

void SpinLock::lock() noexcept
{
    int pauses = 1;
    while (flag.exchange(1, std::memory_order_acquire) == 1)
    {
        // Waiting only reads, and the exchange is retried once the flag reads 0; the pause count
        // is not reset between retries.
        while (flag.load(std::memory_order_relaxed) == 1)
        {
            for (int i = 0; i < pauses; ++i)
                pause_cpu();
            if (pauses < most_pauses)
                pauses *= 2;
        }
    }
}

void SpinLock::unlock() noexcept
{
    flag.exchange(0, std::memory_order_release);
}
} // namespace orbelane::music
