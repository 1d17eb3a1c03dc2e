#pragma once

#include "model/MusicalTime.h"

#include <variant>

namespace orbelane::music::ui
{
// A drop would insert at this boundary; row 1 is the content row, 0 the sections band.
struct InsertionPoint
{
    MusicalTime time;
    int row = 0;

    friend bool operator==(const InsertionPoint&, const InsertionPoint&) = default;
};

// A drop would replace the chord spanning this range.
struct DropRange
{
    MusicalTime from;
    MusicalTime to;

    friend bool operator==(const DropRange&, const DropRange&) = default;
};

// What the song view shows while a drag is over it; monostate: a drop would do nothing.
using DropIndicator = std::variant<InsertionPoint, DropRange, std::monostate>;

inline constexpr int content_row = 1;
inline constexpr int sections_band = 0;
} // namespace orbelane::music::ui
