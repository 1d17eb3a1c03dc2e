#pragma once

#include <array>
#include <cstdint>

namespace orbelane::music
{
// How many sounding notes hold each key of one channel. An output that plays the notes of
// several tracks (and of the previews) on one channel ends a key only when the last note
// holding it ends, so that one track's note-off never cuts another's note of the same pitch.
// Fed in the order the events sound; owned by one thread at a time; never allocates.
class HeldKeys
{
public:
    static constexpr int numKeys = 128;

    // A note-on of key, played or not.
    void press(int key);
    // A note-off of key. True when no other note holds the key any longer, so the note-off
    // has to go out; a key that no note holds (its note-on was lost) is released as well.
    bool release(int key);
    bool isHeld(int key) const { return isKey(key) && counts[static_cast<std::size_t>(key)] > 0; }
    // Every key free, as after a reset of the instrument.
    void clear();

private:
    static bool isKey(int key) { return key >= 0 && key < numKeys; }

    std::array<std::uint16_t, numKeys> counts{};
};
} // namespace orbelane::music
