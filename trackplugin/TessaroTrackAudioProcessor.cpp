#include "trackplugin/TessaroTrackAudioProcessor.h"

#include "engine/link/LinkMessage.h"
#include "trackplugin/LinkNotes.h"
#include "trackplugin/TessaroTrackAudioProcessorEditor.h"
#include "trackplugin/TrackListReading.h"

using orbelane::music::TrackHandle;
using orbelane::music::track_plugins::TrackInfo;
namespace track_plugins = orbelane::music::track_plugins;

TessaroTrackAudioProcessor::TessaroTrackAudioProcessor() : TessaroTrackAudioProcessor(LinkSettings{}) {}

TessaroTrackAudioProcessor::TessaroTrackAudioProcessor(const LinkSettings& settings)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      link(settings.port, settings.connectTimeoutMs, settings.retryDelayMs, [this] { queue.endAllNotes(); })
{
    firstAttempt.start(settings.firstAttemptDelayMs, gate.wrap([this] { link.startConnecting(); }));
    registerHandlers();
}

// The delayed start may be running on the message thread: the gate waits for it before the
// link goes.
TessaroTrackAudioProcessor::~TessaroTrackAudioProcessor()
{
    gate.close();
}

void TessaroTrackAudioProcessor::registerHandlers()
{
    link.registerHandler(track_plugins::message_name::list_available_tracks,
                         [this](nlohmann::json payload) { handleTrackListMessage(std::move(payload)); });
    link.registerHandler(track_plugins::message_name::note_on,
                         [this](nlohmann::json payload) { handleNoteOn(std::move(payload)); });
    link.registerHandler(track_plugins::message_name::note_off,
                         [this](nlohmann::json payload) { handleNoteOff(std::move(payload)); });
}

const juce::String TessaroTrackAudioProcessor::getName() const
{
    return "Tessaro Track";
}

void TessaroTrackAudioProcessor::prepareToPlay(double, int) {}

void TessaroTrackAudioProcessor::releaseResources()
{
    queue.endAllNotes();
}

void TessaroTrackAudioProcessor::reset()
{
    queue.endAllNotes();
}

bool TessaroTrackAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const bool monoOrStereo = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return monoOrStereo && layouts.getMainInputChannelSet() == output;
}

void TessaroTrackAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    const auto sampleRate = getSampleRate();
    // Main's stamps are wall-clock times, which an offline render does not keep to, and an
    // offline Main sends none: the Track plays nothing then, and leaves no key held.
    if (isNonRealtime())
        queue.endAllNotes();
    if (sampleRate > 0.0 && numSamples > 0)
        queue.drainIntoBlock(midiMessages, numSamples, sampleRate);
}

double TessaroTrackAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool TessaroTrackAudioProcessor::acceptsMidi() const
{
    return true;
}

bool TessaroTrackAudioProcessor::producesMidi() const
{
    return true;
}

bool TessaroTrackAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* TessaroTrackAudioProcessor::createEditor()
{
    return new TessaroTrackAudioProcessorEditor(*this);
}

bool TessaroTrackAudioProcessor::hasEditor() const
{
    return true;
}

int TessaroTrackAudioProcessor::getNumPrograms()
{
    return 1;
}

int TessaroTrackAudioProcessor::getCurrentProgram()
{
    return 0;
}

void TessaroTrackAudioProcessor::setCurrentProgram(int) {}

// The host lists the one program as a factory preset, and a preset without a name is
// refused by strict hosts and validators.
const juce::String TessaroTrackAudioProcessor::getProgramName(int)
{
    return "Default";
}

void TessaroTrackAudioProcessor::changeProgramName(int, const juce::String&) {}

void TessaroTrackAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    destData.replaceAll(link.instanceIdValue().getRawData(), stateSize);
}

void TessaroTrackAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes != stateSize)
        return;
    restorePending = false;
    const juce::Uuid restored(static_cast<const juce::uint8*>(data));
    if (restored == link.instanceIdValue())
        return;
    link.setInstanceId(restored);
    // Not connected yet: the first "identify" carries the restored id.
    if (link.isConnected())
        link.sendRestoredId(restored);
}

void TessaroTrackAudioProcessor::handleTrackListMessage(nlohmann::json payload)
{
    onTrackList(payload.at("tracks").get<std::vector<TrackInfo>>());
}

void TessaroTrackAudioProcessor::handleNoteOn(nlohmann::json payload)
{
    if (const auto message = track_plugins::note_on_from(payload))
        queue.push(*message);
}

void TessaroTrackAudioProcessor::handleNoteOff(nlohmann::json payload)
{
    if (const auto message = track_plugins::note_off_from(payload))
        queue.push(*message);
}

void TessaroTrackAudioProcessor::onTrackList(const std::vector<TrackInfo>& tracks)
{
    const auto reading = track_plugins::read_track_list(tracks, link.instanceIdText());
    if (reading.ownTrackName)
    {
        assignedTrackName.assign(*reading.ownTrackName);
        restorePending.exchange(false);
        autoCreateRequestedOn = noRequest;
        return;
    }
    assignedTrackName.assign({});
    requestTrack(reading.freeTrack);
}

// A free track is taken; a new one is asked for only by an instance whose state was not
// restored, and only once until a list shows the answer.
void TessaroTrackAudioProcessor::requestTrack(const std::optional<TrackHandle>& freeTrack)
{
    if (freeTrack)
    {
        link.sendAssignTrack(*freeTrack);
        return;
    }
    if (!restorePending || autoCreateOutstanding())
        return;
    autoCreateRequestedOn = link.connectionsMade();
    link.sendAutoCreateAndAssignTrack(autoCreatedTrackName);
}

// A request sent on an earlier connection may never have reached Tessaro Main.
bool TessaroTrackAudioProcessor::autoCreateOutstanding() const
{
    return autoCreateRequestedOn == link.connectionsMade();
}
