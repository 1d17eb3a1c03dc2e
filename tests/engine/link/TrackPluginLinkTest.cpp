/*
 * Tests the Track plugin link through Outputs: the fixture builds a Project, a TrackPluginLink and
 * the Outputs that own it, and each test connects RawPeer clients that identify by an instance id
 * and then checks which JSON messages reach which peer. Notes come either straight from the
 * outputs or from a ProjectPlayer advanced step by step, whose callbacks feed both a recorder and
 * the outputs. Track-list messages, which arrive on identifying and on every change, are drained
 * so that note messages can be read in order. The last test tears the outputs down while peers
 * keep sending requests and checks that no queued work touches the song afterwards.
 */
#include "engine/link/TrackPluginLink.h"

#include "engine/Outputs.h"
#include "engine/ProjectPlayer.h"
#include "model/Query.h"
#include "model/TrackQueries.h"

#include "tests/engine/PlayerTestSupport.h"
#include "tests/engine/link/PeerRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace orbelane::music::track_plugins
{
namespace
{
using music::testing::leaf_with_notes;
using music::testing::ManualClock;
using music::testing::NoteEvent;
using music::testing::RecordedNotes;
using music::testing::track_playing;
using testing::assign;
using testing::auto_create;
using testing::identify;
using testing::is_readable;
using testing::new_instance_id;
using testing::next_message;
using testing::next_track_list;
using testing::nothing_arrives;
using testing::pump_for;
using testing::pump_until;
using testing::RawPeer;
using testing::restore;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using Json = nlohmann::json;

// Its .25 fraction must come through the JSON writing intact, since the compact-JSON test compares
// the literal digits.
constexpr double clockStart = 1'700'000'000'000.25;

// Tessaro Main's outputs with the Track link on a free port.
class TrackPluginLinkTest : public ::testing::Test
{
protected:
    TrackPluginLinkTest()
    {
        // Port 0 lets the link take whatever free port it gets; tests read the real one from
        // link->connections().port().
        auto owned = std::make_unique<TrackPluginLink>(project, 0);
        // A raw pointer kept before ownership moves into Outputs; it stays valid only until
        // outputs is reset.
        link = owned.get();
        outputs = std::make_unique<Outputs>(project, std::move(owned));
    }

    // Connected and identified, with the track list that identifying always brings already read:
    // it is sent from the message thread some time after the connection counts as identified.
    std::unique_ptr<RawPeer> identifiedPeer(const std::string& id)
    {
        auto peer = std::make_unique<RawPeer>(link->connections().port());
        EXPECT_TRUE(peer->isConnected());
        peer->send(identify(id));
        // Runs the message loop until the link counts this id as connected, which happens before
        // the identifying track list is sent.
        EXPECT_TRUE(pump_until([&] { return link->isConnected(id); }));
        next_track_list(*peer);
        skipTrackLists(*peer);
        return peer;
    }

    // Track lists come whenever plugins or tracks change; these tests look at notes.
    static void skipTrackLists(RawPeer& peer)
    {
        // Loops until nothing arrives within nothing_arrives' wait; any message other than a track
        // list fails the test, so a stray note is never silently dropped.
        while (!nothing_arrives(peer))
        {
            const auto message = peer.receive();
            ASSERT_TRUE(message && message->contains("list_available_tracks")) << (message ? message->dump() : "");
        }
    }

    // Declared before outputs, so it is destroyed after them and outlives the link that refers to
    // it.
    Project project;
    TrackPluginLink* link = nullptr;
    std::unique_ptr<Outputs> outputs;
};

// ---------------------------------------------------------------------------------------------
// Notes

Json note_on(int pitch, int velocity, double timestamp)
{
    return {{"note_on", {{"pitch", pitch}, {"timestamp", timestamp}, {"velocity", velocity}}}};
}

Json note_off(int pitch, double timestamp)
{
    return {{"note_off", {{"pitch", pitch}, {"timestamp", timestamp}}}};
}

// What the plugin receives for what the player sent.
Json message_for(const NoteEvent& event)
{
    if (event.on)
        return note_on(event.pitch, static_cast<int>(event.velocity * 127.0f), event.timeMs);
    return note_off(event.pitch, event.timeMs);
}

// A second link asked for the same port does not listen, and the first keeps serving it.
TEST_F(TrackPluginLinkTest, OnlyTheFirstLinkOnAPortServesIt)
{
    EXPECT_TRUE(outputs->isTrackLinkListening());
    Project second;
    Outputs secondOutputs(second, std::make_unique<TrackPluginLink>(second, link->connections().port()));
    EXPECT_FALSE(secondOutputs.isTrackLinkListening());
}

TEST_F(TrackPluginLinkTest, TheNotesOfAnAssignedTrackReachThePluginAsThePlayerPlaysThem)
{
    ManualClock clock;
    clock.now = clockStart;
    Song song;
    auto lead = track_playing("");
    lead.settings.volume = 0.5f;
    song.tracks = {lead};
    const std::vector<Note> notes{{MusicalTime{0}, durations::eighth_note, 60, 1.0f},
                                  {durations::quarter_note, durations::eighth_note, 64, 0.8f}};
    song.sections.push_back(leaf_with_notes(lead.id, notes));
    project.replaceSong(std::move(song));

    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    peer->send(assign(lead.id));
    // The assign request is handled on the message thread, so this waits until the song names this
    // plugin's id as the lead's instrument.
    ASSERT_TRUE(pump_until([&] { return query<std::string>(project.song, instrument_of{lead.id}) == id; }));
    skipTrackLists(*peer);

    RecordedNotes played;
    ProjectPlayer player(project);
    const auto toOutputs = outputs->callbacks();
    const auto record = played.callbacks();
    // Each callback goes both to the recorder and to the outputs, so the expected messages come
    // from exactly what the player sent.
    player.noteOn = [&](const std::string& instrument, int pitch, float velocity, double timeMs) {
        record.noteOn(instrument, pitch, velocity, timeMs);
        toOutputs.noteOn(instrument, pitch, velocity, timeMs);
    };
    player.noteOff = [&](const std::string& instrument, int pitch, double timeMs) {
        record.noteOff(instrument, pitch, timeMs);
        toOutputs.noteOff(instrument, pitch, timeMs);
    };
    player.playing = true;
    // 60 periods of 17 ms play 1020 ms, with the clock advancing in step with the player.
    for (int period = 0; period < 60; ++period)
    {
        clock.now += 17.0;
        player.advance(17.0);
    }

    const auto events = played.take();
    // Two notes, each an on and an off.
    ASSERT_EQ(events.size(), 4u);
    for (const auto& event : events)
        EXPECT_EQ(next_message(*peer), message_for(event));
    // The track volume of 0.5 times the note velocity of 1.0 gives 0.5, sent as 63.
    EXPECT_EQ(message_for(events[0]), note_on(60, 63, events[0].timeMs));
    EXPECT_TRUE(nothing_arrives(*peer));
}

struct VelocityCase
{
    float velocity;
    int sent;
};

class TrackPluginVelocity : public TrackPluginLinkTest, public ::testing::WithParamInterface<VelocityCase>
{
};

TEST_P(TrackPluginVelocity, IsTheVelocityTimes127TruncatedTowardZero)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    outputs->noteOn(id, 60, GetParam().velocity, clockStart);
    EXPECT_EQ(peer->receive(), note_on(60, GetParam().sent, clockStart));
}

// 0.99 / 127 scales to 0.99 and truncates to 0; 1.5 would scale to 190.5, and the test expects it
// capped at 127.
INSTANTIATE_TEST_SUITE_P(Velocities, TrackPluginVelocity,
                         ::testing::Values(VelocityCase{1.0f, 127}, VelocityCase{0.5f, 63},
                                           VelocityCase{0.99f / 127.0f, 0}, VelocityCase{0.0f, 0},
                                           VelocityCase{1.5f, 127}));

TEST_F(TrackPluginLinkTest, WritesNoteMessagesAsCompactJsonWithSortedKeys)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    outputs->noteOn(id, 60, 0.5f, clockStart);
    outputs->noteOff(id, 60, 0.0);
    // Keys come out sorted (pitch, timestamp, velocity) with no spaces, and 0.0 keeps its decimal
    // point.
    EXPECT_EQ(peer->receivePayload(), R"({"note_on":{"pitch":60,"timestamp":1700000000000.25,"velocity":63}})");
    EXPECT_EQ(peer->receivePayload(), R"({"note_off":{"pitch":60,"timestamp":0.0}})");
}

