/*
 * Runs the desktop program's lifecycle. initialise checks for a display, then either becomes the
 * primary instance or hands its command line to the running one and quits. A primary installs
 * UI-state hooks on the document, loads a new song, builds the window and opens any file that was
 * named. Files handed over later are posted from the listener thread to the message thread and
 * pass the same save prompt as quitting. The window title follows the document's change
 * broadcasts.
 */
#include "standalone/TessaroApplication.h"

#include "model/juce/ProjectFile.h"
#include "platform/TempFolder.h"

#include <cstdlib>
#include <iostream>

using namespace orbelane::music;

namespace
{
// How long a later start keeps trying to reach a primary that is still starting, including the
// wait for its reply.
constexpr int handOverTimeoutMs = 5000;

// An X server to show the window on. Without $DISPLAY there is none: JUCE would otherwise try
// display :0, which may be another login's screen.
bool has_graphical_display()
{
    const char* display = std::getenv("DISPLAY");
    // An empty $DISPLAY counts as none, and so does a set one for which JUCE finds no primary
    // display.
    return display != nullptr && display[0] != '\0'
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The command line names one file, perhaps in quotes, perhaps relative to where it started.
juce::File file_named_by(const juce::String& commandLine)
{
    // Example: started in /work with "  'a b.tsr'  ", this gives /work/a b.tsr; an absolute name
    // ignores the working folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile(commandLine.trim().unquoted());
}
} // namespace

TessaroApplication::MainWindow::MainWindow(const juce::String& name, Project& project,
                                           StandaloneFileHandling& document, bool openAudioDevice)
    : juce::DocumentWindow(name,
                           juce::Desktop::getInstance().getDefaultLookAndFeel().findColour(
                               juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::allButtons, true),
      content(project, document, openAudioDevice)
{
    setUsingNativeTitleBar(true);
    // The content is sized before it is installed, because setContentNonOwned with resize true
    // fits the window to it, and centreWithSize keeps that size.
    content.setSize(900, 600);
    setContentNonOwned(&content, true);
    setResizable(true, true);
    centreWithSize(getWidth(), getHeight());
    setResizeLimits(ui::TessaroStandalone::minWidth, ui::TessaroStandalone::minHeight, ui::TessaroStandalone::maxWidth,
                    ui::TessaroStandalone::maxHeight);
    openGLContext.attachTo(content);
    setVisible(true);
}

TessaroApplication::MainWindow::~MainWindow()
{
    // Detaches while the content still exists, then takes it out; content is a member, so the
    // window must not delete it.
    openGLContext.detach();
    clearContentComponent();
}

void TessaroApplication::MainWindow::closeButtonPressed()
{
    // The close button passes through the same save prompt as a quit requested by the system.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void TessaroApplication::MainWindow::focusGained(FocusChangeType)
{
    // The window also takes the focus back when its content is taken out, as it closes.
    if (content.editor.isShowing())
        content.editor.grabKeyboardFocus();
}

void TessaroApplication::initialise(const juce::String& commandLine)
{
    if (!has_graphical_display())
    {
        std::cerr << "Tessaro needs a graphical display, and there is none: $DISPLAY is not set or names no "
                     "running X server."
                  << std::endl;
        // Without a display the process ends with status 1 before any instance lock is taken.
        setApplicationReturnValue(1);
        quit();
        return;
    }
    // A later start ends here, because becomeTheOnlyInstance has already called quit.
    if (!becomeTheOnlyInstance(commandLine))
        return;
    // These hooks check mainWindow, which is still null until the window is made below and is
    // reset in shutdown.
    document.requestUiState = [this] { return mainWindow != nullptr ? mainWindow->content.getUiState() : nlohmann::json(); };
    document.restoreUiState = [this](const nlohmann::json& state) {
        if (mainWindow != nullptr)
            mainWindow->content.setUiState(state);
    };
    // The new song is loaded before the window is built, so the window shows it first; its changed
    // flag is cleared so it is not offered for saving.
    startWithDefaultSong();
    mainWindow = std::make_unique<MainWindow>(getApplicationName(), project, document, true);
    document.addChangeListener(this);
    updateTitle();
    if (commandLine.isNotEmpty())
        openFile(commandLine);
}

bool TessaroApplication::becomeTheOnlyInstance(const juce::String& commandLine)
{
    try
    {
        singleInstance = std::make_unique<orbelane::platform::SingleInstance>(orbelane::platform::instance_folder(),
                                                                             "tessaro");
        const auto onHandOver = [this](const juce::String& text) {
            // Called on the listener thread, so the work is posted to the message thread.
            juce::MessageManager::callAsync(guard.wrap([this, text] { anotherInstanceStarted(text); }));
        };
        if (singleInstance->becomePrimary(onHandOver))
            return true;
        // The running instance opens the file: hand it over as a path it can find.
        const auto path = commandLine.isEmpty() ? juce::String() : file_named_by(commandLine).getFullPathName();
        // A hand-over that fails still ends this start, but with status 1.
        if (!singleInstance->handOver(path, handOverTimeoutMs))
        {
            std::cerr << "Tessaro is running but did not answer." << std::endl;
            setApplicationReturnValue(1);
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << "Tessaro cannot start: " << error.what() << std::endl;
        setApplicationReturnValue(1);
    }
    // A start that did not get the lock never bound a socket, so this reset leaves the primary's
    // socket file in place.
    singleInstance.reset();
    quit();
    return false;
}

void TessaroApplication::startWithDefaultSong()
{
    project.replaceSong(new_project_song());
    document.setChangedFlag(false);
}

void TessaroApplication::shutdown()
{
    document.removeChangeListener(this);
    // Title updates stop before the window goes; the lock is released last, after the window is
    // destroyed and the listener is stopped.
    mainWindow.reset();
    singleInstance.reset();
}

void TessaroApplication::openFile(const juce::String& commandLine)
{
    // Fails like File > Open: the reason is shown and the current project stays.
    document.loadFrom(file_named_by(commandLine), true);
}

void TessaroApplication::anotherInstanceStarted(const juce::String& commandLine)
{
    // An empty hand-over comes from a start with no file and does nothing, not even raise the
    // window.
    if (commandLine.trim().isEmpty() || mainWindow == nullptr)
        return;
    mainWindow->toFront(true);
    // Commits a tempo still being typed, so that the save prompt counts it as a change.
    commitTypedText();
    // The application outlives every prompt of its document.
    document.saveIfNeededAndUserAgreesAsync([this, commandLine](juce::FileBasedDocument::SaveResult outcome) {
        if (may_replace_document(outcome))
            openFile(commandLine);
    });
}

void TessaroApplication::systemRequestedQuit()
{
    commitTypedText();
    // The lambda captures nothing because quit is a static JUCEApplication call.
    document.saveIfNeededAndUserAgreesAsync([](juce::FileBasedDocument::SaveResult outcome) {
        if (may_replace_document(outcome))
            quit();
    });
}

void TessaroApplication::commitTypedText()
{
    if (mainWindow != nullptr)
        mainWindow->content.editor.commitTypedText();
}

void TessaroApplication::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateTitle();
}

void TessaroApplication::updateTitle()
{
    // Change broadcasts can arrive while no window exists, and then there is nothing to title.
    if (mainWindow == nullptr)
        return;
    const auto title = document.getDocumentTitle();
    // Example: a changed document titled "Song" shows "Song (*)".
    mainWindow->setName(document.hasChangedSinceSaved() ? title + " (*)" : title);
}
