/*
 * Routes the editor's menus, key presses and command invocations through one
 * ApplicationCommandTarget acting on the shared EditState. The constructor registers the commands
 * with the manager. attachTo must follow: it shows the bar, installs the key mappings and
 * subscribes the throttled refresh, so changes to the project, selection, clipboard, palette mode,
 * hover or current track reach the manager through commandStatusChanged. perform commits typed
 * text and hands off to run, which calls free editing functions or, for file commands, the
 * document's async save-then-replace dialogs. Import and Export go through a FileChooser the menu
 * owns.
 */
#include "editor/EditorMenu.h"

#include "editor/CommandTable.h"
#include "editor/EditingCommands.h"
#include "toolkit/EditedTextField.h"
#include "model/juce/ProjectFile.h"
#include "platform/Browser.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <iostream>

namespace orbelane::music::ui
{
namespace
{
// Joined with TESSARO_VERSION at compile time and shown as a disabled Help menu entry.
constexpr const char* versionLine = "Tessaro Version: " TESSARO_VERSION;

// Shows the Result's error text in a non-blocking warning box titled with what failed.
void show_failure(const juce::String& title, const juce::Result& result)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, result.getErrorMessage());
}
} // namespace

EditorMenu::EditorMenu(Project& project, Observable<SongFrame>& frame, Observable<bool>& inChordPalette,
                       Observable<std::optional<NoteSelection>>& notesToMatch, CurrentTrack& currentTrack,
                       SelectionModel& selection, Observable<Clipboard>& clipboard, InsertionHover& insertionHover,
                       juce::ApplicationCommandManager& commandManager, StandaloneFileHandling* fileHandler)
    : edit{project, frame, inChordPalette, notesToMatch, currentTrack, selection, clipboard, insertionHover},
      fileHandler(fileHandler),
      // Copies of this action outlive the menu in the editor's observables, so it names the
      // command manager, which outlives them all, and not the menu.
      refresh(refreshIntervalMs, [&commandManager] { commandManager.commandStatusChanged(); }),
      commandManager(commandManager)
{
    // Registration calls getAllCommands and getCommandInfo, which read fileHandler and edit, so
    // both must already be initialised.
    commandManager.registerAllCommandsForTarget(this);
    // The manager tries this menu first for every command, wherever the keyboard focus is.
    commandManager.setFirstCommandTarget(this);
    setApplicationCommandManagerToWatch(&commandManager);
}

// Tears down in order: first the open chooser, whose callback captures this; then the bar stops
// asking this model; then the manager stops routing to it.
EditorMenu::~EditorMenu()
{
    fileChooser.reset();
    style.menuBar.setModel(nullptr);
    commandManager.setFirstCommandTarget(nullptr);
}

// Only projectChanged and clipboardChanged are held here and end with the menu; the other four
// subscriptions last as long as their observables.
void EditorMenu::attachTo(juce::Component& editor)
{
    attachedComponent = &editor;
    editor.addKeyListener(commandManager.getKeyMappings());
    editor.setWantsKeyboardFocus(true);
    style.attach(editor, *this);

    projectChanged = edit.project.changed.subscribe(refresh);
    edit.selection.subscribePermanently(refresh);
    clipboardChanged = edit.clipboard.event.subscribe(refresh);
    edit.inChordPalette.subscribePermanently(refresh);
    edit.insertionHover.subscribePermanently(refresh);
    edit.currentTrack.subscribePermanently(refresh);
}

bool EditorMenu::hasMenuBar() const
{
    return style.hasMenuBar();
}

void EditorMenu::setMenuBarBounds(juce::Rectangle<int> bounds)
{
    style.setMenuBarBounds(bounds);
}

juce::StringArray EditorMenu::getMenuBarNames()
{
    return {"File", "Edit", "View", "Help"};
}

// Indexes follow the order of getMenuBarNames; any other index gives an empty menu.
juce::PopupMenu EditorMenu::getMenuForIndex(int menuIndex, const juce::String&)
{
    switch (menuIndex)
    {
        case 0: return fileMenu();
        case 1: return editMenu();
        case 2: return viewMenu();
        case 3: return helpMenu();
        default: return {};
    }
}

