/*
 * Tests TessaroTrackAudioProcessor against a FakeMain on a local port: how it identifies, picks or
 * asks for a track from the lists Main sends, keeps its id as plugin state, and turns note
 * messages into MIDI inside processBlock. TrackProcessorTest builds the instance in connect(),
 * which waits for the first "identify". answersTo then brackets each batch of sent messages with a
 * forced re-identify, so every message received in between counts as the instance's answer.
 * TrackNotesTest overrides the clock so each block ends at a chosen wall-clock time, then checks
 * where notes land in the block. The layout and lifetime tests build their own instances.
 */
#include "trackplugin/TessaroTrackAudioProcessor.h"

#include "engine/link/LinkMessage.h"
#include "engine/link/LinkPayloads.h"
#include "platform/Clock.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/trackplugin/FakeMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace orbelane::music::track_plugins
{
namespace
{
using testing::FakeMain;
using testing::pump_for;
using testing::pump_until;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480; // 10 ms
// A fixed clock reading, in ms, at which the tested blocks end; note stamps are given relative to
// it, so results do not depend on the real clock.
constexpr double blockEndMs = 1.7e12;

// With firstAttemptDelayMs at 0 the instance tries to reach Main at once; the lifetime test below
// sets a delay instead.
TessaroTrackAudioProcessor::LinkSettings settings_for(int port)
{
    TessaroTrackAudioProcessor::LinkSettings settings;
    settings.port = port;
    settings.firstAttemptDelayMs = 0;
    return settings;
}

// What a host would save for the instance.
juce::MemoryBlock state_of(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// The 16 raw bytes of a Uuid, the form in which the tests hand an id to setStateInformation.
juce::MemoryBlock bytes_of(const juce::Uuid& id)
{
    return {id.getRawData(), 16};
}

// A Track instance connected to a fake Main on a port of its own.
class TrackProcessorTest : public ::testing::Test
{
protected:
    // Restores the state before the first attempt, as a host that loads a saved project.
    void connect(const std::optional<juce::MemoryBlock>& restoredState = std::nullopt)
    {
        // A new instance on each call. The state is set right after construction, before waitFor
        // pumps the loop, and the restored-state test expects the very first identify to carry
        // that id.
        track = std::make_unique<TessaroTrackAudioProcessor>(settings_for(main.port()));
        if (restoredState)
            track->setStateInformation(restoredState->getData(), static_cast<int>(restoredState->getSize()));
        const auto identify = main.waitFor("identify");
        ASSERT_TRUE(identify);
        // Kept so later tests can compare the saved state with the id that was actually sent.
        identifiedAs = identify->message.payload.at("uuid").get<std::string>();
    }

    // Read fresh on each call, because answersTo makes the instance identify with a new id each
    // time.
    std::string ownId() const { return track->connection().instanceIdText(); }

    // What the instance sends in answer to the messages that `send` sends. Ends with an
    // "id_already_taken", whose "identify" marks that everything before it was handled, so the
    // instance has a new id afterwards.
    std::vector<LinkMessage> answersTo(const std::function<void()>& send)
    {
        // Counts taken before sending, so that only messages after this point are collected and
        // one more "identify" than now is awaited.
        const auto before = main.receivedAll().size();
        const auto identifies = static_cast<int>(main.received("identify").size());
        send();
        main.send(id_already_taken_message(ownId()));
        EXPECT_TRUE(main.waitFor("identify", identifies + 1));
        std::vector<LinkMessage> answers;
        const auto all = main.receivedAll();
        // Stops one short of the end to leave out the closing "identify". Example: before = 1 and
        // received = [identify, assign, identify] gives answers = [assign].
        for (auto message = all.begin() + static_cast<std::ptrdiff_t>(before); message + 1 < all.end(); ++message)
            answers.push_back(message->message);
        return answers;
    }

    std::vector<LinkMessage> answersToList(const std::vector<TrackInfo>& tracks)
    {
        return answersTo([&] { main.send(list_available_tracks_message(tracks)); });
    }

    bool waitForName(const std::string& name)
    {
        // Polls assignedTrackName through the message loop until it matches or pump_until gives
        // up.
        return pump_until([&] { return track->assignedTrackName.get() == name; });
    }

    FakeMain main;
    std::unique_ptr<TessaroTrackAudioProcessor> track;
    std::string identifiedAs;
};

LinkMessage assign(const TrackHandle& track)
{
    return assign_track_message(track);
}

LinkMessage auto_create()
{
    return auto_create_and_assign_track_message("New Track");
}

// Messages are compared as their encoded text.
std::vector<std::string> encoded(const std::vector<LinkMessage>& messages)
{
    std::vector<std::string> texts;
    for (const auto& message : messages)
        texts.push_back(encode(message));
    return texts;
}

// An entry of a track list; the instrument "own" stands for the instance's id, "other" for
// the id of another Track plugin.
struct Entry
{
    TrackHandle track;
    std::string name;
    // "own", "other" or a literal instrument that is passed on unchanged; see resolved.
    std::string instrument;
};

struct ChoiceCase
{
    std::string description;
    // When true, a newly generated Uuid is restored as state before connecting, so only the fact
    // of a restore matters, not which id it is.
    bool restored;
    std::vector<Entry> tracks;
    std::vector<LinkMessage> expectedRequests;
    std::string expectedName;
};

std::ostream& operator<<(std::ostream& stream, const ChoiceCase& choice)
{
    return stream << choice.description;
}

const std::string otherPlugin = "0123456789abcdef0123456789abcdef";

// Example: {Bass, "own"} becomes instrument = the current id, {Lead, "other"} becomes otherPlugin,
// and {Pad, ""} keeps "".
std::vector<TrackInfo> resolved(const std::vector<Entry>& entries, const std::string& own)
{
    std::vector<TrackInfo> tracks;
    for (const auto& entry : entries)
        tracks.push_back({entry.track, entry.name,
                          entry.instrument == "own" ? own : entry.instrument == "other" ? otherPlugin : entry.instrument});
    return tracks;
}

class TrackChoice : public TrackProcessorTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(TrackChoice, AnswersTheFirstListByItsState)
{
    const auto& choice = GetParam();
    connect(choice.restored ? std::optional(bytes_of(juce::Uuid())) : std::nullopt);
    // Taken after connect, so the list carries the id the instance identified with.
    const auto own = ownId();

    const auto answers = answersToList(resolved(choice.tracks, own));

    EXPECT_EQ(encoded(answers), encoded(choice.expectedRequests));
    EXPECT_EQ(track->assignedTrackName.get(), choice.expectedName);
}

// A default-constructed handle, kept apart from the numbered handles the cases use.
const TrackHandle chordTrack{};

// Read from the cases: a track counts as free only when its instrument is empty. A fresh instance
// assigns the first free track in list order, or asks to auto-create one when none is free. A
// restored instance assigns a free track but never auto-creates. When any entry carries its own
// id, it requests nothing and takes the name of the last such entry.
INSTANTIATE_TEST_SUITE_P(
    ByState, TrackChoice,
    ::testing::Values(
        ChoiceCase{"fresh, the chord track is free", false,
                   {{chordTrack, "Chord Track", ""}, {TrackHandle{4}, "Bass", ""}},
                   {assign(chordTrack)}, ""},
        ChoiceCase{"fresh, the first free track in list order", false,
                   {{chordTrack, "Chord Track", "built_in_grand_piano"}, {TrackHandle{9}, "Lead", "other"},
                    {TrackHandle{5}, "Bass", ""}, {TrackHandle{3}, "Pad", ""}},
                   {assign(TrackHandle{5})}, ""},
        ChoiceCase{"fresh, nothing free", false,
                   {{chordTrack, "Chord Track", "built_in_grand_piano"}, {TrackHandle{5}, "Bass", "other"}},
                   {auto_create()}, ""},
        ChoiceCase{"fresh, an empty list", false, {}, {auto_create()}, ""},
        ChoiceCase{"restored, nothing free", true,
                   {{chordTrack, "Chord Track", "built_in_grand_piano"}, {TrackHandle{5}, "Bass", "other"}}, {}, ""},
        ChoiceCase{"restored, a free track", true,
                   {{chordTrack, "Chord Track", "direct_midi_out"}, {TrackHandle{5}, "Bass", ""}},
                   {assign(TrackHandle{5})}, ""},
        ChoiceCase{"its own track, with free ones beside", false,
                   {{chordTrack, "Chord Track", ""}, {TrackHandle{5}, "Bass", "own"}}, {}, "Bass"},
        ChoiceCase{"restored, its own track", true, {{TrackHandle{2}, "Keys", "own"}}, {}, "Keys"},
        ChoiceCase{"two tracks of its own: the last one's name", false,
                   {{TrackHandle{5}, "Bass", "own"}, {TrackHandle{6}, "Lead", "own"}}, {}, "Lead"},
        ChoiceCase{"its own chord track, with a name only the list gives", false,
                   {{chordTrack, "Chord Track", "own"}}, {}, "Chord Track"},
        ChoiceCase{"a track name beyond ASCII", false, {{TrackHandle{1}, "Bässe ♯", "own"}}, {}, "Bässe ♯"}));

TEST_F(TrackProcessorTest, AsksForANewTrackOnlyOnceWhileListsArriveBeforeTheAnswer)
{
    connect();
    const std::vector<Entry> nothingFree{{chordTrack, "Chord Track", "built_in_grand_piano"}};

    // Three lists with nothing free arrive before Main answers, yet only one auto_create is
    // expected.
    const auto answers = answersTo([&] {
        for (int i = 0; i < 3; ++i)
            main.send(list_available_tracks_message(resolved(nothingFree, ownId())));
    });
    EXPECT_EQ(encoded(answers), encoded({auto_create()}));

    auto withNewTrack = resolved(nothingFree, ownId());
    // The new track carries the instance's own id as its instrument, the way a list marks a track
    // as taken by it.
    withNewTrack.push_back({TrackHandle{12}, "New Track", ownId()});
    main.send(list_available_tracks_message(withNewTrack));
    ASSERT_TRUE(waitForName("New Track"));

    // Assigned once, it never asks for a new track again, not even when it lost its track.
    EXPECT_TRUE(answersToList(resolved(nothingFree, ownId())).empty());
    // The list no longer holds its id, so the name is cleared, and nothing is asked for.
    EXPECT_EQ(track->assignedTrackName.get(), "");
}

TEST_F(TrackProcessorTest, AsksAgainOnANewConnectionWhenTheRequestWasNeverAnswered)
{
    connect();
    const std::vector<Entry> nothingFree{{chordTrack, "Chord Track", "built_in_grand_piano"}};
    main.send(list_available_tracks_message(resolved(nothingFree, ownId())));
    ASSERT_TRUE(main.waitFor("auto_create_and_assign_track"));

    main.dropConnections();
    // A second "identify" shows the instance connected again after the drop.
    ASSERT_TRUE(main.waitFor("identify", 2));
    main.send(list_available_tracks_message(resolved(nothingFree, ownId())));

    const auto again = main.waitFor("auto_create_and_assign_track", 2);
    ASSERT_TRUE(again);
    // The repeated request arrives on the new connection (index 1), not on the dropped one.
    EXPECT_EQ(again->connection, 1);
}

TEST_F(TrackProcessorTest, ALaterListWithoutItsTrackClearsTheNameAndTakesAFreeTrack)
{
    connect();
    main.send(list_available_tracks_message(resolved({{TrackHandle{5}, "Bass", "own"}}, ownId())));
    ASSERT_TRUE(waitForName("Bass"));

    // Bass now belongs to another instrument; Pad, with an empty instrument, is the free track it
    // assigns.
    const auto answers =
        answersToList(resolved({{TrackHandle{5}, "Bass", "direct_midi_out"}, {TrackHandle{8}, "Pad", ""}}, ownId()));

    EXPECT_EQ(encoded(answers), encoded({assign(TrackHandle{8})}));
    EXPECT_EQ(track->assignedTrackName.get(), "");
}

TEST_F(TrackProcessorTest, AListItCannotReadChangesNothing)
{
    connect();
    main.send(list_available_tracks_message(resolved({{TrackHandle{5}, "Bass", "own"}}, ownId())));
    ASSERT_TRUE(waitForName("Bass"));

    // Tracks given as an object, an entry without a track, a negative trackId, and no tracks
    // member at all; each one is expected to be ignored as a whole.
    const auto answers = answersTo([&] {
        main.sendPayload(R"({"list_available_tracks":{"tracks":{}}})");
        main.sendPayload(R"({"list_available_tracks":{"tracks":[{"name":"Pad","instrument":""}]}})");
        main.sendPayload(R"({"list_available_tracks":{"tracks":[{"track":{"trackId":-3},"name":"Pad","instrument":""}]}})");
        main.sendPayload(R"({"list_available_tracks":{}})");
    });

    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(track->assignedTrackName.get(), "Bass");
}

TEST_F(TrackProcessorTest, AFreshInstanceAsksNothingForAListItCannotRead)
{
    connect();

    // Unlike an empty list, which leads a fresh instance to auto_create (see the size test below),
    // an unreadable list leads to no request.
    const auto answers = answersTo([&] { main.sendPayload(R"({"list_available_tracks":{"tracks":{}}})"); });

    EXPECT_TRUE(answers.empty());
}

TEST_F(TrackProcessorTest, ItsStateIsTheSixteenBytesOfTheIdItIdentifiesWith)
{
    connect();

    const auto state = state_of(*track);

    ASSERT_EQ(state.getSize(), 16u);
    // The 16 bytes read back as a Uuid equal the text of the first identify.
    EXPECT_EQ(juce::Uuid(static_cast<const juce::uint8*>(state.getData())).toString().toStdString(), identifiedAs);
}

TEST_F(TrackProcessorTest, AStateRestoredBeforeTheFirstAttemptIsTheIdOfTheFirstIdentify)
{
    const juce::Uuid saved;
    connect(bytes_of(saved));

    EXPECT_EQ(identifiedAs, saved.toString().toStdString());
    EXPECT_EQ(state_of(*track), bytes_of(saved));
    // A restore before connecting goes out in the identify itself, so no separate restore message
    // is sent.
    EXPECT_TRUE(main.received("track_plugin_did_restore_id_after_initial_connect").empty());
}

TEST_F(TrackProcessorTest, AStateRestoredWhileConnectedTellsMainTheRestoredId)
{
    connect();
    const juce::Uuid saved;
    const auto bytes = bytes_of(saved);

    track->setStateInformation(bytes.getData(), 16);

    const auto restore = main.waitFor("track_plugin_did_restore_id_after_initial_connect");
    ASSERT_TRUE(restore);
    // The payload holds only the restored id as text.
    EXPECT_EQ(restore->message.payload, nlohmann::json({{"restored_uuid", saved.toString().toStdString()}}));
    EXPECT_EQ(state_of(*track), bytes);
}

TEST_F(TrackProcessorTest, RestoringTheIdItAlreadyHasSendsNothing)
{
    connect();
    const auto state = state_of(*track);

    // Same bytes as the current id: nothing is sent to Main.
    const auto answers = answersTo([&] { track->setStateInformation(state.getData(), 16); });

    EXPECT_TRUE(answers.empty());
    // Restored all the same: it no longer asks for a new track.
    EXPECT_TRUE(answersToList({}).empty());
}

// The sizes 0, 1, 15 and 17 are all ignored; 17 reads the trailing "x" appended to a valid id.
TEST_F(TrackProcessorTest, AStateOfAnyOtherSizeChangesNeitherTheIdNorTheRequests)
{
    connect();
    const auto before = state_of(*track);
    const juce::Uuid other;
    juce::MemoryBlock longer = bytes_of(other);
    longer.append("x", 1);

    for (const int size : {0, 1, 15, 17})
        track->setStateInformation(longer.getData(), size);

    EXPECT_EQ(state_of(*track), before);
    // Still treated as fresh: an empty list leads to an auto_create.
    EXPECT_EQ(encoded(answersToList({})), encoded({auto_create()}));
}

// The MIDI a block of the instance puts out, with the clock standing at the block's end.
class TrackNotesTest : public TrackProcessorTest
{
protected:
    void SetUp() override
    {
        connect();
        // The rate and block size are set on the processor before prepareToPlay.
        track->setRateAndBufferSizeDetails(sampleRate, blockSize);
        track->prepareToPlay(sampleRate, blockSize);
    }

    juce::MidiBuffer blockEndingAt(double endMs, juce::AudioBuffer<float>& audio, juce::MidiBuffer midi = {})
    {
        // The override lives only for this call, so any clock read inside processBlock returns
        // endMs.
        const platform::ScopedClockOverride clock([endMs] { return endMs; });
        track->processBlock(audio, midi);
        // midi is a copy of the caller's buffer; processBlock writes into it and the result is
        // returned.
        return midi;
    }

    juce::MidiBuffer blockEndingAt(double endMs)
    {
        juce::AudioBuffer<float> audio(2, blockSize);
        audio.clear();
        return blockEndingAt(endMs, audio);
    }

    // Sends the note messages and waits until the instance has handled them.
    void receive(const std::vector<std::string>& payloads)
    {
        // Used only to wait until the payloads are handled; the answers are discarded.
        answersTo([&] {
            for (const auto& payload : payloads)
                main.sendPayload(payload);
        });
    }
};

std::vector<std::vector<juce::uint8>> bytes_in(const juce::MidiBuffer& midi)
{
    std::vector<std::vector<juce::uint8>> all;
    for (const auto event : midi)
        all.emplace_back(event.data, event.data + event.numBytes);
    return all;
}

std::string note_payload(const std::string& name, const std::string& members)
{
    return "{\"" + name + "\":{" + members + "}}";
}

struct NoteCase
{
    std::string payload;
    std::vector<std::vector<juce::uint8>> expected;
};

TEST_F(TrackNotesTest, QueuesNotesInRangeOnChannelOneAndDropsTheRest)
{
    // 5 ms before the block's end, inside its 10 ms span; juce::String(x, 3) writes three
    // decimals.
    const std::string due = ",\"timestamp\":" + juce::String(blockEndMs - 5.0, 3).toStdString();
    // Pitch and velocity must each lie in 0–127, and output is on channel 1 (0x90/0x80). A
    // note_off always carries velocity 0. Out-of-range values, a missing timestamp or velocity,
    // strings and null yield nothing.
    const std::vector<NoteCase> cases{
        {note_payload("note_on", "\"pitch\":60,\"velocity\":127" + due), {{0x90, 0x3c, 0x7f}}},
        {note_payload("note_on", "\"pitch\":0,\"velocity\":1" + due), {{0x90, 0x00, 0x01}}},
        {note_payload("note_on", "\"pitch\":127,\"velocity\":0" + due), {{0x90, 0x7f, 0x00}}},
        {note_payload("note_off", "\"pitch\":60" + due), {{0x80, 0x3c, 0x00}}},
        {note_payload("note_off", "\"pitch\":60,\"velocity\":90" + due), {{0x80, 0x3c, 0x00}}},
        {note_payload("note_on", "\"pitch\":60,\"velocity\":200" + due), {}},
        {note_payload("note_on", "\"pitch\":60,\"velocity\":128" + due), {}},
        {note_payload("note_on", "\"pitch\":60,\"velocity\":-1" + due), {}},
        {note_payload("note_on", "\"pitch\":128,\"velocity\":100" + due), {}},
        {note_payload("note_on", "\"pitch\":-68,\"velocity\":100" + due), {}},
        {note_payload("note_on", "\"pitch\":65596,\"velocity\":100" + due), {}},
        {note_payload("note_off", "\"pitch\":188" + due), {}},
        {note_payload("note_on", "\"pitch\":60,\"velocity\":100"), {}},
        {note_payload("note_on", "\"pitch\":60" + due), {}},
        {note_payload("note_on", "\"pitch\":\"60\",\"velocity\":100" + due), {}},
        {note_payload("note_off", "\"timestamp\":\"soon\",\"pitch\":60"), {}},
        {note_payload("note_on", "\"pitch\":null,\"velocity\":100" + due), {}},
    };

    // Each case gets its own receive and block at the same end time, so a dropped message shows up
    // as an empty block.
    for (const auto& note : cases)
    {
        receive({note.payload});
        EXPECT_EQ(bytes_in(blockEndingAt(blockEndMs)), note.expected) << note.payload;
    }
}

TEST_F(TrackNotesTest, PlacesReceivedNotesInTheBlockThatCoversThemAndPassesEverythingElseThrough)
{
    const auto dueAt = [](double ms) { return ",\"timestamp\":" + juce::String(ms, 3).toStdString(); };
    // 480 samples at 48 kHz make 10 ms, so the block spans blockEndMs − 10 to blockEndMs.
    const double blockStartMs = blockEndMs - 10.0;
    // 5.01 ms into the block is 240.48 samples, whole part 240. The expected placements put the
    // note-off one sample earlier, at 239, and the note-on one sample later, at 241.
    receive({
        note_payload("note_on", "\"pitch\":64,\"velocity\":90" + dueAt(blockStartMs + 5.01)),
        note_payload("note_off", "\"pitch\":62" + dueAt(blockStartMs + 5.01)),
        note_payload("note_on", "\"pitch\":67,\"velocity\":90" + dueAt(blockEndMs + 1.01)),
    });
    juce::AudioBuffer<float> audio(2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample(channel, i, static_cast<float>(std::sin(0.01 * i + channel)));
    // A copy taken to show that processBlock leaves the audio untouched.
    const juce::AudioBuffer<float> input(audio);
    juce::MidiBuffer hostMidi;
    // A controller on channel 2 (status 0xb1), which must come through at its own position, ahead
    // of the note-on at the same sample.
    hostMidi.addEvent(juce::MidiMessage::controllerEvent(2, 7, 100), 241);

    const auto first = blockEndingAt(blockEndMs, audio, hostMidi);
    // The third note is due 1.01 ms after the first block ends, so it falls in this one.
    const auto second = blockEndingAt(blockEndMs + 10.0);

    std::vector<std::pair<int, std::vector<juce::uint8>>> placed;
    for (const auto event : first)
        placed.push_back({event.samplePosition, {event.data, event.data + event.numBytes}});
    const std::vector<std::pair<int, std::vector<juce::uint8>>> expected{
        {239, {0x80, 62, 0}}, {241, {0xb1, 7, 100}}, {241, {0x90, 64, 90}}};
    EXPECT_EQ(placed, expected);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ(audio.getSample(channel, i), input.getSample(channel, i));

    ASSERT_EQ(second.getNumEvents(), 1);
    const auto next = *second.begin();
    EXPECT_EQ(next.samplePosition, 49); // 48.48 samples into the block, one later as every note-on
    EXPECT_EQ(next.getMessage().getNoteNumber(), 67);
}

TEST_F(TrackNotesTest, ANoteDueNowIsPlayedInTheNextBlock)
{
    // A stamp far in the past is still played rather than dropped.
    receive({note_payload("note_on", "\"pitch\":60,\"velocity\":100,\"timestamp\":0")});

    // The block ends at the real current time.
    const auto midi = blockEndingAt(platform::now_ms());

    ASSERT_EQ(midi.getNumEvents(), 1);
    EXPECT_EQ((*midi.begin()).getMessage().getNoteNumber(), 60);
}

// Main's stamps are wall-clock times, which an offline render does not keep to: told offline,
// the Track plays none of the notes it receives and ends the one that sounded; back in real
// time it plays as before, with nothing of the render left over.
TEST_F(TrackNotesTest, OfflineItPlaysNothingAndEndsWhatSounded)
{
    const auto dueAt = [](double ms) { return ",\"timestamp\":" + juce::String(ms, 3).toStdString(); };
    receive({note_payload("note_on", "\"pitch\":60,\"velocity\":100" + dueAt(blockEndMs - 5.0))});
    ASSERT_EQ(bytes_in(blockEndingAt(blockEndMs)), (std::vector<std::vector<juce::uint8>>{{0x90, 60, 100}}));

    // Notes 62 and 64 arrive while offline and are never played; the block only ends note 60,
    // which is still sounding.
    track->setNonRealtime(true);
    receive({note_payload("note_on", "\"pitch\":62,\"velocity\":100" + dueAt(blockEndMs + 5.0)),
             note_payload("note_on", "\"pitch\":64,\"velocity\":100" + dueAt(blockEndMs + 15.0))});
    EXPECT_EQ(bytes_in(blockEndingAt(blockEndMs + 10.0)), (std::vector<std::vector<juce::uint8>>{{0x80, 60, 0}}));
    EXPECT_TRUE(blockEndingAt(blockEndMs + 20.0).isEmpty());

    track->setNonRealtime(false);
    // Back in real time, nothing left over from the offline blocks comes out late.
    EXPECT_TRUE(blockEndingAt(blockEndMs + 30.0).isEmpty());
    receive({note_payload("note_on", "\"pitch\":65,\"velocity\":100" + dueAt(blockEndMs + 35.0))});
    EXPECT_EQ(bytes_in(blockEndingAt(blockEndMs + 40.0)), (std::vector<std::vector<juce::uint8>>{{0x90, 65, 100}}));
}

TEST(TrackProcessorLayouts, AcceptsMonoOrStereoWithTheInputEqualToTheOutput)
{
    // No FakeMain listens here; only the layout check is used.
    const TessaroTrackAudioProcessor track(settings_for(0));
    using Set = juce::AudioChannelSet;
    // Only mono-to-mono and stereo-to-stereo are expected to pass. Mismatched sets, a disabled
    // bus, or 5.1 are rejected.
    const struct
    {
        Set input;
        Set output;
        bool supported;
    } cases[] = {
        {Set::stereo(), Set::stereo(), true},  {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), false},   {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false}, {Set::create5point1(), Set::create5point1(), false},
        {Set::stereo(), Set::disabled(), false},
    };
    for (const auto& layout : cases)
    {
        // One input bus and one output bus per case.
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(layout.input);
        buses.outputBuses.add(layout.output);
        EXPECT_EQ(track.checkBusesLayoutSupported(buses), layout.supported)
            << layout.input.getDescription() << " to " << layout.output.getDescription();
    }
}

TEST(TrackProcessorLifetime, DestroyedBeforeItsFirstAttemptNeverConnects)
{
    FakeMain main;
    TessaroTrackAudioProcessor::LinkSettings settings;
    settings.port = main.port();
    // Destroyed right away, well inside the 200 ms delay. The 800 ms of pumping that follows lasts
    // four times that delay, so an attempt left scheduled would have connected.
    settings.firstAttemptDelayMs = 200;
    std::make_unique<TessaroTrackAudioProcessor>(settings).reset();

    pump_for(800);
    EXPECT_EQ(main.connectionCount(), 0);
}
} // namespace
} // namespace orbelane::music::track_plugins
