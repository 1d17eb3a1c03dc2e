/*
 * Builds a piano roll test harness: the constructor derives the current track, selection and
 * preview player from the project and outputs, and hands them with the frame, snapping and hover
 * to the piano roll. It then registers the name-only menu commands with the command manager so the
 * context menu can label its items.
 */
#include "tests/views/pianoroll/PianorollHarness.h"

#include <map>

namespace orbelane::music::ui::testing
{
namespace
{
const std::map<juce::CommandID, juce::String> command_names{
    {EditorCommandId::deleteSelection, "Delete"},     {EditorCommandId::selectAllNotes, "Select All Notes"},
    {EditorCommandId::findMatchingChords, "Find Matching Chords"},
    {EditorCommandId::transposeUp, "Transpose Up"},   {EditorCommandId::transposeDown, "Transpose Down"},
    {EditorCommandId::octaveUp, "Octave Up"},         {EditorCommandId::octaveDown, "Octave Down"},
    {EditorCommandId::cut, "Cut"},                    {EditorCommandId::copy, "Copy"},
    {EditorCommandId::paste, "Paste"},
};
} // namespace

void MenuCommands::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    for (const auto& [id, name] : command_names)
        commands.add(id);
}

void MenuCommands::getCommandInfo(juce::CommandID command, juce::ApplicationCommandInfo& info)
{
    // std::map::at throws for an id the map lacks, so only registered commands can be asked for.
    info.setInfo(command_names.at(command), {}, "Edit", 0);
}

PianorollHarness::PianorollHarness(Project& project, Outputs& outputs)
    : currentTrack(project),
      selection(project),
      notePreviewPlayer(outputs.callbacks()),
      pianoroll(project, currentTrack, selection, frame, snapping, insertionHover, notePreviewPlayer, commandManager)
{
    commandManager.registerAllCommandsForTarget(&menuCommands);
    commandManager.setFirstCommandTarget(&menuCommands);
    addAndMakeVisible(pianoroll);
}

PianorollHarness::~PianorollHarness()
{
    // menuCommands is declared after commandManager and so is destroyed first; clearing the target
    // keeps the manager from holding a dangling pointer.
    commandManager.setFirstCommandTarget(nullptr);
}

void PianorollHarness::resized()
{
    // The piano roll fills the whole harness, so the desktop bounds decide its size.
    pianoroll.setBounds(getLocalBounds());
}
} // namespace orbelane::music::ui::testing
