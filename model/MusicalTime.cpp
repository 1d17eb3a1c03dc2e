/*
 * Writes a time to a stream as its tick count followed by " ticks".
 */
#include "model/MusicalTime.h"

#include <ostream>

namespace orbelane::music
{
std::ostream& operator<<(std::ostream& out, MusicalTime time)
{
    return out << time.ticks() << " ticks";
}
} // namespace orbelane::music
