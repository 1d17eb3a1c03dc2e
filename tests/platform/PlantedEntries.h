#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace orbelane::testing
{
// What another local user may have put at the name of a private folder before this user made
// it: each plants itself at entry, a link leading to elsewhere.
struct PlantedEntry
{
    const char* what;
    std::function<void(const juce::File& entry, const juce::File& elsewhere)> plant;
};

const std::vector<PlantedEntry>& planted_entries();
} // namespace orbelane::testing
