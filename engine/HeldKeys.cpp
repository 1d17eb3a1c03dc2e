/*
 * Counts, per key, the note-ons that no note-off has matched yet; a key outside 0 to 127 is
 * ignored on press and counts as ended on release.
 */
#include "engine/HeldKeys.h"

#include <limits>

namespace orbelane::music
{
void HeldKeys::press(int key)
{
    if (!isKey(key))
        return;
    auto& count = counts[static_cast<std::size_t>(key)];
    // Stays at 65535 rather than wrapping to zero.
    if (count < std::numeric_limits<std::uint16_t>::max())
        ++count;
}

bool HeldKeys::release(int key)
{
    if (!isKey(key))
        return true;
    auto& count = counts[static_cast<std::size_t>(key)];
    if (count > 1)
    {
        --count;
        return false;
    }
    count = 0;
    return true;
}

void HeldKeys::clear()
{
    counts.fill(0);
}
} // namespace orbelane::music
