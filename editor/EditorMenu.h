#pragma once

#include "editor/EditState.h"
#include "editor/MenuStyle.h"
#include "toolkit/EditorCommandIds.h"
#include "toolkit/ThrottledAction.h"
#include "model/Event.h"
#include "model/juce/StandaloneFileHandling.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbelane::music::ui
{
// The menu bar and the one command target of an editor: every menu entry, keyboard shortcut
// and edit item of a context menu runs through the commands registered here. With a project
// document (the standalone program) the File menu offers New, Open, Open Recent, Save, Save As
// and Audio Settings; without one (Tessaro Main) Import and Export.
class EditorMenu : public juce::MenuBarModel, public juce::ApplicationCommandTarget
{
public:
    using CommandId = EditorCommandId;
    static constexpr int recentItemBaseId = 1000;
    static constexpr int refreshIntervalMs = 100;

    EditorMenu(Project& project, Observable<SongFrame>& frame, Observable<bool>& inChordPalette,
               Observable<std::optional<NoteSelection>>& notesToMatch, CurrentTrack& currentTrack,
               SelectionModel& selection, Observable<Clipboard>& clipboard, InsertionHover& insertionHover,
               juce::ApplicationCommandManager& commandManager, StandaloneFileHandling* fileHandler);
    ~EditorMenu() override;

    // Puts the menu bar and the key mappings on the editor, and starts telling the command
    // manager about changes of the editing state, 100 ms after the last of each burst.
    void attachTo(juce::Component& editor);
    bool hasMenuBar() const;
    void setMenuBarBounds(juce::Rectangle<int> bounds);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int menuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;
    // A menu of the bar opens: what a field holds typed is committed first, so that the menu's
    // enabled entries (Save) and its commands see it.
    void menuBarActivated(bool isActive) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // The command's enabling rule, asked afresh.
    bool isEnabled(juce::CommandID commandID);

    // What Import and Export do with the file the user chose; a failure is shown in an alert
    // and changes nothing.
    void importFrom(const juce::File& file);
    void exportTo(const juce::File& file);

    // Where Online Help leads.
    static juce::String helpAddress();

private:
    // Every command acts on the song with what a field of the editor holds typed, as key
    // presses and the menu bar do.
    void commitTypedText();
    void run(juce::CommandID commandID);
    juce::PopupMenu fileMenu();
    juce::PopupMenu editMenu();
    juce::PopupMenu viewMenu();
    juce::PopupMenu helpMenu();
    void addCommands(juce::PopupMenu& menu, std::initializer_list<juce::CommandID> ids);
    void openRecent(int index);
    void startNewProject();
    void openProjectFile();
    void launchChooser(const juce::String& title, int flags, std::function<void(const juce::File&)> withFile);
    void showAudioSettings();

    EditState edit;
    Event::Subscription projectChanged;
    Event::Subscription clipboardChanged;
    StandaloneFileHandling* fileHandler;
    ThrottledAction refresh;
    WindowMenu style;
    juce::Component* attachedComponent = nullptr;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::ApplicationCommandManager& commandManager;
};
} // namespace orbelane::music::ui
