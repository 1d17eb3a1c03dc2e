#pragma once

#include "model/Song.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbelane::music::testing
{
// What the recording commands did, in order.
struct CommandLog
{
    std::vector<std::string> entries;
};

// Failures switched on while a test runs; a failing operation throws before it changes
// anything, as every command checks its input before it edits.
struct Failures
{
    bool apply = false;
    bool undo = false;
    bool redo = false;
};

// Appends its letter to the song's name when applied and takes it off when undone, so the
// name spells the commands in force. Without its own redo: the history applies it again.
struct RecordingCommand
{
    char letter;
    std::shared_ptr<CommandLog> log;
    std::shared_ptr<Failures> failures = std::make_shared<Failures>();

    void apply(Song& song)
    {
        record("apply", failures->apply);
        song.name += letter;
    }

    void undo(Song& song)
    {
        record("undo", failures->undo);
        if (song.name.empty() || song.name.back() != letter)
            throw std::logic_error("undone out of order");
        song.name.pop_back();
    }

    void record(const std::string& operation, bool fail)
    {
        log->entries.push_back(operation + " " + letter + (fail ? " failed" : ""));
        if (fail)
            throw std::runtime_error(operation + " failed");
    }
};

// The same with a redo of its own.
struct RecordingCommandWithRedo : RecordingCommand
{
    void redo(Song& song)
    {
        record("redo", failures->redo);
        song.name += letter;
    }
};
} // namespace orbelane::music::testing
