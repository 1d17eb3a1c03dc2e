#include "resources/Resources.h"

#include "ResourcesData.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orbelane::resources
{
std::span<const std::byte> get(std::string_view name)
{
    // The generated lookup matches names by hash alone, so the name is found in the list first.
    const auto list = names();
    const auto found = std::find(list.begin(), list.end(), name);
    if (found == list.end())
        throw std::out_of_range("no embedded resource named " + std::string(name));
    int size = 0;
    const auto* data = orbelane_resources_data::getNamedResource(found->data(), size);
    return {reinterpret_cast<const std::byte*>(data), static_cast<std::size_t>(size)};
}

std::vector<std::string_view> names()
{
    const auto* first = orbelane_resources_data::namedResourceList;
    return {first, first + orbelane_resources_data::namedResourceListSize};
}
} // namespace orbelane::resources
