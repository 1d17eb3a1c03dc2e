/*
 * Loads the plugin bundle through PluginHost and checks what it declares and exports, how it saves
 * and restores its JSON state, how its direct MIDI output follows the host transport, and the
 * pitch and release of its built-in piano at several sample rates. Each playback test sets the
 * state from plugin_state(song, link) bytes, prepares the host, then processes with a
 * PlayHeadScript that hands the plugin a TransportState for each block's start sample. Restore
 * tests capture standard error around setPluginState to read what a failed restore printed. Timing
 * tests render with real-time pacing and compare wall-clock spans from clockSpanOf, widened by
 * latePeriodToleranceMs, against the song's note times.
 */
#include "SignalMeasures.h"
#include "TessaroMainFixtures.h"

#include "tests/host/PluginHost.h"
#include "tests/host/Vst3Factory.h"
#include "tests/support/PortLockEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
// Every test here starts a Tessaro Main, which serves the Track link's port.
[[maybe_unused]] const auto* const linkPortLock = orbelane::testing::add_port_lock_environment(9010);

using namespace testing;
using test_host::Pacing;
using test_host::PluginHost;
using test_host::Recording;
using test_host::TransportState;
using nlohmann::json;

// Every PluginHost in this file loads this bundle, whose path comes from the TESSARO_MAIN_BUNDLE
// definition.
const juce::File bundle{TESSARO_MAIN_BUNDLE};

// The tempo the playback scripts report to the plugin; at 120 bpm a quarter note lasts 500 ms.
constexpr double songBpm = 120.0;

// ---------------------------------------------------------------------------------------------
// What the plugin is

