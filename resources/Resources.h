#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace orbelane::resources
{
// The bytes of the embedded resource of that name, for example "Piano_sf2" or "plus_svg".
// Throws std::out_of_range naming the resource when there is none by that name.
std::span<const std::byte> get(std::string_view name);

// The names of every embedded resource.
std::vector<std::string_view> names();
} // namespace orbelane::resources
