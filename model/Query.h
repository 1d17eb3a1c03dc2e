#pragma once

#include "model/Guarded.h"
#include "model/Song.h"

#include <functional>

namespace orbelane::music
{
// Runs a query function object on the song under its shared lock and returns the answer.
// Never call it from inside a command: the lock is not recursive.
template <typename R>
R query(const Guarded<Song>& song, const std::function<void(const Song&, R&)>& question)
{
    R result{};
    song.read([&](const Song& current) { question(current, result); });
    return result;
}
} // namespace orbelane::music