void EditorMenu::addCommands(juce::PopupMenu& menu, std::initializer_list<juce::CommandID> ids)
{
    for (const auto id : ids)
        add_command_item(menu, commandManager, id);
}

juce::PopupMenu EditorMenu::fileMenu()
{
    juce::PopupMenu menu;
    if (fileHandler == nullptr)
    {
        addCommands(menu, {importProject, exportProject});
        return menu;
    }
    addCommands(menu, {newProject});
    menu.addSeparator();
    addCommands(menu, {openProject});
    juce::PopupMenu recent;
    // Recent files get ids counting up from recentItemBaseId, so the third one is 1002. The
    // submenu is greyed out when no item was added.
    const auto offered = fileHandler->recentFiles.createPopupMenuItems(recent, recentItemBaseId, false, true);
    menu.addSubMenu("Open Recent", recent, offered > 0);
    menu.addSeparator();
    addCommands(menu, {saveProject, saveProjectAs});
    menu.addSeparator();
    addCommands(menu, {audioSettings});
    return menu;
}

juce::PopupMenu EditorMenu::editMenu()
{
    juce::PopupMenu menu;
    addCommands(menu, {undo, redo});
    menu.addSeparator();
    addCommands(menu, {selectAllSections, selectAllNotes});
    menu.addSeparator();
    addCommands(menu, {cut, copy, paste});
    menu.addSeparator();
    addCommands(menu, {transposeUp, transposeDown});
    menu.addSeparator();
    addCommands(menu, {octaveUp, octaveDown});
    menu.addSeparator();
    addCommands(menu, {deleteSelection});
    menu.addSeparator();
    addCommands(menu, {deleteActiveTrack});
    return menu;
}

juce::PopupMenu EditorMenu::viewMenu()
{
    juce::PopupMenu menu;
    addCommands(menu, {zoomInHorizontal, zoomOutHorizontal});
    menu.addSeparator();
    addCommands(menu, {zoomInVertical, zoomOutVertical});
    return menu;
}

juce::PopupMenu EditorMenu::helpMenu()
{
    juce::PopupMenu menu;
    addCommands(menu, {onlineHelp});
    menu.addSeparator();
    // Item id 1 is disabled, so it never reaches menuItemSelected.
    menu.addItem(1, versionLine, false);
    return menu;
}

// Only ids at or above recentItemBaseId are acted on here; for example, 1002 opens recent file 2.
void EditorMenu::menuItemSelected(int menuItemID, int)
{
    if (menuItemID >= recentItemBaseId)
        openRecent(menuItemID - recentItemBaseId);
}

void EditorMenu::menuBarActivated(bool isActive)
{
    if (isActive)
        commitTypedText();
}

// Does nothing before attachTo, since there is no component in which to look for a focused field.
void EditorMenu::commitTypedText()
{
    if (attachedComponent != nullptr)
        commit_focused_field(*attachedComponent);
}

// An index past the list, or the file already open, does nothing. The callback captures the
// document pointer and the file by value rather than this. It loads only when may_replace_document
// accepts the save prompt's outcome, and it ignores the load result.
void EditorMenu::openRecent(int index)
{
    if (fileHandler == nullptr || index >= fileHandler->recentFiles.getNumFiles())
        return;
    const auto file = fileHandler->recentFiles.getFile(index);
    if (file == fileHandler->getFile())
        return;
    auto* document = fileHandler;
    document->saveIfNeededAndUserAgreesAsync([document, file](juce::FileBasedDocument::SaveResult outcome) {
        if (may_replace_document(outcome))
            document->loadFromAsync(file, true, [](juce::Result) {});
    });
}

juce::ApplicationCommandTarget* EditorMenu::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

// Which ids get registered depends on whether a project document is present.
void EditorMenu::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    commands.addArray(editor_command_ids(fileHandler != nullptr));
}

