#pragma once

#include "editor/EditorComponent.h"
#include "engine/HighResProjectPlayer.h"
#include "engine/Outputs.h"
#include "engine/TransportControl.h"
#include "model/Project.h"
#include "model/juce/StandaloneFileHandling.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <nlohmann/json.hpp>

#include <atomic>

namespace orbelane::music::ui
{
// The standalone program's window content: what the Main plugin's processor and editor do
// together in a host. It opens an audio device, owns the outputs (SoundFont instruments only:
// no Track link, no direct MIDI output) and the player, and shows the editor with the project
// document as its file handler. A device that does not open, as one that another program
// holds, is no device: the program plays silently until one is chosen. JUCE's
// setAudioChannels takes that for a programming error, so the content opens the device itself
// and plays through a source player of its own.
class TessaroStandalone : public juce::AudioAppComponent, private juce::ChangeListener
{
public:
    static constexpr int minWidth = 600;
    static constexpr int minHeight = 400;
    static constexpr int maxWidth = 5000;
    static constexpr int maxHeight = 5000;
    static constexpr const char* noAudioDeviceText =
        "No audio device is open, so Tessaro plays silently. Choose one in File > Audio Settings.";

    // openAudioDevice false leaves the device closed (tests drive the audio callbacks). When no
    // device opens, a line on standard error says so once and a notice shows in the window
    // until a device is open.
    TessaroStandalone(Project& project, StandaloneFileHandling& document, bool openAudioDevice = true);
    ~TessaroStandalone() override;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& bufferToFill) override;
    void releaseResources() override;

    void resized() override;
    void paint(juce::Graphics&) override {}

    // {"window_bounds": {"x", "y", "width", "height"}, "editor": the editor's state}.
    nlohmann::json getUiState();
    // Takes the size of "window_bounds" (within the window's limits), then hands "editor" to
    // the editor. A state that cannot be read is reported on standard output; a missing or
    // malformed "window_bounds" leaves size and editor state as they were.
    void setUiState(const nlohmann::json& state);

    Outputs outputs;
    HighResProjectPlayer player;
    TransportControl transport;
    EditorComponent editor;
    // Shows while no audio device is open.
    juce::Label audioDeviceNotice;

private:
    void connectPlayer();
    void openDefaultDevice();
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    // Shows the notice while no device is open; the first time, says so on standard error.
    void showAudioDeviceState();

    bool toldNoAudioDevice = false;
    juce::AudioSourcePlayer sourcePlayer;

    std::atomic<double> sampleRate{0.0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TessaroStandalone)
};
} // namespace orbelane::music::ui
