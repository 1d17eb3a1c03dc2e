#include "engine/TessaroMainAudioProcessor.h"

#include "engine/BlockPlacement.h"
#include "engine/DirectMidiOut.h"
#include "engine/link/TrackPluginLink.h"
#include "model/Query.h"
#include "model/SongJson.h"
#include "model/SongQueries.h"
#include "platform/Clock.h"
#include "platform/MessageThread.h"

#include <iostream>
#include <string>
#include <utility>

using namespace orbelane::music;
using nlohmann::json;

namespace
{
json parse_with_depth_limit(std::string_view text)
{
    return json::parse(text.begin(), text.end(), [](int depth, json::parse_event_t, json&) {
        if (depth > TessaroMainAudioProcessor::maxStateDepth)
            throw std::out_of_range("nested deeper than " + std::to_string(TessaroMainAudioProcessor::maxStateDepth)
                                    + " levels");
        return true;
    });
}
} // namespace

TessaroMainAudioProcessor::TessaroMainAudioProcessor(EditorFactory makeEditor_)
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      outputs(project, std::make_unique<track_plugins::TrackPluginLink>(project)),
      player(project),
      transport(transport_control_of(player, linkTransportToHost)),
      makeEditor(std::move(makeEditor_))
{
    connectPlayer();
    connectTransport();
    registerDirectMidiOut();
    outputs.useBuiltInInstrumentByDefault = isVst3();
    project.replaceSong(new_song(isVst3() ? built_in_piano_instrument : DirectMidiOut::defaultId, FirstSection::none));
    player.startTimer(HighResProjectPlayer::periodMs);
}

TessaroMainAudioProcessor::~TessaroMainAudioProcessor()
{
    {
        // Waits for posted work that is running; what is still queued finds the processor gone.
        const std::lock_guard lock(lifetime->mutex);
        lifetime->alive = false;
    }
    // The timer thread reaches the MIDI queue through the outputs, and the queue goes first.
    player.stopTimer();
}

bool TessaroMainAudioProcessor::isVst3() const
{
    return wrapperType == wrapperType_VST3;
}

void TessaroMainAudioProcessor::connectPlayer()
{
    player.noteOn = [this](const std::string& instrument, int pitch, float velocity, double timeMs) {
        outputs.noteOn(instrument, pitch, velocity, timeMs);
    };
    player.noteOff = [this](const std::string& instrument, int pitch, double timeMs) {
        outputs.noteOff(instrument, pitch, timeMs);
    };
    player.sessionSync = [this](double timeMs) { outputs.sessionSync(timeMs); };
    player.beforePeriod = [this](double) { hostTransport.checkForSilence(orbelane::platform::steady_now_ms()); };
    // The link's stamps are wall-clock times, which an offline render does not keep to.
    player.switchedTimeline = [this](bool offline) { outputs.playTrackPlugins(!offline); };
    player.bpmSource = [this](double& bpm) {
        if (const auto tempo = hostTransport.leadingTempo())
            bpm = *tempo;
        else
            player.songBpm(bpm);
    };
}

void TessaroMainAudioProcessor::connectTransport()
{
    transport.setPlaying = [this, setPlaying = transport.setPlaying](bool play) {
        hostTransport.userStartedOrStopped();
        setPlaying(play);
    };
}

void TessaroMainAudioProcessor::registerDirectMidiOut()
{
    outputs.registerDirectMidiOut(direct_midi_out_into(midiOut));
}

const juce::String TessaroMainAudioProcessor::getName() const
{
    return "Tessaro Main";
}

void TessaroMainAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    outputs.soundfonts.prepare(samplesPerBlock, sampleRate);
}

void TessaroMainAudioProcessor::releaseResources()
{
    hostTransport.deactivated();
    outputs.soundfonts.release();
}

