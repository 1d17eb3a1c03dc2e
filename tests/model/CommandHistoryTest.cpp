/*
 * Tests the project's undo history: applying commands, merging a command into the latest step,
 * undoing and redoing whole steps, clearing, and rolling back when a command throws part way
 * through a step. The fixture shares one log between letter-tagged recording commands and
 * subscriptions to the project's changed, aboutToUndo and aboutToRedo events, so each test can
 * check the exact order of command calls and notifications. It remembers each applied wrapper by
 * letter so the undo and redo stacks can be printed as strings of letters. It also reads the song
 * name, which the tests expect to gain a command's letter on each apply or redo.
 */
#include "RecordingCommand.h"

#include "model/Project.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
using testing::CommandLog;
using testing::Failures;
using testing::RecordingCommand;
using testing::RecordingCommandWithRedo;
using Strings = std::vector<std::string>;

class CommandHistoryTest : public ::testing::Test
{
protected:
    CommandHistoryTest()
    {
        // Every notification is logged and checked for being outside the song's lock.
        auto watch = [this](Event& event, std::string name) {
            subscriptions.push_back(event.subscribe([this, name] {
                log->entries.push_back(name);
                // tryWrite is expected to fail while the history still holds the song, so a
                // notification fired inside the lock clears the flag, and the AND keeps it cleared
                // for the rest of the test.
                lockFreeDuringEvents = lockFreeDuringEvents && project.song.tryWrite([](Song&) {});
            }));
        };
        watch(project.changed, "changed");
        watch(project.aboutToUndo, "aboutToUndo");
        watch(project.aboutToRedo, "aboutToRedo");
    }

    RecordingCommand command(char letter) { return RecordingCommand{letter, log}; }
    // Built as an aggregate around a RecordingCommand; the tests expect its redo to be logged as
    // "redo x" rather than as a second "apply x".
    RecordingCommandWithRedo commandWithRedo(char letter) { return {{letter, log}}; }

    std::string songName()
    {
        std::string name;
        project.song.read([&](const Song& song) { name = song.name; });
        return name;
    }

    // The letters of the commands of each step of a stack, in stored order.
    Strings letters(const std::deque<CommandHistory::Transaction>& stack) const
    {
        Strings steps;
        for (const auto& step : stack)
        {
            std::string stepLetters;
            // A command gets its letter by comparing equal to the wrapper stored under that
            // letter; reusing a letter replaces the stored wrapper, so older steps holding the
            // first one would show nothing for it.
            for (const auto& c : step)
                for (const auto& [letter, applied] : known)
                    if (c == applied)
                        stepLetters += letter;
            steps.push_back(stepLetters);
        }
        return steps;
    }

    // Applies a command and remembers its wrapper by letter.
    void apply(CommandHistory::SongCommand c, char letter, bool merge)
    {
        // The copy kept here is what letters() later compares against the commands held in the
        // stacks.
        known.insert_or_assign(letter, c);
        project.history.apply(c, merge);
    }

    Strings undoSteps() const { return letters(project.history.getUndoStack()); }
    Strings redoSteps() const { return letters(project.history.getRedoStack()); }

    void clearLog() { log->entries.clear(); }

    // Held by a shared pointer so that commands copied into the history still write to this same
    // log.
    std::shared_ptr<CommandLog> log = std::make_shared<CommandLog>();
    Project project;
    // Declared after project, so the subscriptions are destroyed before the events they were taken
    // from.
    std::vector<Event::Subscription> subscriptions;
    bool lockFreeDuringEvents = true;
    std::map<char, CommandHistory::SongCommand> known;
};

TEST_F(CommandHistoryTest, ApplyRunsTheCommandThenNotifiesOnce)
{
    apply(command('a'), 'a', false);
    EXPECT_EQ(songName(), "a");
    // The command runs first and changed follows exactly once, with no about-to notification for a
    // plain apply.
    EXPECT_EQ(log->entries, (Strings{"apply a", "changed"}));
    EXPECT_EQ(undoSteps(), (Strings{"a"}));
    EXPECT_TRUE(redoSteps().empty());
    EXPECT_TRUE(lockFreeDuringEvents);
}

TEST_F(CommandHistoryTest, MergedCommandsFormOneStepUndoneLastFirst)
{
    apply(command('a'), 'a', false);
    apply(command('b'), 'b', true);
    apply(command('c'), 'c', false);
    EXPECT_EQ(undoSteps(), (Strings{"ab", "c"}));

    clearLog();
    project.history.undo();
    EXPECT_EQ(log->entries, (Strings{"aboutToUndo", "undo c", "changed"}));
    EXPECT_EQ(songName(), "ab");

    clearLog();
    project.history.undo();
    // Undo runs a step's commands in reverse order of application and sends one aboutToUndo and
    // one changed for the whole step.
    EXPECT_EQ(log->entries, (Strings{"aboutToUndo", "undo b", "undo a", "changed"}));
    EXPECT_EQ(songName(), "");
    EXPECT_FALSE(project.history.canUndo());
    // The redo stack holds each step last-applied first; the latest undone step on top.
    EXPECT_EQ(redoSteps(), (Strings{"c", "ba"}));
    EXPECT_TRUE(lockFreeDuringEvents);
}

