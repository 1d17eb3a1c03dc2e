#pragma once

#include "engine/NoteCallbacks.h"

#include <juce_events/juce_events.h>

#include <optional>
#include <string>

namespace orbelane::music
{
// Sounds one note for holdMs when the piano roll touches it. Message thread only.
class NotePreviewPlayer : public juce::Timer
{
public:
    static constexpr int holdMs = 500;

    explicit NotePreviewPlayer(NoteCallbacks outputs);
    ~NotePreviewPlayer() override;
    NotePreviewPlayer(const NotePreviewPlayer&) = delete;
    NotePreviewPlayer& operator=(const NotePreviewPlayer&) = delete;

    // Ends the note that sounds, then sounds this one. A pitch outside the MIDI range only
    // ends the old note.
    void play(const std::string& instrument, int pitch, float velocity);
    void stop();

    void timerCallback() override;

private:
    int pitch = 0;
    // Set while a note sounds.
    std::optional<std::string> instrument;
    NoteCallbacks outputs;
};
} // namespace orbelane::music
