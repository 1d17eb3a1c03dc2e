#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <stdlib.h>
#include <string>

namespace orbelane::testing
{
// A new folder in the temp folder that no other process is given. The cases of one test program
// run as parallel processes: a name only checked to be free can be taken by another meanwhile,
// and then one case deletes the other's files.
inline juce::File unique_temp_folder(const std::string& prefix)
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile(prefix + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a folder like " + pattern);
    return juce::File{pattern};
}
} // namespace orbelane::testing
