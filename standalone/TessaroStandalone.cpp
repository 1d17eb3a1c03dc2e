/*
 * Builds the standalone window content and runs its audio. The constructor makes the outputs,
 * player, transport and editor from one project, wires the player's note callbacks to the outputs,
 * starts the player's timer and opens the default audio device. The device drives this component
 * through its own source player, so prepareToPlay and getNextAudioBlock run on the audio thread
 * and render the SoundFont instruments. The sample rate is shared with that thread through an
 * atomic. A device change listener shows or hides a notice strip under the editor, and the UI
 * state is saved and restored as JSON.
 */
#include "standalone/TessaroStandalone.h"

#include "engine/BlockPlacement.h"
#include "model/JsonNumbers.h"

#include <iostream>

namespace orbelane::music::ui
{
namespace
{
// Height in pixels of the strip taken from the bottom of the window while the notice shows.
constexpr int noticeHeight = 28;
const juce::Colour noticeBackground{0xffa0372f};
} // namespace

// The header declares outputs, player, transport and editor in this order, so each is built before
// the members that take it by reference.
TessaroStandalone::TessaroStandalone(Project& project, StandaloneFileHandling& document, bool openAudioDevice)
    : outputs(project),
      player(project),
      transport(transport_control_of(player)),
      editor(project, outputs, transport, &document)
{
    outputs.useBuiltInInstrumentByDefault = true;
    // The callbacks are set before the timer starts, so the first tick already reaches the
    // outputs.
    connectPlayer();
    player.startTimer(HighResProjectPlayer::periodMs);
    addAndMakeVisible(editor);
    audioDeviceNotice.setText(noAudioDeviceText, juce::dontSendNotification);
    audioDeviceNotice.setJustificationType(juce::Justification::centred);
    audioDeviceNotice.setColour(juce::Label::backgroundColourId, noticeBackground);
    audioDeviceNotice.setColour(juce::Label::textColourId, juce::Colours::white);
    // Added hidden; only showAudioDeviceState makes it visible.
    addChildComponent(audioDeviceNotice);
    // With false there is no device, no listener and no stderr line, and the notice stays hidden.
    if (openAudioDevice)
    {
        openDefaultDevice();
        // The listener is added after the device opens, so the first state is shown by the
        // explicit call below; later device changes arrive through changeListenerCallback.
        deviceManager.addChangeListener(this);
        showAudioDeviceState();
    }
}

TessaroStandalone::~TessaroStandalone()
{
    // The device is detached and the source cleared before shutdownAudio, so the audio thread
    // stops calling into this component before anything is torn down.
    deviceManager.removeChangeListener(this);
    deviceManager.removeAudioCallback(&sourcePlayer);
    sourcePlayer.setSource(nullptr);
    shutdownAudio();
    // The timer thread reaches the outputs; it stops before any member goes.
    player.stopTimer();
}

void TessaroStandalone::openDefaultDevice()
{
    // Two inputs, two outputs, no saved state, and the default device as a fallback. A failure is
    // only logged; the source player is still attached, so a device chosen later plays.
    if (const auto error = deviceManager.initialise(2, 2, nullptr, true); error.isNotEmpty())
        std::cerr << "Tessaro: the audio device did not open: " << error << std::endl;
    sourcePlayer.setSource(this);
    deviceManager.addAudioCallback(&sourcePlayer);
}

void TessaroStandalone::changeListenerCallback(juce::ChangeBroadcaster*)
{
    showAudioDeviceState();
}

void TessaroStandalone::showAudioDeviceState()
{
    const auto deviceOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    // The flag latches, so the stderr line appears at most once per component, even if a device
    // closes again later.
    if (!deviceOpen && !toldNoAudioDevice)
    {
        std::cerr << "Tessaro: " << noAudioDeviceText << std::endl;
        toldNoAudioDevice = true;
    }
    // The layout is redone only when visibility actually changes, not on every change broadcast.
    if (audioDeviceNotice.isVisible() != !deviceOpen)
    {
        audioDeviceNotice.setVisible(!deviceOpen);
        resized();
    }
}

void TessaroStandalone::connectPlayer()
{
    player.noteOn = [this](const std::string& instrument, int pitch, float velocity, double timeMs) {
        outputs.noteOn(instrument, pitch, velocity, timeMs);
    };
    player.noteOff = [this](const std::string& instrument, int pitch, double timeMs) {
        outputs.noteOff(instrument, pitch, timeMs);
    };
    player.sessionSync = [this](double timeMs) { outputs.sessionSync(timeMs); };
}

void TessaroStandalone::prepareToPlay(int samplesPerBlockExpected, double newSampleRate)
{
    sampleRate = newSampleRate;
    outputs.soundfonts.prepare(samplesPerBlockExpected, newSampleRate);
}

void TessaroStandalone::getNextAudioBlock(const juce::AudioSourceChannelInfo& bufferToFill)
{
    // The buffer is cleared first, so an early return leaves silence rather than stale samples.
    bufferToFill.clearActiveBufferRegion();
    const auto rate = sampleRate.load();
    // The rate is 0 until prepareToPlay has run; the negated test also rejects NaN.
    if (!(rate > 0.0) || bufferToFill.numSamples <= 0)
        return;
    outputs.soundfonts.renderNextBlock(bufferToFill, BlockWindow::endingNow(bufferToFill.numSamples, rate));
}

void TessaroStandalone::releaseResources()
{
    outputs.soundfonts.release();
}

void TessaroStandalone::resized()
{
    // The notice takes a strip below the editor, so that it hides none of the editor's controls.
    auto area = getLocalBounds();
    if (audioDeviceNotice.isVisible())
        audioDeviceNotice.setBounds(area.removeFromBottom(noticeHeight));
    editor.setBounds(area);
}

nlohmann::json TessaroStandalone::getUiState()
{
    return {{"window_bounds", {{"x", getX()}, {"y", getY()}, {"width", getWidth()}, {"height", getHeight()}}},
            {"editor", editor.getUiState()}};
}

void TessaroStandalone::setUiState(const nlohmann::json& state)
{
    try
    {
        // at throws if the key is missing; the catch then leaves both the size and the editor
        // unchanged.
        const auto& bounds = state.at("window_bounds");
        // The position is read for its validity only: the window's title bar places the content.
        integer_at<int>(bounds, "x");
        integer_at<int>(bounds, "y");
        const auto width = integer_at<int>(bounds, "width");
        const auto height = integer_at<int>(bounds, "height");
        // Clamped to the limits: a stored width of 300 becomes 600, and 9000 becomes 5000.
        setSize(juce::jlimit(minWidth, maxWidth, width), juce::jlimit(minHeight, maxHeight, height));
        // A missing "editor" throws after the size has already been applied.
        editor.setUiState(state.at("editor"));
    }
    catch (const std::exception& error)
    {
        // The error is reported and swallowed, so a bad state never stops the window from opening.
        std::cout << error.what() << std::endl;
    }
}
} // namespace orbelane::music::ui
