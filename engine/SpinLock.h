#pragma once

#include <atomic>
#include <cstdint>

namespace orbelane::music
{
// Guards a few words shared by the player's timer thread and the audio thread, which must
// not be put to sleep: waiting spins with a growing pause instead of blocking.
class SpinLock
{
public:
    void lock() noexcept;
    void unlock() noexcept;

private:
    std::atomic<std::uint32_t> flag{0};
};
} // namespace orbelane::music