// Ids outside the newProject to audioSettings range are left unfilled. The row supplies the name,
// description, category and default keys. Active is recomputed through isEnabled on every query,
// for example after refresh reports a change.
void EditorMenu::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID < newProject || commandID > audioSettings)
        return;
    const auto& row = command_row(commandID);
    result.setInfo(row.shortName, row.description, row.category, 0);
    for (const auto& key : row.keys)
        result.addDefaultKeypress(key.getKeyCode(), key.getModifiers());
    result.setActive(isEnabled(commandID));
}

// Selection commands need a selection. Transposition asks can_transpose with the same step the
// command applies, so Octave Up is checked with +12. Anything not listed here, such as zoom,
// Import, Export, Online Help and Audio Settings, is always enabled.
bool EditorMenu::isEnabled(juce::CommandID commandID)
{
    switch (commandID)
    {
        case newProject:
        case openProject:
        case saveProjectAs: return fileHandler != nullptr;
        case saveProject: return fileHandler != nullptr && fileHandler->hasChangedSinceSaved();
        case undo: return edit.project.history.canUndo();
        case redo: return edit.project.history.canRedo();
        case deleteSelection:
        case cut:
        case copy: return has_selection(edit.selection);
        case deleteActiveTrack: return edit.currentTrack.isStandardTrack();
        case selectAllSections: return has_top_level_sections(edit.project);
        case selectAllNotes: return can_select_all_notes(edit);
        case findMatchingChords:
        case moveLeft:
        case moveRight: return has_note_selection(edit.selection);
        case transposeUp: return can_transpose(edit.selection, 1);
        case transposeDown: return can_transpose(edit.selection, -1);
        case octaveUp: return can_transpose(edit.selection, 12);
        case octaveDown: return can_transpose(edit.selection, -12);
        case paste: return can_paste(edit);
        default: return true;
    }
}

// Returns true even when run throws, so the manager counts the command as handled; the error text
// goes to standard output.
bool EditorMenu::perform(const InvocationInfo& info)
{
    if (info.commandID < newProject || info.commandID > audioSettings)
        return false;
    // An edit the model refuses must not take the host down with it.
    try
    {
        // Committed before run so that, for example, a typed tempo is part of the song that Save
        // writes.
        commitTypedText();
        run(info.commandID);
    }
    catch (const std::exception& error)
    {
        std::cout << error.what() << std::endl;
    }
    return true;
}

void EditorMenu::run(juce::CommandID commandID)
{
    switch (commandID)
    {
        case newProject: startNewProject(); break;
        case openProject: openProjectFile(); break;
        case saveProject: fileHandler->saveAsync(true, true, {}); break;
        case saveProjectAs: fileHandler->saveAsInteractiveAsync(true, {}); break;
        case exportProject:
            launchChooser("Save Tessaro Project as...",
                          juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [this](const juce::File& file) { exportTo(file); });
            break;
        case importProject:
            launchChooser("Choose a Tessaro Project to open...",
                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this](const juce::File& file) { importFrom(file); });
            break;
        case undo: undo_last_change(edit.project); break;
        case redo: redo_last_change(edit.project); break;
        case deleteSelection: delete_selection(edit); break;
        case deleteActiveTrack: delete_active_track(edit); break;
        case selectAllSections: select_all_sections(edit); break;
        case selectAllNotes: select_all_notes(edit); break;
        case findMatchingChords: find_matching_chords(edit); break;
        case zoomInHorizontal: zoom_frame_horizontally(edit, zoom_in_factor); break;
        case zoomOutHorizontal: zoom_frame_horizontally(edit, zoom_out_factor); break;
        case zoomInVertical: zoom_frame_vertically(edit, zoom_in_factor); break;
        case zoomOutVertical: zoom_frame_vertically(edit, zoom_out_factor); break;
        case transposeUp: transpose_selection(edit, 1); break;
        case transposeDown: transpose_selection(edit, -1); break;
        case octaveUp: transpose_selection(edit, 12); break;
        case octaveDown: transpose_selection(edit, -12); break;
        // Move steps are one eighth_note left or right.
        case moveLeft: move_selection(edit, -eighth_note); break;
        case moveRight: move_selection(edit, eighth_note); break;
        case cut: cut_selection(edit); break;
        case copy: copy_selection(edit); break;
        case paste: paste_clipboard(edit); break;
        case onlineHelp: platform::open_in_browser(helpAddress()); break;
        case audioSettings: showAudioSettings(); break;
        default: break;
    }
}

