#pragma once

#include "engine/NoteCallbacks.h"
#include "engine/NotePlayer.h"
#include "model/Event.h"
#include "model/Guarded.h"
#include "model/MusicalTime.h"
#include "model/Project.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace orbelane::music::ui
{
// Sounds a chord of the chord palette on the chord track's instrument, optionally strummed,
// and holds it until the next chord or a stop. Its own timer plays the notes.
class ChordPreviewPlayer : public juce::HighResolutionTimer
{
public:
    static constexpr int interval = 20;

    // lowestPitchClass belongs to the palette: a chord whose root lies below it sounds an
    // octave higher.
    ChordPreviewPlayer(Project& project, NoteCallbacks outputs, const int& lowestPitchClass);
    ~ChordPreviewPlayer() override;
    ChordPreviewPlayer(const ChordPreviewPlayer&) = delete;
    ChordPreviewPlayer& operator=(const ChordPreviewPlayer&) = delete;

    // Message thread. Ends the chord that sounds, then plays this one.
    void play(const Chord& chord);
    // Message thread. Ends the chord that sounds.
    void stop();

    void hiResTimerCallback() override;

    // The notes that play sounds for the chord at velocity v; the palette drops the same
    // voicing onto the chord track. A note beyond the MIDI range moves by octaves into it.
    NoteField voicedNotes(const Chord& chord, float v) const;

    // The octave menu's range; strumming and velocity as the menus could ever set them.
    static constexpr int highestOctave = 12;
    static constexpr MusicalTime longestStrumming = durations::whole_note;

    // {"octave", "strumming" (whole notes), "velocity"}. Reading stops at the first missing,
    // mistyped or out-of-range value (octave 0 to highestOctave, strumming 0 to
    // longestStrumming, velocity 0 to 1) and prints why; the values read before it stay.
    nlohmann::json getSettings() const;
    void setSettings(const nlohmann::json& settings);

    // Message thread; they shape the next chord.
    int octave = 4;
    MusicalTime strumming{0};
    float velocity = 1.0f;

private:
    void rebuild();

    Project& project;
    NoteCallbacks outputs;
    // Replaced under the write lock when the chord track's instrument changes; the timer
    // only tries the read lock, so it never plays a player that is being destroyed.
    Guarded<std::unique_ptr<NotePlayer>> notePlayer;
    const int& lowestPitchClass;
    Event::Subscription projectSubscription;
};
} // namespace orbelane::music::ui
