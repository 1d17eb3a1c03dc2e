#pragma once

#include <atomic>
#include <cstdint>

namespace orbelane::music
{
// One counter per loaded module numbers tracks, sections, event subscriptions and menu
// items, so their ids never collide within one run. The first id handed out is 1.
extern std::atomic<std::uint32_t> unique_id_counter;

std::uint32_t next_unique_id();

// Ids read from a file keep their values; raising the counter past them keeps every id
// handed out later distinct from the loaded ones.
void raise_id_counter_above(std::uint32_t id);
} // namespace orbelane::music
