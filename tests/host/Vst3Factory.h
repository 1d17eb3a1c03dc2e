#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orbelane::test_host
{
struct Vst3ComponentClass
{
    std::string name;
    std::string vendor;
    std::string version;
    std::string subCategories;
    std::array<char, 16> classId{};
};

struct Vst3Factory
{
    std::string vendor;
    std::vector<Vst3ComponentClass> components;
};

// Reads a VST3 module's factory as a host does, without making an instance: the factory's
// vendor and its audio component classes. Nothing when the module cannot be opened or entered.
std::optional<Vst3Factory> read_vst3_factory(const juce::File& module);

// JUCE's component class id: two fixed words, then the manufacturer and plugin codes, each
// word big-endian as the VST3 SDK lays it out on Linux.
std::array<char, 16> juce_component_class_id(const char (&manufacturer)[5], const char (&plugin)[5]);
} // namespace orbelane::test_host
