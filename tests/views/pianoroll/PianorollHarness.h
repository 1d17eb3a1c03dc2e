#pragma once

#include "toolkit/EditorCommandIds.h"
#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "engine/NotePreviewPlayer.h"
#include "engine/Outputs.h"
#include "model/CurrentTrack.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"
#include "views/pianoroll/PianorollComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui::testing
{
// The menu commands the piano roll's context menu shows, with their names, so that the menu
// looks as in the editor; performing them does nothing.
class MenuCommands : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID command, juce::ApplicationCommandInfo& info) override;
    bool perform(const InvocationInfo&) override { return true; }
};

// A piano roll with the edit state an editor gives it, inside a popup container, on the
// editor's look-and-feel.
class PianorollHarness : public PopupContainerComponent
{
public:
    PianorollHarness(Project& project, Outputs& outputs);
    ~PianorollHarness() override;

    void resized() override;

    PianorollContentComponent& content() { return pianoroll.getContent(); }

    SharedLookAndFeel lookAndFeel;
    juce::ApplicationCommandManager commandManager;
    MenuCommands menuCommands;
    CurrentTrack currentTrack;
    SelectionModel selection;
    Observable<Snapping> snapping;
    Observable<SongFrame> frame;
    InsertionHover insertionHover;
    NotePreviewPlayer notePreviewPlayer;
    PianorollComponent pianoroll;
};
} // namespace orbelane::music::ui::testing