TEST_F(TrackPluginLinkTest, ANoteGoesOnlyToThePluginWhoseIdIsItsInstrument)
{
    const auto first = new_instance_id();
    const auto second = new_instance_id();
    auto firstPeer = identifiedPeer(first);
    auto secondPeer = identifiedPeer(second);
    // The second peer's identifying changed the outputs, so the first peer got another track list.
    skipTrackLists(*firstPeer);

    for (const auto& elsewhere : {std::string{}, std::string{"built_in_grand_piano"}, std::string{"direct_midi_out"},
                                  new_instance_id(), first.substr(0, 31)})
    {
        outputs->noteOn(elsewhere, 61, 1.0f, clockStart);
        outputs->noteOff(elsewhere, 61, clockStart);
    }
    outputs->noteOn(first, 60, 1.0f, clockStart);
    outputs->noteOff(second, 62, clockStart + 1.0);

    EXPECT_EQ(firstPeer->receive(), note_on(60, 127, clockStart));
    EXPECT_EQ(secondPeer->receive(), note_off(62, clockStart + 1.0));
    EXPECT_TRUE(nothing_arrives(*firstPeer));
    EXPECT_TRUE(nothing_arrives(*secondPeer));

    // A plugin that went away takes no notes, and the others play on.
    firstPeer->close();
    ASSERT_TRUE(pump_until([&] { return !link->isConnected(first); }));
    // The first plugin's leaving changes the outputs, so the second peer gets a track list first.
    skipTrackLists(*secondPeer);
    outputs->noteOn(first, 60, 1.0f, clockStart);
    outputs->noteOn(second, 64, 1.0f, clockStart);
    EXPECT_EQ(secondPeer->receive(), note_on(64, 127, clockStart));
}