bool TessaroMainAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TessaroMainAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    hostTransport.hostCalled(orbelane::platform::steady_now_ms());
    const auto nowMs = orbelane::platform::now_ms();
    const auto numSamples = buffer.getNumSamples();
    const auto sampleRate = getSampleRate();
    const auto renders = sampleRate > 0.0 && numSamples > 0;
    // Before the host's start can set the player playing, which the timer would otherwise
    // take up on the wall clock for a period.
    const auto offline = isNonRealtime();
    const auto renderStarts = offline && renders && player.takeOverFromTheTimer(nowMs);
    hostTransport.blockStarts(getPlayHead());
    buffer.clear();
    if (!renders)
        return;
    if (offline)
    {
        renderOffline(buffer, midiMessages, nowMs, renderStarts);
        return;
    }
    hostTransport.playsInRealTime();
    returnToRealTime(nowMs);
    // One window for both outputs, so the MIDI and the SoundFonts sound a note at one moment.
    const auto block = BlockWindow::endingAt(nowMs, numSamples, sampleRate);
    midiOut.drainIntoBlock(midiMessages, block);
    renderSoundfonts(buffer, block);
}

// The host renders as fast or as slowly as it can: Main's time is the samples it renders. Each
// block plays its own stretch of the song and drains what falls due in it, so every note lands
// on its sample at any speed and any block size.
void TessaroMainAudioProcessor::renderOffline(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages,
                                              double nowMs, bool renderStarts)
{
    const auto block = offlineClock.nextBlock(nowMs, buffer.getNumSamples(), getSampleRate(), renderStarts);
    followHostPreRoll(block);
    // A note due at the very end of the block starts the next one: its time and the block's
    // end are sums of different roundings, which must not put it a block early.
    player.playOfflineBlock(block.startMs, block.endMs - block.msPerSample / 4.0);
    midiOut.drainIntoBlock(midiMessages, block, MidiOutputQueue::Busy::wait);
    renderSoundfonts(buffer, block);
}

void TessaroMainAudioProcessor::followHostPreRoll(const BlockWindow& block)
{
    if (const auto from = hostTransport.preRollRestart(block.numSamples, getSampleRate()))
    {
        // What the pre-roll struck would ring on under the song's true start.
        outputs.soundfonts.cutSound();
        player.restartOffline(*from, block.startMs);
    }
}

void TessaroMainAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    hostTransport.hostCalled(orbelane::platform::steady_now_ms());
    const auto nowMs = orbelane::platform::now_ms();
    if (!isNonRealtime())
        returnToRealTime(nowMs);
    const auto numSamples = buffer.getNumSamples();
    const auto sampleRate = getSampleRate();
    if (sampleRate > 0.0 && numSamples > 0)
        renderSoundfonts(buffer, BlockWindow::endingAt(nowMs, numSamples, sampleRate));
    buffer.clear();
}

// A block in real time after a render, played or bypassed, hands Main's time back to the timer.
void TessaroMainAudioProcessor::returnToRealTime(double nowMs)
{
    if (player.isOffline())
        player.returnToRealTime(nowMs);
}

void TessaroMainAudioProcessor::renderSoundfonts(juce::AudioBuffer<float>& buffer, const BlockWindow& block)
{
    outputs.soundfonts.renderNextBlock({&buffer, 0, buffer.getNumSamples()}, block);
}

// The piano's release and its reverb ring on after the last note-off: after the loudest chord,
// for 1.95 s until they fall below the quietest step of 16-bit audio.
double TessaroMainAudioProcessor::getTailLengthSeconds() const
{
    return 2.0;
}

bool TessaroMainAudioProcessor::acceptsMidi() const
{
    return true;
}

bool TessaroMainAudioProcessor::producesMidi() const
{
    return true;
}

bool TessaroMainAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* TessaroMainAudioProcessor::createEditor()
{
    return makeEditor ? makeEditor(*this) : nullptr;
}

bool TessaroMainAudioProcessor::hasEditor() const
{
    return makeEditor != nullptr;
}

TessaroMainEditorState* TessaroMainAudioProcessor::openEditorState() const
{
    return dynamic_cast<TessaroMainEditorState*>(getActiveEditor());
}

int TessaroMainAudioProcessor::getNumPrograms()
{
    return 1;
}

