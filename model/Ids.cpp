#include "model/Ids.h"

#include <limits>
#include <stdexcept>

namespace orbelane::music
{
std::atomic<std::uint32_t> unique_id_counter{0};

// Refuses to wrap around onto ids that may still be in use.
std::uint32_t next_unique_id()
{
    auto current = unique_id_counter.load();
    do
    {
        if (current == std::numeric_limits<std::uint32_t>::max())
            throw std::overflow_error("no ids left");
    } while (!unique_id_counter.compare_exchange_weak(current, current + 1));
    return current + 1;
}

void raise_id_counter_above(std::uint32_t id)
{
    auto current = unique_id_counter.load();
    while (current < id && !unique_id_counter.compare_exchange_weak(current, id))
    {
    }
}
} // namespace orbelane::music
