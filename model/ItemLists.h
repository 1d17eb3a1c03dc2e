#pragma once

#include "model/MusicalTime.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace orbelane::music
{
// Index arithmetic on the lists that commands edit: top-level sections, subsections and
// chord entries.

template <typename Item>
auto item_position(std::vector<Item>& list, std::size_t index)
{
    return list.begin() + static_cast<std::ptrdiff_t>(index);
}

// Inserts the items before index; an index past the end of the list raises std::out_of_range
// and inserts nothing.
template <typename Item>
void insert_items(std::vector<Item>& list, std::size_t index, const std::vector<Item>& items)
{
    if (index > list.size())
        throw std::out_of_range("insertion index beyond the list");
    list.insert(item_position(list, index), items.begin(), items.end());
}

template <typename Item>
void erase_items(std::vector<Item>& list, std::size_t index, std::size_t count)
{
    const auto first = item_position(list, index);
    list.erase(first, first + static_cast<std::ptrdiff_t>(count));
}

// The summed lengths of sections or chord entries.
template <typename Item>
MusicalTime total_length(const std::vector<Item>& items)
{
    MusicalTime sum;
    for (const auto& item : items)
        sum += item.length;
    return sum;
}
} // namespace orbelane::music
