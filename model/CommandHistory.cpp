#include "model/CommandHistory.h"

#include <utility>

namespace orbelane
{
CommandHistory::CommandHistory(Modify modify_, std::function<void()> changed_, std::function<void()> aboutToUndo_,
                               std::function<void()> aboutToRedo_)
    : modify(std::move(modify_)),
      changed(std::move(changed_)),
      aboutToUndo(std::move(aboutToUndo_)),
      aboutToRedo(std::move(aboutToRedo_))
{
}

void CommandHistory::apply(SongCommand command, bool merge)
{
    modify([&](music::Song& song) {
        command.apply(song);
        try
        {
            record(command, merge);
        }
        catch (...)
        {
            command.undo(song);
            throw;
        }
        redoStack.clear();
    });
    changed();
}

void CommandHistory::record(const SongCommand& command, bool merge)
{
    if (merge && !undoStack.empty())
        undoStack.back().push_back(command);
    else
        undoStack.push_back(Transaction{command});
}

void CommandHistory::undo()
{
    if (undoStack.empty())
        return;
    aboutToUndo();
    runOnSong([this](music::Song& song, bool& songChanged) { undoTopStep(song, songChanged); });
}

void CommandHistory::redo()
{
    if (redoStack.empty())
        return;
    aboutToRedo();
    runOnSong([this](music::Song& song, bool& songChanged) { redoTopStep(song, songChanged); });
}

void CommandHistory::clear()
{
    undoStack.clear();
    redoStack.clear();
}

void CommandHistory::runOnSong(const std::function<void(music::Song&, bool&)>& step)
{
    // Set when a failed step could not be taken back completely: the song then differs from
    // before, and the stacks were adjusted to describe it.
    bool songChanged = false;
    try
    {
        modify([&](music::Song& song) { step(song, songChanged); });
    }
    catch (...)
    {
        if (songChanged)
            changed();
        throw;
    }
    changed();
}

// Undoes the top step last command first and moves it, reversed, to the redo stack.
void CommandHistory::undoTopStep(music::Song& song, bool& songChanged)
{
    const auto& step = undoStack.back();
    Transaction reversed(step.rbegin(), step.rend());
    std::size_t undone = 0;
    try
    {
        for (; undone < step.size(); ++undone)
            step[step.size() - 1 - undone].undo(song);
        redoStack.push_back(std::move(reversed));
    }
    catch (...)
    {
        reapplyAfterFailedUndo(song, undone, songChanged);
        throw;
    }
    undoStack.pop_back();
}

// The last `undone` commands of the top step were undone before one failed: apply them again
// so that the song matches the stacks. Those that cannot be applied again stay undone and
// move to the redo stack.
void CommandHistory::reapplyAfterFailedUndo(music::Song& song, std::size_t undone, bool& songChanged)
{
    auto& step = undoStack.back();
    auto index = step.size() - undone;
    try
    {
        for (; index < step.size(); ++index)
            step[index].redo(song);
    }
    catch (...)
    {
        const auto firstUndone = step.begin() + static_cast<std::ptrdiff_t>(index);
        redoStack.emplace_back(step.rbegin(), std::make_reverse_iterator(firstUndone));
        step.erase(firstUndone, step.end());
        songChanged = true;
    }
}

// The top redo step holds its commands last applied first: redo them from its back and
// move the step, in application order again, to the undo stack.
void CommandHistory::redoTopStep(music::Song& song, bool& songChanged)
{
    const auto& step = redoStack.back();
    Transaction inOrder(step.rbegin(), step.rend());
    std::size_t redone = 0;
    try
    {
        for (; redone < step.size(); ++redone)
            step[step.size() - 1 - redone].redo(song);
        undoStack.push_back(std::move(inOrder));
    }
    catch (...)
    {
        undoAfterFailedRedo(song, redone, songChanged);
        throw;
    }
    redoStack.pop_back();
}

// The mirror of reapplyAfterFailedUndo: the commands at the back of the top redo step were
// redone before one failed; undo them, latest first.
void CommandHistory::undoAfterFailedRedo(music::Song& song, std::size_t redone, bool& songChanged)
{
    auto& step = redoStack.back();
    auto index = step.size() - redone;
    try
    {
        for (; index < step.size(); ++index)
            step[index].undo(song);
    }
    catch (...)
    {
        const auto firstStillApplied = step.begin() + static_cast<std::ptrdiff_t>(index);
        undoStack.emplace_back(step.rbegin(), std::make_reverse_iterator(firstStillApplied));
        step.erase(firstStillApplied, step.end());
        songChanged = true;
    }
}
} // namespace orbelane
