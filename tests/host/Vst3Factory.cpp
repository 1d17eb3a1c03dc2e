/*
 * Reads a VST3 module's factory without creating any instance. The module is opened, entered with
 * its native handle and asked for its factory, then left again once the factory's vendor and its
 * audio component classes have been copied into plain strings. It also rebuilds, from two
 * four-character codes, the 16-byte class id JUCE gives its components.
 */
#include "tests/host/Vst3Factory.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdint>
#include <cstring>

namespace orbelane::test_host
{
namespace
{
constexpr std::uint32_t four_char_code(const char (&code)[5])
{
    // The first character lands in the top byte.
    return static_cast<std::uint32_t>(code[0]) << 24 | static_cast<std::uint32_t>(code[1]) << 16
           | static_cast<std::uint32_t>(code[2]) << 8 | static_cast<std::uint32_t>(code[3]);
}

std::vector<Vst3ComponentClass> component_classes(Steinberg::IPluginFactory2& factory)
{
    std::vector<Vst3ComponentClass> components;
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info;
        // Classes whose info cannot be read, or whose category is not the audio component one,
        // such as an edit controller, are skipped.
        if (factory.getClassInfo2(i, &info) != Steinberg::kResultOk
            || std::strcmp(info.category, kVstAudioEffectClass) != 0)
            continue;
        // The strings are copied out of the info arrays, so they outlive the module.
        Vst3ComponentClass component{info.name, info.vendor, info.version, info.subCategories, {}};
        std::memcpy(component.classId.data(), info.cid, component.classId.size());
        components.push_back(component);
    }
    return components;
}
} // namespace

std::optional<Vst3Factory> read_vst3_factory(const juce::File& module)
{
    using ModuleEntry = bool (*)(void*);
    using ModuleExit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*)();

    juce::DynamicLibrary library;
    if (!library.open(module.getFullPathName()))
        return std::nullopt;
    const auto entry = reinterpret_cast<ModuleEntry>(library.getFunction("ModuleEntry"));
    const auto exit = reinterpret_cast<ModuleExit>(library.getFunction("ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory>(library.getFunction("GetPluginFactory"));
    // A module whose ModuleEntry fails is not exited; from here on, every path calls exit once.
    if (entry == nullptr || exit == nullptr || getFactory == nullptr || !entry(library.getNativeHandle()))
        return std::nullopt;

    std::optional<Vst3Factory> result;
    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo factoryInfo;
        Steinberg::IPluginFactory2* factory2 = nullptr;
        // The class list needs IPluginFactory2's getClassInfo2; a factory without it yields
        // nothing, though the module is still exited.
        if (factory->getFactoryInfo(&factoryInfo) == Steinberg::kResultOk
            && factory->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory2))
                   == Steinberg::kResultOk)
        {
            result = Vst3Factory{factoryInfo.vendor, component_classes(*factory2)};
            factory2->release();
        }
        factory->release();
    }
    exit();
    return result;
}

std::array<char, 16> juce_component_class_id(const char (&manufacturer)[5], const char (&plugin)[5])
{
    const std::array<std::uint32_t, 4> words{0xABCDEF01, 0x9182FAEB, four_char_code(manufacturer),
                                             four_char_code(plugin)};
    std::array<char, 16> bytes{};
    for (std::size_t word = 0; word < words.size(); ++word)
        for (std::size_t byte = 0; byte < 4; ++byte)
            bytes[word * 4 + byte] = static_cast<char>(words[word] >> (24 - 8 * byte) & 0xFF);
    return bytes;
}
} // namespace orbelane::test_host