TEST_F(TrackPluginLinkTest, ASessionSyncGoesToEveryPlugin)
{
    auto first = identifiedPeer(new_instance_id());
    auto second = identifiedPeer(new_instance_id());
    skipTrackLists(*first);
    outputs->sessionSync(clockStart);
    // A session sync is broadcast, unlike notes, which go only to their instrument.
    const Json sync{{"session_sync", {{"timestamp", clockStart}}}};
    EXPECT_EQ(first->receive(), sync);
    EXPECT_EQ(second->receive(), sync);
}

// ---------------------------------------------------------------------------------------------
// Track plugins among the outputs

TEST_F(TrackPluginLinkTest, IdentifiedPluginsAreOutputsOfTheirOwnKindAndAnnounceThemselves)
{
    int changes = 0;
    const auto subscription = outputs->changed.subscribe([&] { ++changes; });
    // The id starts with known characters because the listed name is expected to be "Instance
    // 0f3a".
    const std::string id = "0f3a" + new_instance_id().substr(4);
    auto peer = identifiedPeer(id);

    EXPECT_GE(changes, 1);
    EXPECT_THAT(outputs->availableOutputs().at(output_kind::trackPlugin), ElementsAre(Pair("Instance 0f3a", id)));
    EXPECT_EQ(outputs->outputKind(id), output_kind::trackPlugin);

    const auto before = changes;
    peer->close();
    // Removal is announced from the message loop, so the test waits for another change
    // notification.
    ASSERT_TRUE(pump_until([&] { return changes > before; }));
    EXPECT_THAT(outputs->availableOutputs().at(output_kind::trackPlugin), IsEmpty());
    EXPECT_EQ(outputs->outputKind(id), output_kind::none);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

// A Track plugin reads all the time; one that stopped would leave Tessaro Main's sends waiting.
void discard_what_arrived(RawPeer& peer)
{
    char buffer[4096];
    // MSG_DONTWAIT reads only what is already pending and returns at once, so the loop ends as
    // soon as the socket is empty.
    while (::recv(peer.handle(), buffer, sizeof buffer, MSG_DONTWAIT) > 0)
    {
    }
}

TEST_F(TrackPluginLinkTest, GoingAwayWhilePluginsTalkLeavesNoWorkBehind)
{
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 4; ++i)
        peers.push_back(identifiedPeer(new_instance_id()));
    // 200 rounds for 4 peers with 3 requests each sends 2400 requests while the outputs go away.
    std::thread chatter([&] {
        for (int round = 0; round < 200; ++round)
            for (auto& peer : peers)
            {
                discard_what_arrived(*peer);
                peer->send(auto_create("New Track"));
                peer->send(assign(std::nullopt));
                peer->send(restore(new_instance_id()));
            }
    });
    // Requests come in and their work is queued, but the message loop does not run it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Destroys the link while the chatter thread still sends.
    outputs.reset();
    chatter.join();
    // Snapshots taken after teardown; pumping the loop then would run any work queued before it,
    // which would change the tracks or the undo stack.
    const auto song = query<std::vector<Track>>(project.song, all_standard_tracks{});
    const auto steps = project.history.getUndoStack().size();
    pump_for(300);

    EXPECT_EQ(query<std::vector<Track>>(project.song, all_standard_tracks{}), song);
    EXPECT_EQ(project.history.getUndoStack().size(), steps);
}
} // namespace
} // namespace orbelane::music::track_plugins
