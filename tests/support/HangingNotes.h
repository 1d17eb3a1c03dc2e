#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::testing
{
// By channel and key, the note-ons on an output that no note-off followed: the notes that an
// instrument after the output still holds. Empty when there are none.
inline std::string hanging_notes(const std::vector<juce::MidiMessage>& output)
{
    std::map<std::pair<int, int>, int> sounding;
    for (const auto& message : output)
    {
        auto& count = sounding[{message.getChannel(), message.getNoteNumber()}];
        if (message.isNoteOn())
            ++count;
        else if (message.isNoteOff() && count > 0)
            --count;
    }
    std::string text;
    for (const auto& [channelAndKey, count] : sounding)
        if (count > 0)
            text += " channel " + std::to_string(channelAndKey.first) + " key " + std::to_string(channelAndKey.second)
                    + " ×" + std::to_string(count);
    return text;
}

inline int note_ons(const std::vector<juce::MidiMessage>& output)
{
    int count = 0;
    for (const auto& message : output)
        if (message.isNoteOn())
            ++count;
    return count;
}
} // namespace orbelane::testing
