/*
 * Applies a drag's commands through the history, merging all after the first, and ends itself on
 * any project change that its own apply does not cause.
 */
#include "model/Gesture.h"

#include <utility>

namespace orbelane::music
{
Gesture::Gesture(Project& project_)
    : project(project_),
      projectChanged(project.changed.subscribe([this] {
          if (!applying)
              ended = true;
      }))
{
}

bool Gesture::apply(CommandHistory::SongCommand command)
{
    if (ended)
        return false;
    applying = true;
    try
    {
        project.history.apply(std::move(command), merge);
    }
    catch (...)
    {
        applying = false;
        throw;
    }
    applying = false;
    merge = true;
    return true;
}
} // namespace orbelane::music
