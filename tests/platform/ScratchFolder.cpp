#include "tests/platform/ScratchFolder.h"

#include <stdexcept>

namespace orbelane::testing
{
ScratchFolder::ScratchFolder()
    : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getNonexistentChildFile("tessaro-test", {}, false))
{
    if (!folder.createDirectory())
        throw std::runtime_error("cannot create " + folder.getFullPathName().toStdString());
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively(false);
}

juce::File ScratchFolder::folder_named(const juce::String& name) const
{
    auto sub = folder.getChildFile(name);
    sub.createDirectory();
    return sub;
}

juce::File ScratchFolder::file_named(const juce::String& name, const juce::String& text) const
{
    auto file = folder.getChildFile(name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText(text, false, false, "\n");
    return file;
}
} // namespace orbelane::testing
