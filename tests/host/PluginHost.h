#pragma once

#include "tests/host/Recording.h"
#include "tests/host/ScriptedPlayHead.h"
#include "tests/host/WindowCapture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace orbelane::test_host
{
enum class Pacing
{
    asFastAsPossible,
    realTime,
    // Each block called no earlier than twice its start: a render heavier than real time.
    halfRealTime,
};

// Hosts one VST3 plugin for a test the way a DAW would: audio on an audio thread, state, the
// editor and the message loop on the thread that made the host, which must be JUCE's message
// thread.
class PluginHost
{
public:
    // Loads the first plugin of the bundle; throws std::runtime_error with the reason when that fails.
    explicit PluginHost(const juce::File& bundle);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const juce::PluginDescription& description() const { return pluginDescription; }
    juce::AudioPluginInstance& plugin() { return *instance; }

    // Applies the bus layout and prepares to play; throws std::runtime_error when the plugin
    // refuses the layout.
    void prepare(double sampleRate, int blockSize, const juce::AudioProcessor::BusesLayout& layout);
    // The same with the plugin's current layout.
    void prepare(double sampleRate, int blockSize);

    // Stops processing and starts it again, as a host does around a pause, while the plugin
    // stays active (the VST3 processor's setProcessing).
    void pauseProcessing();

    // Runs numSamples of silence through the prepared plugin in blocks of the prepared size on an
    // audio thread, with the play head the script describes, while this thread runs the message
    // loop. Paced in real time, a block is called no earlier than the clock reaches its start; a
    // loaded machine calls it later, so what depends on the clock is checked against the
    // recorded calls (Recording::clockSpanOf), not against the pacing.
    Recording process(juce::int64 numSamples, const PlayHeadScript& script, Pacing pacing = Pacing::asFastAsPossible);
    // The same in blocks whose lengths follow blockLengths over and over, each at most the
    // prepared block size.
    Recording process(juce::int64 numSamples, const PlayHeadScript& script, Pacing pacing,
                      const std::vector<int>& blockLengths);

    // Tells the plugin that the host renders offline (VST3's offline process mode) or in real
    // time, from the next block on.
    void setNonRealtime(bool offline);

    // The state as a host saves it, and restoring such a state.
    juce::MemoryBlock state();
    void setState(const juce::MemoryBlock& saved);

    // The bytes the plugin's processor itself writes as its state, and handing it such bytes.
    juce::MemoryBlock pluginState();
    void setPluginState(const juce::MemoryBlock& bytes);

    // Opens the editor in a window of its own at the top left of the screen (once) and runs the
    // message loop for settleMs so that it paints. Throws std::runtime_error when the plugin has
    // no editor.
    juce::AudioProcessorEditor& openEditor(int settleMs = 1000);
    // The open editor's window as the host holds it, or null.
    juce::AudioProcessorEditor* openedEditor() { return editor.get(); }
    // Opens the editor as above and returns what the screen shows of it. Throws
    // std::runtime_error also when nothing can be grabbed.
    juce::Image snapshotEditor(int settleMs = 1000);
    // Closes the editor as a host does when the user closes its window.
    void closeEditor();

private:
    void runBlocks(juce::int64 numSamples, ScriptedPlayHead& playHead, Pacing pacing,
                   const std::vector<int>& blockLengths, Recording& recording);

    juce::VST3PluginFormat format;
    juce::PluginDescription pluginDescription;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<WindowCapture> editorCapture;
    double sampleRate = 0.0;
    int blockSize = 0;
};
} // namespace orbelane::test_host
