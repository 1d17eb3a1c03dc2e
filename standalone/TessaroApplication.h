#pragma once

#include "toolkit/ThisGuard.h"
#include "model/Project.h"
#include "model/juce/StandaloneFileHandling.h"
#include "platform/SingleInstance.h"
#include "standalone/TessaroStandalone.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

// The desktop program: the one project of the process, its document and the main window. One
// instance runs per user; a later start hands its file to it and ends.
class TessaroApplication : public juce::JUCEApplication, public juce::ChangeListener
{
public:
    // The window of the program.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow(const juce::String& name, orbelane::music::Project& project,
                   orbelane::music::StandaloneFileHandling& document, bool openAudioDevice);
        ~MainWindow() override;

        void closeButtonPressed() override;
        // The window takes the keyboard focus itself when it gets the focus with no component
        // of it to return it to, as at the start. The shortcuts listen on the editor, so the
        // editor takes it over.
        void focusGained(FocusChangeType cause) override;

        juce::OpenGLContext openGLContext;
        orbelane::music::ui::TessaroStandalone content;
    };

    const juce::String getApplicationName() override { return "Tessaro"; }
    const juce::String getApplicationVersion() override { return TESSARO_VERSION; }
    // JUCE's own hand-over between instances does nothing on Linux; ours runs in initialise.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    // Opens the file that a later start named, once the save prompt ended in a save or a discard.
    void anotherInstanceStarted(const juce::String& commandLine) override;
    // Quits once the save prompt ended in a save or a discard; Cancel and a failed save keep
    // the program running.
    void systemRequestedQuit() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    // The document's title, with " (*)" while it has changed since it was last saved.
    void updateTitle();

    orbelane::music::Project project;
    orbelane::music::StandaloneFileHandling document{project};
    std::unique_ptr<MainWindow> mainWindow;

private:
    // False when another instance runs: the command line went to it.
    bool becomeTheOnlyInstance(const juce::String& commandLine);
    void startWithDefaultSong();
    void openFile(const juce::String& commandLine);
    // Before the save prompt: a tempo typed and not yet committed is a change to ask about.
    void commitTypedText();

    std::unique_ptr<orbelane::platform::SingleInstance> singleInstance;
    orbelane::ThisGuard guard;
};
