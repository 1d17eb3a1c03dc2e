/*
 * Implements the test host: the constructor loads the bundle's first VST3 type, prepare sets the
 * rate and block size that process requires, and process runs runBlocks on its own thread while
 * this thread pumps the JUCE message loop until the blocks are done. State is handled at two
 * levels, the host's XML form and the component bytes taken from it with JUCE's private suffix cut
 * off. The editor is made once, with a window capture for snapshots, and both go before the
 * instance releases its resources.
 */
#include "tests/host/PluginHost.h"
#include "tests/host/GlDrivers.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orbelane::test_host
{
namespace
{
// JUCE's VST3 host saves a plugin as XML holding the base64 state of its component; JUCE's
// VST3 wrapper appends private data to the processor's own bytes, marked at the very end.
constexpr const char* componentTag = "IComponent";
constexpr const char* privateDataMarker = "JUCEPrivateData";

// The suffix is the marker at the very end, preceded by a uint64 size, plus one more uint64 and
// that many private bytes. With a 100-byte private size the cut is 15 + 16 + 100 = 131 bytes. A
// block too short for the marker and both sizes, or not ending in the marker, comes back
// unchanged.
juce::MemoryBlock without_private_data(const juce::MemoryBlock& component)
{
    const auto markerSize = std::strlen(privateDataMarker);
    const auto size = component.getSize();
    if (size < markerSize + 2 * sizeof(juce::uint64)
        || std::memcmp(component.begin() + size - markerSize, privateDataMarker, markerSize) != 0)
        return component;
    juce::uint64 privateSize = 0;
    // memcpy because the size need not be aligned; swapIfBigEndian treats it as stored
    // little-endian.
    std::memcpy(&privateSize, component.begin() + size - markerSize - sizeof(juce::uint64), sizeof(privateSize));
    const auto suffix = markerSize + 2 * sizeof(juce::uint64) + juce::ByteOrder::swapIfBigEndian(privateSize);
    // A stated size larger than the block would otherwise underflow size - suffix.
    if (suffix > size)
        throw std::runtime_error("malformed private data in the plugin's state");
    return {component.getData(), size - suffix};
}

void pump_messages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace

PluginHost::PluginHost(const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
        throw std::runtime_error("no VST3 plugin in " + bundle.getFullPathName().toStdString());
    pluginDescription = *found.getFirst();
    juce::String error;
    // These are only the loading values; prepare sets the real rate and block size.
    instance = format.createInstanceFromDescription(pluginDescription, 44100.0, 512, error);
    if (!instance)
        throw std::runtime_error("cannot load " + bundle.getFullPathName().toStdString() + ": " + error.toStdString());
}

PluginHost::~PluginHost()
{
    closeEditor();
    // A positive blockSize means prepareToPlay ran, so releaseResources pairs with it.
    if (blockSize > 0)
        instance->releaseResources();
}

void PluginHost::prepare(double rate, int samplesPerBlock, const juce::AudioProcessor::BusesLayout& layout)
{
    if (blockSize > 0)
        instance->releaseResources();
    // Reset before setBusesLayout can throw, so neither the destructor nor the inner prepare
    // releases a second time.
    blockSize = 0;
    if (!instance->setBusesLayout(layout))
        throw std::runtime_error("the plugin refuses the bus layout");
    prepare(rate, samplesPerBlock);
}

void PluginHost::prepare(double rate, int samplesPerBlock)
{
    if (blockSize > 0)
        instance->releaseResources();
    sampleRate = rate;
    blockSize = samplesPerBlock;
    instance->prepareToPlay(sampleRate, blockSize);
}

void PluginHost::pauseProcessing()
{
    auto* component = static_cast<Steinberg::Vst::IComponent*>(instance->getPlatformSpecificData());
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    if (component == nullptr
        || component->queryInterface(Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**>(&processor))
               != Steinberg::kResultOk
        || processor == nullptr)
        throw std::runtime_error("the plugin has no VST3 audio processor");
    // Off then on, with the plugin kept active; the release balances the reference queryInterface
    // added.
    processor->setProcessing(false);
    processor->setProcessing(true);
    processor->release();
}

Recording PluginHost::process(juce::int64 numSamples, const PlayHeadScript& script, Pacing pacing)
{
    // A single length makes every block full size except a shorter last one.
    return process(numSamples, script, pacing, {blockSize});
}

void PluginHost::setNonRealtime(bool offline)
{
    instance->setNonRealtime(offline);
}

Recording PluginHost::process(juce::int64 numSamples, const PlayHeadScript& script, Pacing pacing,
                              const std::vector<int>& blockLengths)
{
    if (blockLengths.empty())
        throw std::logic_error("give at least one block length");
    if (blockSize <= 0)
        throw std::logic_error("prepare the plugin before processing");
    Recording recording;
    recording.sampleRate = sampleRate;
    // Enough for full-size blocks; shorter block lengths let the vector grow.
    recording.calls.reserve(static_cast<std::size_t>(numSamples / blockSize + 1));
    recording.audio.setSize(instance->getTotalNumOutputChannels(), static_cast<int>(numSamples));
    ScriptedPlayHead playHead(script, sampleRate);
    instance->setPlayHead(&playHead);
    // Atomic so the message loop below sees the audio thread finish.
    std::atomic<bool> finished = false;
    std::thread audioThread([&] {
        runBlocks(numSamples, playHead, pacing, blockLengths, recording);
        finished = true;
    });
    while (!finished)
        pump_messages(5);
    audioThread.join();
    // The play head is a local, so the plugin must stop pointing at it before it goes out of
    // scope.
    instance->setPlayHead(nullptr);
    return recording;
}

void PluginHost::runBlocks(juce::int64 numSamples, ScriptedPlayHead& playHead, Pacing pacing,
                           const std::vector<int>& blockLengths, Recording& recording)
{
    // Wide enough for inputs and outputs; the cleared buffer is the silent input.
    const auto channels = std::max(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    const auto slowdown = pacing == Pacing::halfRealTime ? 2.0 : 1.0;
    std::size_t nextLength = 0;
    for (juce::int64 blockStart = 0; blockStart < numSamples;)
    {
        // Lengths cycle and are clamped to 1..blockSize: {100, 600} with blocks of 512 gives 100,
        // 512, 100, 512 and so on, and the last block is cut to what is left.
        const auto wanted = std::clamp(blockLengths[nextLength++ % blockLengths.size()], 1, blockSize);
        const auto length = static_cast<int>(std::min<juce::int64>(wanted, numSamples - blockStart));
        // The last argument avoids reallocating when the length shrinks, since the buffer was
        // allocated at blockSize.
        buffer.setSize(channels, length, false, false, true);
        buffer.clear();
        midi.clear();
        playHead.startBlock(blockStart);
        const auto calledMs = wall_clock_ms();
        instance->processBlock(buffer, midi);
        recording.calls.push_back({blockStart, length, calledMs, wall_clock_ms()});
        // Only the recording's channels, the plugin's outputs, are kept.
        for (int channel = 0; channel < recording.audio.getNumChannels(); ++channel)
            recording.audio.copyFrom(channel, static_cast<int>(blockStart), buffer, channel, 0, length);
        for (const auto event : midi)
            recording.midi.push_back({blockStart + event.samplePosition, event.getMessage()});
        blockStart += length;
        // Waits until the next block's start on the clock: after 512 samples at 44100 Hz that is
        // 11.6 ms from start in real time, 23.2 ms at half real time.
        if (pacing != Pacing::asFastAsPossible)
            std::this_thread::sleep_until(
                start + std::chrono::duration<double>(slowdown * static_cast<double>(blockStart) / sampleRate));
    }
}

juce::MemoryBlock PluginHost::state()
{
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);
    return saved;
}

void PluginHost::setState(const juce::MemoryBlock& saved)
{
    instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
}

juce::MemoryBlock PluginHost::pluginState()
{
    const auto saved = state();
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    // The component's state is the base64 text of the IComponent child of the host's XML.
    const auto* component = xml ? xml->getChildByName(componentTag) : nullptr;
    if (component == nullptr)
        throw std::runtime_error("the host's state holds no component state");
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding(component->getAllSubText());
    return without_private_data(bytes);
}

void PluginHost::setPluginState(const juce::MemoryBlock& bytes)
{
    // Wraps the bytes in the same XML form that pluginState reads, so the host's own setState
    // restores them.
    juce::XmlElement xml("VST3PluginState");
    xml.createNewChildElement(componentTag)->addTextElement(bytes.toBase64Encoding());
    juce::MemoryBlock saved;
    juce::AudioProcessor::copyXmlToBinary(xml, saved);
    setState(saved);
}

juce::AudioProcessorEditor& PluginHost::openEditor(int settleMs)
{
    if (!editor)
    {
        editor.reset(instance->createEditorIfNeeded());
        if (!editor)
            throw std::runtime_error("the plugin has no editor");
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editorCapture = std::make_unique<WindowCapture>(*editor);
        editor->setVisible(true);
        keep_gl_drivers_loaded();
    }
    // Runs even when the editor was already open, so each call waits for painting.
    pump_messages(settleMs);
    return *editor;
}

juce::Image PluginHost::snapshotEditor(int settleMs)
{
    openEditor(settleMs);
    return editorCapture->capture();
}

void PluginHost::closeEditor()
{
    // The capture was built on the editor, so it goes first.
    editorCapture.reset();
    editor.reset();
}
} // namespace orbelane::test_host
