#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace orbelane::testing
{
// A fresh folder for one test, deleted with everything in it when the object goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File& path() const { return folder; }
    // Makes the sub-folder name (and its parents) and returns it.
    juce::File folder_named(const juce::String& name) const;
    // The same, with the permission bits mode.
    juce::File folder_named(const juce::String& name, mode_t mode) const;
    // Writes text to the file name inside the folder and returns the file.
    juce::File file_named(const juce::String& name, const juce::String& text = {}) const;

private:
    juce::File folder;
};

// The permission bits of file itself, not of what a link leads to.
mode_t permissions_of(const juce::File& file);
} // namespace orbelane::testing