// The callback captures the document and the project, not this, and passes the save prompt's
// outcome on to start_new_project.
void EditorMenu::startNewProject()
{
    auto* document = fileHandler;
    auto& project = edit.project;
    document->saveIfNeededAndUserAgreesAsync([document, &project](juce::FileBasedDocument::SaveResult outcome) {
        start_new_project(*document, project, outcome);
    });
}

// The open dialog appears only when may_replace_document accepts the save prompt's outcome; the
// load result is ignored.
void EditorMenu::openProjectFile()
{
    auto* document = fileHandler;
    document->saveIfNeededAndUserAgreesAsync([document](juce::FileBasedDocument::SaveResult outcome) {
        if (may_replace_document(outcome))
            document->loadFromUserSpecifiedFileAsync(true, [](juce::Result) {});
    });
}

// Assigning fileChooser drops any chooser still open. The dialog starts in the working directory,
// filters *.tsr and uses the native dialog. withFile runs only for a local file, and the chooser
// is released when the dialog closes either way.
void EditorMenu::launchChooser(const juce::String& title, int flags, std::function<void(const juce::File&)> withFile)
{
    fileChooser = std::make_unique<juce::FileChooser>(title, juce::File::getCurrentWorkingDirectory(), "*.tsr", true);
    fileChooser->launchAsync(flags, [this, withFile = std::move(withFile)](const juce::FileChooser& chooser) {
        const auto url = chooser.getURLResult();
        if (url.isLocalFile())
            withFile(url.getLocalFile());
        fileChooser.reset();
    });
}

// A failed Result is only reported.
void EditorMenu::importFrom(const juce::File& file)
{
    const auto result = import_project(edit.project, file);
    if (result.failed())
        show_failure("The project could not be imported", result);
}

void EditorMenu::exportTo(const juce::File& file)
{
    const auto result = export_project(edit.project, file);
    if (result.failed())
        show_failure("The project could not be exported", result);
}

// Built from the TESSARO_HELP_SITE macro set at compile time.
juce::String EditorMenu::helpAddress()
{
    return juce::String(TESSARO_HELP_SITE) + "/help";
}

// Works only when the editor sits inside a juce::AudioAppComponent, whose device manager the
// dialog edits; otherwise nothing opens.
void EditorMenu::showAudioSettings()
{
    if (attachedComponent == nullptr)
        return;
    auto* app = attachedComponent->findParentComponentOfClass<juce::AudioAppComponent>();
    if (app == nullptr)
        return;
    // No input channels, one or two output channels, no MIDI choices, channels shown as stereo
    // pairs, and advanced options shown directly.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent>(app->deviceManager, 0, 0, 1, 2, false,
                                                                         false, true, false);
    selector->setSize(500, 250);
    juce::DialogWindow::LaunchOptions options;
    // The dialog takes ownership of the selector.
    options.content.setOwned(selector.release());
    options.dialogTitle = "Audio Settings";
    options.dialogBackgroundColour = app->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.componentToCentreAround = app;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    auto* dialog = options.create();
    // The selector sets its own height to fit its rows, below a window's default minimum when
    // it shows no device. The window manager would hold the window at that minimum and the
    // selector shrink it again, on and on; each of those resizes closes the device list as it
    // opens. Its height is the selector's alone.
    const auto& limits = *dialog->getConstrainer();
    dialog->setResizeLimits(limits.getMinimumWidth(), 1, limits.getMaximumWidth(), limits.getMaximumHeight());
    // Modal with no callback; the window deletes itself when dismissed.
    dialog->enterModalState(true, nullptr, true);
}
} // namespace orbelane::music::ui