TEST(TessaroMainPlugin, IsAStereoInstrumentWithMidiInAndOutAndAnEditor)
{
    PluginHost host{bundle};
    const auto& description = host.description();
    // The name and version here must match those the factory test below reads from the shared
    // library itself.
    EXPECT_EQ(description.name, "Tessaro Main");
    EXPECT_EQ(description.manufacturerName, "orbelane");
    EXPECT_EQ(description.version, "2.2.0");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 0);
    // An instrument takes no audio input; its only output is the stereo bus checked below.
    EXPECT_EQ(description.numOutputChannels, 2);

    auto& plugin = host.plugin();
    EXPECT_EQ(plugin.getName(), "Tessaro Main");
    EXPECT_EQ(plugin.getBusCount(true), 0);
    // ASSERT rather than EXPECT, so getBus(false, 0) below is never called when the plugin has no
    // output bus.
    ASSERT_EQ(plugin.getBusCount(false), 1);
    EXPECT_EQ(plugin.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(plugin.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(plugin.acceptsMidi());
    EXPECT_TRUE(plugin.producesMidi());
    EXPECT_TRUE(plugin.hasEditor());
    // The reverb's tail, which the processor's own test measures, reaches the host through the wrapper.
    EXPECT_NEAR(plugin.getTailLengthSeconds(), 2.0, 0.001);
}

TEST(TessaroMainPlugin, RefusesEveryOutputLayoutButStereo)
{
    PluginHost host{bundle};
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    // Only mono and stereo are tried; a mono output bus must be refused.
    EXPECT_FALSE(host.plugin().checkBusesLayoutSupported(mono));
    juce::AudioProcessor::BusesLayout stereo;
    stereo.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(host.plugin().checkBusesLayoutSupported(stereo));
}

TEST(TessaroMainPlugin, ExportsTheComponentClassUnderItsManufacturerAndPluginCodes)
{
    // Reads the VST3 factory straight from the x86_64-linux binary inside the bundle, not through
    // the loaded plugin.
    const auto factory = test_host::read_vst3_factory(bundle.getChildFile("Contents/x86_64-linux/Tessaro Main.so"));
    ASSERT_TRUE(factory.has_value());
    EXPECT_EQ(factory->vendor, "orbelane");
    // Exactly one component is expected, and the count is asserted before front() is used.
    ASSERT_EQ(factory->components.size(), 1u);
    const auto& component = factory->components.front();
    EXPECT_EQ(component.name, "Tessaro Main");
    EXPECT_EQ(component.version, "2.2.0");
    EXPECT_EQ(component.subCategories, "Instrument");
    // The class id is derived from the four-character manufacturer and plugin codes, so changing
    // either code changes the id hosts know the plugin by.
    EXPECT_EQ(component.classId, test_host::juce_component_class_id("Orbn", "TsrM"));
}

// ---------------------------------------------------------------------------------------------
// Plugin state

json state_of(PluginHost& host)
{
    // A state that is not JSON throws here and fails the calling test.
    return json::parse(text_of(host.pluginState()));
}

// What setting the state printed on standard error.
std::string restore_reporting(PluginHost& host, const juce::MemoryBlock& bytes)
{
    ::testing::internal::CaptureStderr();
    // Capture must already be running when the state is set, so that anything the restore prints
    // lands in the returned text.
    host.setPluginState(bytes);
    return ::testing::internal::GetCapturedStderr();
}

TEST(TessaroMainState, ANewInstanceSavesTheDefaultSongLinkedToTheHostWithoutEditorState)
{
    PluginHost host{bundle};
    const auto text = text_of(host.pluginState());
    // Compares raw text, not parsed JSON, so key order (plugin_state, project, ui_state) and
    // compact formatting are part of what is tested; a new instance has a null ui_state.
    EXPECT_TRUE(text.starts_with(R"({"plugin_state":{"link_transport_to_host":true},"project":{)")) << text;
    EXPECT_TRUE(text.ends_with(R"(,"ui_state":null})")) << text;

    // The default project has a grand-piano chord track but no sections and no tracks.
    const auto song = json::parse(text).at("project").get<Song>();
    EXPECT_EQ(song.chord_track.instrument, "built_in_grand_piano");
    EXPECT_TRUE(song.sections.empty());
    EXPECT_TRUE(song.tracks.empty());
}

TEST(TessaroMainState, GivesBackTheBytesItWasGivenAndTheSameBytesAgain)
{
    PluginHost host{bundle};
    auto song = quarter_note_song("direct_midi_out");
    // A non-ASCII name and a fractional tempo, which must come back byte for byte.
    song.name = "Sketch ♯1";
    song.bpm = 97.5;
    // Link off and an editor state with a nested object and non-ASCII strings, so every part of
    // the state differs from the defaults.
    const auto saved = bytes_of(plugin_state(song, false, {{"frame", {{"zoom", 1.25}}}, {"names", {"ä", "b"}}}));

    // A valid state restores without printing anything.
    EXPECT_EQ(restore_reporting(host, saved), "");
    const auto first = host.pluginState();
    // The first save must reproduce the given text exactly, not merely an equivalent JSON value.
    EXPECT_EQ(text_of(first), text_of(saved));

    PluginHost other{bundle};
    other.setPluginState(first);
    // A second instance restoring that save produces the same text again, so saving is stable over
    // a round trip.
    EXPECT_EQ(text_of(other.pluginState()), text_of(first));
}

struct RestoreCase
{
    // Also the test's name suffix, through the naming lambda of the instantiation.
    std::string name;
    // The raw bytes handed to setPluginState; several cases are not JSON at all.
    std::string bytes;
    // What standard error shows after "error reading state information ", or empty when
    // the state reads without error.
    std::string reason;
    // What stays in effect: the song of the state (else the one-section base song), the
    // state's link flag (else the one before), its editor state (else the one before).
    bool keepsSong = false;
    // Each keeps flag defaults to false, so error cases list only what survives.
    bool keepsLink = false;
    bool keepsUiState = false;
};

// Prints only the name, so a failing case does not dump a byte string that may be about 100000
// characters long.
void PrintTo(const RestoreCase& restoreCase, std::ostream* out)
{
    *out << restoreCase.name;
}

// Four quarter notes on the direct MIDI output; every case that keeps its song is compared with
// it.
const Song fixtureSong = quarter_note_song("direct_midi_out", 4);

// Opens depth times, then closes depth times; for example nested("[", "]", 2) gives "[[]]".
std::string nested(const std::string& open, const std::string& close, int depth)
{
    std::string text;
    for (auto i = 0; i < depth; ++i)
        text += open;
    for (auto i = 0; i < depth; ++i)
        text += close;
    return text;
}

json sections_nested(int depth)
{
    // Wraps an empty Section depth times, each parent holding its child under children.sections,
    // so depth 150 gives 151 levels, past the 128-level limit the error reports.
    json section = json(Section{});
    for (auto i = 0; i < depth; ++i)
    {
        json parent = json(Section{});
        parent["children"] = {{"sections", json::array({section})}};
        section = std::move(parent);
    }
    return section;
}

std::vector<RestoreCase> restore_cases()
{
    // Link on and editor state {"restored": true}, the opposite of the fixture's earlier state, so
    // each keeps flag can be told apart.
    const auto valid = plugin_state(fixtureSong, true, {{"restored", true}});
    const auto validText = valid.dump();
    // Each variant copies the valid state and damages only one part of it.
    auto withoutPluginState = valid;
    withoutPluginState.erase("plugin_state");
    auto linkAsText = valid;
    // A string where a boolean is read, which fails with type_error.302.
    linkAsText["plugin_state"]["link_transport_to_host"] = "yes";
    auto withoutUiState = valid;
    withoutUiState.erase("ui_state");
    auto deepSections = valid;
    deepSections["project"]["sections"] = json::array({sections_nested(150)});
    // A valid plugin_state and project followed by 100000 nested arrays as ui_state, past the
    // 512-level limit the error names.
    const auto deepUiState = R"({"plugin_state":{"link_transport_to_host":true},"project":)" + valid["project"].dump()
                             + R"(,"ui_state":)" + nested("[", "]", 100000) + "}";
    // 100000 nested objects and nothing else.
    const auto deepObjects = nested(R"({"a":)", "}", 100000);
    // The offset of the first name key; adding 8, the length of the key text with its colon and
    // opening quote, puts the two bad bytes at the start of that string value.
    const auto badName = validText.find(R"("name":")");

    // Fields run name, bytes, reason, keepsSong, keepsLink, keepsUiState; the cases show that
    // project is read first, then plugin_state, then ui_state, and whatever was read before the
    // error stays in effect, as WithoutUiState keeps song and link but not editor state.
    return {
        {"Valid", validText, "", true, true, true},
        {"NotJson", "this is not a state", "[json.exception.parse_error.101]"},
        {"Truncated", validText.substr(0, validText.size() / 2), "[json.exception.parse_error.101]"},
        {"Binary", std::string("\x00\xff\x13\x37garbage\x80", 12), "[json.exception.parse_error.101]"},
        {"InvalidUtf8", validText.substr(0, badName + 8) + "\xc3\x28" + validText.substr(badName + 8),
         "[json.exception.parse_error.101]"},
        {"EmptyObject", "{}", "[json.exception.out_of_range.403] key 'project' not found"},
        {"NumberOnly", "42", "[json.exception.type_error.304]"},
        {"WithoutPluginState", withoutPluginState.dump(), "[json.exception.out_of_range.403] key 'plugin_state' not found",
         true},
        {"LinkNotABoolean", linkAsText.dump(), "[json.exception.type_error.302]", true},
        {"WithoutUiState", withoutUiState.dump(), "[json.exception.out_of_range.403] key 'ui_state' not found", true,
         true},
        {"SectionsTooDeep", deepSections.dump(), "sections nested deeper than 128 levels"},
        {"UiStateTooDeep", deepUiState, "nested deeper than 512 levels"},
        {"ObjectsTooDeep", deepObjects, "nested deeper than 512 levels"},
    };
}

// Each case restores over an earlier state: song "Before", link off, editor state {"before":
// true}.
class TessaroMainRestore : public ::testing::TestWithParam<RestoreCase>
{
protected:
    TessaroMainRestore()
    {
        // Members are initialised before this body runs, so both host and before are ready when
        // the earlier state is set.
        before.name = "Before";
        host.setPluginState(bytes_of(plugin_state(before, false, {{"before", true}})));
    }

    PluginHost host{bundle};
    Song before = quarter_note_song("built_in_grand_piano", 2);
};

TEST_P(TessaroMainRestore, ReadsWhatItCanReportsWhyItStoppedAndLosesNothingElse)
{
    const auto& restoreCase = GetParam();
    const auto errors = restore_reporting(host, bytes_of(restoreCase.bytes));
    if (restoreCase.reason.empty())
        EXPECT_EQ(errors, "");
    else
    {
        // An error message has a fixed prefix, contains the case's reason and ends in a newline.
        EXPECT_TRUE(errors.starts_with("error reading state information ")) << errors;
        EXPECT_NE(errors.find(restoreCase.reason), std::string::npos) << errors;
        EXPECT_TRUE(errors.ends_with("\n"));
    }

    const auto state = state_of(host);
    const auto song = state.at("project").get<Song>();
    // A failed read leaves neither the case's song nor the Before song in effect: the checks below
    // expect one section, no tracks and no chord instrument.
    if (restoreCase.keepsSong)
        EXPECT_EQ(song, fixtureSong);
    else
    {
        EXPECT_EQ(song.sections.size(), 1u);
        EXPECT_EQ(song.tracks.size(), 0u);
        EXPECT_EQ(song.chord_track.instrument, "");
    }
    // Valid sets link on and the earlier state had it off, so the expected value is just the flag.
    EXPECT_EQ(state.at("plugin_state").at("link_transport_to_host").get<bool>(), restoreCase.keepsLink);
    // Editor state is the case's own only when kept, else the earlier {"before": true}.
    const auto uiState = restoreCase.keepsUiState ? json{{"restored", true}} : json{{"before", true}};
    EXPECT_EQ(state.at("ui_state"), uiState);
}

INSTANTIATE_TEST_SUITE_P(States, TessaroMainRestore, ::testing::ValuesIn(restore_cases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Host transport and the direct MIDI output

struct NoteOn
{
    juce::int64 sample;
    int pitch;
};

// Note-ons in recording order, with their samples and pitches.
std::vector<NoteOn> note_ons(const Recording& recording)
{
    std::vector<NoteOn> found;
    for (const auto& [sample, message] : recording.midi)
        if (message.isNoteOn())
            found.push_back({sample, message.getNoteNumber()});
    return found;
}

std::vector<int> pitches_of(const std::vector<NoteOn>& notes)
{
    std::vector<int> pitches;
    for (const auto& note : notes)
        pitches.push_back(note.pitch);
    return pitches;
}

// For example rising_from(60, 3) gives {60, 61, 62}.
std::vector<int> rising_from(int first, int count)
{
    std::vector<int> pitches;
    for (auto i = 0; i < count; ++i)
        pitches.push_back(first + i);
    return pitches;
}

juce::int64 seconds(double sampleRate, double duration)
{
    // Truncates toward zero: seconds(48000, 0.7) is 33600 samples.
    return static_cast<juce::int64>(sampleRate * duration);
}

test_host::PlayHeadScript playing_at(double bpm, bool reportsTempo = true)
{
    // Each block reports its own start sample as the position, so the host's timeline advances
    // with the render; reportsTempo false marks the bpm as not provided.
    return [=](juce::int64 blockStart) {
        return std::optional<TransportState>(TransportState{true, bpm, reportsTempo, blockStart});
    };
}

class TessaroMainPlayback : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    void load(const Song& song, bool linkTransportToHost = true)
    {
        // The state is set before prepare; the transport link is on unless a test turns it off.
        host.setPluginState(bytes_of(plugin_state(song, linkTransportToHost)));
        host.prepare(sampleRate, blockSize);
    }

    Recording play(double durationSeconds, const test_host::PlayHeadScript& script)
    {
        // Real-time pacing, so clockSpanOf measures the wall-clock times at which the host called
        // the blocks.
        return host.process(seconds(sampleRate, durationSeconds), script, Pacing::realTime);
    }

    // The first count note-ons are the song's first notes, each due a quarter note of the tempo
    // after the one before. Where the host's blocks put a time stamp follows from when the host
    // called them (clockSpanOf), however late a loaded machine calls them. A loaded machine may
    // run the stretch a little long, so more may follow.
    static void expectFirstQuarterNotes(const Recording& recording, std::size_t count, double bpm)
    {
        const auto notes = note_ons(recording);
        ASSERT_GE(notes.size(), count);
        // At 120 bpm a quarter note is 500 ms; at 60 bpm it is 1000 ms.
        const auto quarterMs = ms_of(durations::quarter_note, bpm);
        for (std::size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(notes[i].pitch, firstFixturePitch + static_cast<int>(i));
            // Times are taken relative to the first note-on, so any delay before the song's first
            // note does not count.
            const auto sinceFirst = recording.clockSpanOf(notes[i].sample) - recording.clockSpanOf(notes[0].sample);
            const auto songMs = static_cast<double>(i) * quarterMs;
            EXPECT_TRUE(test_host::lies_in(songMs, sinceFirst.widenedBy(latePeriodToleranceMs))) << "note " << i;
        }
    }

    PluginHost host{bundle};
};

TEST_F(TessaroMainPlayback, PlacesDirectMidiNotesAtTheirSamples)
{
    load(quarter_note_song("direct_midi_out"));
    // 2.2 s at 120 bpm reaches notes due at 0, 0.5, 1.0, 1.5 and 2.0 s.
    const auto recording = play(2.2, playing_at(songBpm));

    std::vector<juce::int64> onSamples;
    std::vector<juce::int64> offSamples;
    for (const auto& [sample, message] : recording.midi)
    {
        EXPECT_EQ(message.getChannel(), 1);
        if (message.isNoteOn())
        {
            EXPECT_EQ(message.getVelocity(), 102); // 0.8 × 127 = 101.6
            onSamples.push_back(sample);
        }
        else if (message.isNoteOff())
            offSamples.push_back(sample);
    }
    expectFirstQuarterNotes(recording, 4, songBpm);
    // At least four of each are asserted before the loop below indexes them.
    ASSERT_GE(std::min(onSamples.size(), offSamples.size()), 4u);
    // Each note lasts an eighth, 250 ms at 120 bpm, measured between its on and off by wall clock.
    const auto eighthMs = ms_of(durations::eighth_note, songBpm);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto held = recording.clockSpanOf(offSamples[i]) - recording.clockSpanOf(onSamples[i]);
        EXPECT_TRUE(test_host::lies_in(eighthMs, held.widenedBy(latePeriodToleranceMs))) << "note " << i;
    }
}

TEST_F(TessaroMainPlayback, HostTempoReplacesTheSongTempo)
{
    load(quarter_note_song("direct_midi_out"));
    // At a host tempo of 60 bpm, notes fall 1 s apart; 2.3 s reaches those due at 0, 1 and 2 s.
    expectFirstQuarterNotes(play(2.3, playing_at(60.0)), 3, 60.0);
}

TEST_F(TessaroMainPlayback, WithoutAHostTempoTheSongTempoHolds)
{
    load(quarter_note_song("direct_midi_out"));
    // The host's 60 bpm is marked as not provided, so the song's 120 bpm holds; 1.3 s reaches
    // notes due at 0, 0.5 and 1.0 s.
    expectFirstQuarterNotes(play(1.3, playing_at(60.0, false)), 3, songBpm);
}

TEST_F(TessaroMainPlayback, HostStopEndsTheNotesAndRewindsToTheStartOfThePlayRange)
{
    load(quarter_note_song("direct_midi_out"));
    // 0.7 s is 33600 samples and 1.0 s is 48000 at this rate.
    const auto stopAt = seconds(sampleRate, 0.7);
    const auto restartAt = seconds(sampleRate, 1.0);
    const auto recording = play(1.7, [=](juce::int64 blockStart) {
        // Stopped for every block starting in [stopAt, restartAt), playing otherwise.
        const auto playing = blockStart < stopAt || blockStart >= restartAt;
        return std::optional<TransportState>(TransportState{playing, songBpm, true, blockStart});
    });

    std::vector<NoteOn> beforeStop;
    std::vector<NoteOn> afterRestart;
    for (const auto& note : note_ons(recording))
    {
        EXPECT_FALSE(note.sample >= stopAt && note.sample < restartAt) << "a note started while stopped";
        (note.sample < stopAt ? beforeStop : afterRestart).push_back(note);
    }
    // Before the stop, notes due at 0 and 0.5 s sound; after the restart the song is rewound, so
    // the same two first pitches sound again in the 0.7 s that remain.
    EXPECT_EQ(pitches_of(beforeStop), rising_from(firstFixturePitch, 2));
    EXPECT_EQ(pitches_of(afterRestart), rising_from(firstFixturePitch, 2));

    // The second note (0.5 s to 0.75 s) is cut by the stop at 0.7 s.
    const auto cut = std::find_if(recording.midi.begin(), recording.midi.end(), [](const auto& timed) {
        return timed.message.isNoteOff() && timed.message.getNoteNumber() == firstFixturePitch + 1;
    });
    ASSERT_NE(cut, recording.midi.end());
    // The cut note's note-off lies within the stopped stretch.
    EXPECT_GE(cut->sample, stopAt);
    EXPECT_LT(cut->sample, restartAt);
}

TEST_F(TessaroMainPlayback, UnlinkedItIgnoresTheHostTransport)
{
    load(quarter_note_song("direct_midi_out"), false);
    const auto recording = play(1.0, playing_at(songBpm));

    // With the link off, the host playing produces no MIDI at all.
    EXPECT_TRUE(recording.midi.empty());
}

// ---------------------------------------------------------------------------------------------
// The built-in piano

constexpr int a4 = 69;

class TessaroMainPiano : public ::testing::TestWithParam<double>
{
protected:
    // Block size used by every piano render; the sample rate is the test parameter.
    static constexpr int blockSize = 512;

    // The left channel of durationSeconds of the song, played from its start.
    std::vector<float> render(const Song& song, double durationSeconds)
    {
        host.setPluginState(bytes_of(plugin_state(song)));
        // Preparing again at each render applies the parameter's sample rate after the new state.
        host.prepare(GetParam(), blockSize);
        // A host stop first ends what an earlier render left playing and rewinds.
        host.process(blockSize, test_host::steady_transport(false, songBpm));
        // Real-time pacing, as for the MIDI timing tests.
        const auto recording = host.process(seconds(GetParam(), durationSeconds), playing_at(songBpm), Pacing::realTime);
        const auto* left = recording.audio.getReadPointer(0);
        // Copies only the left channel into an owned vector.
        return {left, left + recording.audio.getNumSamples()};
    }

    // rms of the stretch that starts at second from and lasts for seconds.
    double level(const std::vector<float>& signal, int start, double from, double duration) const
    {
        // start is a sample index, usually the onset; from and duration are seconds after it,
        // converted at the parameter's rate.
        const auto first = static_cast<std::size_t>(start + seconds(GetParam(), from));
        const auto length = static_cast<std::size_t>(seconds(GetParam(), duration));
        // Returns -1 for a stretch past the end, which the callers' ASSERT_GT and ASSERT_GE turn
        // into failures.
        if (first + length > signal.size())
            return -1.0;
        return rms(std::span(signal).subspan(first, length));
    }

    PluginHost host{bundle};
};

TEST_P(TessaroMainPiano, SoundsA4At440Hertz)
{
    const auto signal = render(single_note_song("built_in_grand_piano", a4, durations::whole_note), 0.8);
    // The first sample above 1e-4 marks where the note starts sounding.
    const auto start = onset(signal, 1.0e-4f);
    ASSERT_TRUE(start.has_value());

    // Skips 0.1 s of attack and measures 0.2 s of the sustained note.
    const auto from = static_cast<std::size_t>(*start + seconds(GetParam(), 0.1));
    const auto length = static_cast<std::size_t>(seconds(GetParam(), 0.2));
    ASSERT_LE(from + length, signal.size());
    const auto pitch = fundamental_hz(std::span(signal).subspan(from, length), GetParam());
    ASSERT_TRUE(pitch.has_value());
    // A4 at note number 69 must measure within 2 Hz of 440.
    EXPECT_NEAR(*pitch, 440.0, 2.0);
}

TEST_P(TessaroMainPiano, ANoteOffSilencesItsVoice)
{
    const auto held = render(single_note_song("built_in_grand_piano", a4, durations::whole_note), 1.6);
    // The same note held for a whole note or released after an eighth, 250 ms at 120 bpm.
    const auto released = render(single_note_song("built_in_grand_piano", a4, durations::eighth_note), 1.6);
    const auto heldStart = onset(held, 1.0e-4f);
    const auto releasedStart = onset(released, 1.0e-4f);
    ASSERT_TRUE(heldStart.has_value() && releasedStart.has_value());

    const auto heldEarly = level(held, *heldStart, 0.05, 0.1);
    const auto releasedEarly = level(released, *releasedStart, 0.05, 0.1);
    const auto heldLate = level(held, *heldStart, 1.2, 0.2);
    const auto releasedLate = level(released, *releasedStart, 1.2, 0.2);
    ASSERT_GT(heldLate, 0.0);
    ASSERT_GE(releasedLate, 0.0);
    // Before the release both renders play the same note, so their early levels agree within 20
    // percent.
    EXPECT_NEAR(releasedEarly, heldEarly, 0.2 * heldEarly);
    // 1.2 s after the onset the released note must have fallen below 5 percent of the held one.
    EXPECT_LT(releasedLate, 0.05 * heldLate);
}

// Names each instance by its integer rate, such as 44100.
INSTANTIATE_TEST_SUITE_P(SampleRates, TessaroMainPiano, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });
} // namespace
} // namespace orbelane::music
