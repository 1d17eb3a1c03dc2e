#pragma once

#include "model/Command.h"
#include "model/Song.h"

#include <cstddef>
#include <deque>
#include <functional>

namespace orbelane
{
// Runs every change of the song as a command under the song's write lock and keeps the undo
// and redo steps. The stacks are touched on the message thread only; the notifiers fire
// outside the lock, so their handlers may read the song.
class CommandHistory
{
public:
    using SongCommand = Command<music::Song>;
    // One undo step: its commands in the order they were applied.
    using Transaction = std::deque<SongCommand>;
    using Modify = std::function<void(std::function<void(music::Song&)>)>;

    CommandHistory(Modify modify, std::function<void()> changed, std::function<void()> aboutToUndo,
                   std::function<void()> aboutToRedo);
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;

    // Applies the command and records it: with merge, into the step on top of the undo stack
    // (a new step when there is none). Empties the redo stack. A command that throws is not
    // recorded and leaves both stacks as they were.
    void apply(SongCommand command, bool merge);
    // Reverts the top undo step, last command first. When a command's undo throws, the
    // commands already undone are applied again, so the song still matches the stacks.
    void undo();
    // Applies the top redo step again, first command first; failures as for undo.
    void redo();
    // Forgets every step; notifies nothing.
    void clear();

    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }
    const std::deque<Transaction>& getUndoStack() const { return undoStack; }
    const std::deque<Transaction>& getRedoStack() const { return redoStack; }

private:
    void record(const SongCommand& command, bool merge);
    void runOnSong(const std::function<void(music::Song&, bool&)>& step);
    void undoTopStep(music::Song& song, bool& songChanged);
    void redoTopStep(music::Song& song, bool& songChanged);
    void reapplyAfterFailedUndo(music::Song& song, std::size_t undone, bool& songChanged);
    void undoAfterFailedRedo(music::Song& song, std::size_t redone, bool& songChanged);

    std::deque<Transaction> undoStack;
    std::deque<Transaction> redoStack;
    Modify modify;
    std::function<void()> changed;
    std::function<void()> aboutToUndo;
    std::function<void()> aboutToRedo;
};
} // namespace orbelane