TEST_F(CommandHistoryTest, RedoRunsAStepFirstCommandFirstAndRestoresItsOrder)
{
    apply(commandWithRedo('a'), 'a', false);
    apply(command('b'), 'b', true);
    apply(commandWithRedo('c'), 'c', true);
    project.history.undo();

    clearLog();
    project.history.redo();
    // Redo runs the commands in application order; b has no redo of its own, so it is applied
    // again.
    EXPECT_EQ(log->entries, (Strings{"aboutToRedo", "redo a", "apply b", "redo c", "changed"}));
    EXPECT_EQ(songName(), "abc");
    EXPECT_EQ(undoSteps(), (Strings{"abc"}));
    EXPECT_TRUE(redoSteps().empty());

    // The step is in application order again, ready to be merged into.
    apply(command('d'), 'd', true);
    EXPECT_EQ(undoSteps(), (Strings{"abcd"}));
    clearLog();
    project.history.undo();
    EXPECT_EQ(log->entries, (Strings{"aboutToUndo", "undo d", "undo c", "undo b", "undo a", "changed"}));
    EXPECT_TRUE(lockFreeDuringEvents);
}

TEST_F(CommandHistoryTest, ManyRoundsOfUndoAndRedoKeepTheOrder)
{
    apply(command('a'), 'a', false);
    apply(command('b'), 'b', true);
    apply(command('c'), 'c', true);
    for (int round = 0; round < 3; ++round)
    {
        project.history.undo();
        project.history.redo();
    }
    EXPECT_EQ(undoSteps(), (Strings{"abc"}));
    EXPECT_EQ(songName(), "abc");
}

TEST_F(CommandHistoryTest, MergeOnAnEmptyHistoryStartsAStep)
{
    // Merging with nothing to merge into starts a fresh step, and this still holds after undo has
    // emptied the undo stack.
    apply(command('a'), 'a', true);
    EXPECT_EQ(undoSteps(), (Strings{"a"}));
    project.history.undo();
    apply(command('b'), 'b', true);
    EXPECT_EQ(undoSteps(), (Strings{"b"}));
}

TEST_F(CommandHistoryTest, ApplyingAfterUndoEmptiesTheRedoStack)
{
    for (bool merge : {false, true})
    {
        // replaceSong must also reset the history here, since the second round expects only the
        // steps it applies itself.
        project.replaceSong(Song{});
        apply(command('a'), 'a', false);
        apply(command('b'), 'b', false);
        project.history.undo();
        ASSERT_TRUE(project.history.canRedo());
        apply(command('c'), 'c', merge);
        EXPECT_FALSE(project.history.canRedo()) << merge;
        EXPECT_EQ(undoSteps(), (merge ? Strings{"ac"} : Strings{"a", "c"}));
    }
}

TEST_F(CommandHistoryTest, UndoAndRedoOnEmptyStacksDoNothing)
{
    project.history.undo();
    project.history.redo();
    EXPECT_TRUE(log->entries.empty());
}

TEST_F(CommandHistoryTest, ClearForgetsBothStacksSilently)
{
    apply(command('a'), 'a', false);
    apply(command('b'), 'b', false);
    project.history.undo();
    clearLog();
    project.history.clear();
    EXPECT_FALSE(project.history.canUndo());
    EXPECT_FALSE(project.history.canRedo());
    EXPECT_TRUE(log->entries.empty());
}

TEST_F(CommandHistoryTest, FailedApplyChangesNothing)
{
    apply(command('a'), 'a', false);
    apply(command('b'), 'b', false);
    project.history.undo();
    auto failing = command('x');
    failing.failures->apply = true;

    for (bool merge : {false, true})
    {
        clearLog();
        // Checked both unmerged and merged: the failed command leaves the song and both stacks as
        // they were and sends no changed.
        EXPECT_THROW(project.history.apply(failing, merge), std::runtime_error);
        EXPECT_EQ(log->entries, (Strings{"apply x failed"}));
        EXPECT_EQ(songName(), "a");
        EXPECT_EQ(undoSteps(), (Strings{"a"}));
        EXPECT_EQ(redoSteps(), (Strings{"b"}));
    }
    // The song's lock must be released again after the throw.
    EXPECT_TRUE(project.song.tryWrite([](Song&) {}));
}

