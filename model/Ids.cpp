#include "model/Ids.h"

namespace orbelane::music
{
std::atomic<std::uint32_t> unique_id_counter{0};

std::uint32_t next_unique_id()
{
    return ++unique_id_counter;
}

void raise_id_counter_above(std::uint32_t id)
{
    auto current = unique_id_counter.load();
    while (current < id && !unique_id_counter.compare_exchange_weak(current, id))
    {
    }
}
} // namespace orbelane::music
