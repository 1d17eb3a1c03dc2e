#include "platform/SoundfontFolder.h"

namespace orbelane::platform
{
juce::File default_soundfont_folder()
{
    return juce::File("/usr/share/sounds/sf2");
}

juce::StringArray soundfont_file_names(const juce::File& folder)
{
    juce::StringArray names;
    // JUCE's wildcards are case-sensitive on Linux, so the extension is compared here.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        if (file.getFileName().endsWithIgnoreCase(".sf2"))
            names.add(file.getFileName());
    names.sort(true);
    return names;
}
} // namespace orbelane::platform