int TessaroMainAudioProcessor::getCurrentProgram()
{
    return 0;
}

void TessaroMainAudioProcessor::setCurrentProgram(int)
{
}

// The host lists the one program as a factory preset, and a preset without a name is
// refused by strict hosts and validators.
const juce::String TessaroMainAudioProcessor::getProgramName(int)
{
    return "Default";
}

void TessaroMainAudioProcessor::changeProgramName(int, const juce::String&)
{
}

void TessaroMainAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // Elsewhere the message thread may be waiting for this one: the save then takes what is
    // pending and what the editor cached, without waiting.
    if (orbelane::may_act_as_message_thread())
    {
        // A tempo typed and not yet committed belongs to the song that is saved.
        if (auto* editor = openEditorState())
            editor->commitTypedText();
        applyPendingRestore();
        cacheOpenEditorState();
    }
    json state;
    state["plugin_state"] = {{"link_transport_to_host", linkTransportToHost.load()}};
    addSongAndUiState(state);
    const auto text = state.dump();
    destData.replaceAll(text.data(), text.size());
}

void TessaroMainAudioProcessor::addSongAndUiState(json& state)
{
    auto pending = false;
    pendingRestore.read([&](const std::optional<Restore>& restore) {
        if (!restore)
            return;
        pending = true;
        state["project"] = restore->song;
        if (restore->uiState)
            state["ui_state"] = *restore->uiState;
    });
    if (!pending)
        state["project"] = query<Song>(project.song, full_song{});
    if (!state.contains("ui_state"))
        uiStateCache.read([&](const json& cached) { state["ui_state"] = cached; });
}

void TessaroMainAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto size = data != nullptr && sizeInBytes > 0 ? static_cast<std::size_t>(sizeInBytes) : 0;
    // A state without a readable song leaves one empty section and a chord track without instrument.
    Restore restore{++restoresRead, new_song(default_instrument, FirstSection::oneEmpty), std::nullopt};
    try
    {
        readState({static_cast<const char*>(data), size}, restore);
    }
    catch (const std::exception& error)
    {
        std::cerr << "error reading state information " << error.what() << std::endl;
    }
    pendingRestore.write([&](std::optional<Restore>& pending) { pending = std::move(restore); });
    runOnMessageThread([this] { applyPendingRestore(); });
}

void TessaroMainAudioProcessor::readState(std::string_view text, Restore& restore)
{
    const auto state = parse_with_depth_limit(text);
    restore.song = state.at("project").get<Song>();
    linkTransportToHost = state.at("plugin_state").at("link_transport_to_host").get<bool>();
    restore.uiState = state.at("ui_state");
}

void TessaroMainAudioProcessor::runOnMessageThread(std::function<void()> work)
{
    orbelane::run_on_message_thread(
        [life = lifetime, work = std::move(work)] {
            const std::lock_guard lock(life->mutex);
            if (life->alive)
                work();
        },
        messageThreadWaitMs);
}

void TessaroMainAudioProcessor::applyPendingRestore()
{
    std::optional<Restore> restore;
    pendingRestore.read([&](const std::optional<Restore>& pending) { restore = pending; });
    if (!restore)
        return;
    project.replaceSong(std::move(restore->song));
    if (restore->uiState)
        uiStateCache.write([&](json& cached) { cached = std::move(*restore->uiState); });
    // A save from now on finds all of it in place. A later restore stays pending.
    pendingRestore.write([&](std::optional<Restore>& pending) {
        if (pending && pending->number == restore->number)
            pending.reset();
    });
    if (auto* editor = openEditorState())
    {
        json restoredUiState;
        uiStateCache.read([&](const json& cached) { restoredUiState = cached; });
        editor->restoreUiState(restoredUiState);
    }
}

void TessaroMainAudioProcessor::cacheOpenEditorState()
{
    if (auto* editor = openEditorState())
    {
        auto editorState = editor->getUiState();
        uiStateCache.write([&](json& cached) { cached = std::move(editorState); });
    }
}