TEST_F(CommandHistoryTest, FailedUndoAppliesAgainWhatItHadUndone)
{
    apply(command('a'), 'a', false);
    auto b = commandWithRedo('b');
    apply(b, 'b', true);
    apply(commandWithRedo('c'), 'c', true);
    // failures is shared between copies of a command, so this flag also reaches the copy the
    // history already holds.
    b.failures->undo = true;

    clearLog();
    EXPECT_THROW(project.history.undo(), std::runtime_error);
    // a is never reached: after b fails, the history redoes c so the song is as it was before the
    // undo, the step stays on the undo stack, and no changed is sent.
    EXPECT_EQ(log->entries, (Strings{"aboutToUndo", "undo c", "undo b failed", "redo c"}));
    EXPECT_EQ(songName(), "abc");
    EXPECT_EQ(undoSteps(), (Strings{"abc"}));
    EXPECT_TRUE(redoSteps().empty());

    b.failures->undo = false;
    project.history.undo();
    EXPECT_EQ(songName(), "");
}

TEST_F(CommandHistoryTest, UndoThatCannotBeTakenBackLeavesStacksMatchingTheSong)
{
    apply(command('a'), 'a', false);
    auto b = commandWithRedo('b');
    auto c = commandWithRedo('c');
    apply(b, 'b', true);
    apply(c, 'c', true);
    b.failures->undo = true;
    c.failures->redo = true;

    clearLog();
    EXPECT_THROW(project.history.undo(), std::runtime_error);
    // When taking back the partial undo also fails, c stays undone and moves alone to the redo
    // stack, a and b stay together as one step, and changed is sent because the song did change.
    EXPECT_EQ(log->entries, (Strings{"aboutToUndo", "undo c", "undo b failed", "redo c failed", "changed"}));
    EXPECT_EQ(songName(), "ab");
    EXPECT_EQ(undoSteps(), (Strings{"ab"}));
    EXPECT_EQ(redoSteps(), (Strings{"c"}));

    c.failures->redo = false;
    project.history.redo();
    EXPECT_EQ(songName(), "abc");
}

TEST_F(CommandHistoryTest, FailedRedoUndoesWhatItHadRedone)
{
    auto a = commandWithRedo('a');
    auto b = commandWithRedo('b');
    apply(a, 'a', false);
    apply(b, 'b', true);
    apply(commandWithRedo('c'), 'c', true);
    project.history.undo();
    b.failures->redo = true;

    clearLog();
    EXPECT_THROW(project.history.redo(), std::runtime_error);
    // Redo of the step stops at b, undoes a again and leaves the whole step on the redo stack in
    // its stored order.
    EXPECT_EQ(log->entries, (Strings{"aboutToRedo", "redo a", "redo b failed", "undo a"}));
    EXPECT_EQ(songName(), "");
    EXPECT_EQ(redoSteps(), (Strings{"cba"}));
    EXPECT_TRUE(undoSteps().empty());

    b.failures->redo = false;
    project.history.redo();
    EXPECT_EQ(songName(), "abc");
}

TEST_F(CommandHistoryTest, RedoThatCannotBeTakenBackLeavesStacksMatchingTheSong)
{
    auto a = commandWithRedo('a');
    auto b = commandWithRedo('b');
    apply(a, 'a', false);
    apply(b, 'b', true);
    apply(commandWithRedo('c'), 'c', true);
    project.history.undo();
    b.failures->redo = true;
    a.failures->undo = true;

    clearLog();
    EXPECT_THROW(project.history.redo(), std::runtime_error);
    // a cannot be undone, so it stays redone as its own undo step and the redo stack keeps c and b
    // in stored order; the later redo turns them into the step bc.
    EXPECT_EQ(log->entries, (Strings{"aboutToRedo", "redo a", "redo b failed", "undo a failed", "changed"}));
    EXPECT_EQ(songName(), "a");
    EXPECT_EQ(undoSteps(), (Strings{"a"}));
    EXPECT_EQ(redoSteps(), (Strings{"cb"}));

    b.failures->redo = false;
    project.history.redo();
    EXPECT_EQ(songName(), "abc");
    EXPECT_EQ(undoSteps(), (Strings{"a", "bc"}));
}

TEST_F(CommandHistoryTest, UndoSeesWhatApplyRecorded)
{
    struct Remembering
    {
        int before = 0;
        void apply(Song& song)
        {
            before = static_cast<int>(song.bpm);
            song.bpm = 90;
        }
        void undo(Song& song) { song.bpm = before; }
    };
    // A plain type with apply and undo but no redo is passed straight to the history and converted
    // to its command type.
    project.history.apply(Remembering{}, false);
    project.history.undo();
    double bpm = 0;
    project.song.read([&](const Song& song) { bpm = song.bpm; });
    EXPECT_EQ(bpm, 120.0);
}
} // namespace
} // namespace orbelane::music
