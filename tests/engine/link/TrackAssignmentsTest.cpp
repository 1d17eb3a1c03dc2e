/*
 * Drives TrackAssignments through real connections, with RawPeer clients standing in for Track
 * plugins, and checks both the song and what each client is sent. Each test starts from a
 * two-track song in a Project whose Connections listen on an ephemeral port. Clients identify,
 * then ask to be assigned an existing track, to have a track created for them, or to replace their
 * id with a restored one. The tests check the track lists sent to every client, the undo steps
 * each request adds, and the diagnostic printed for unreadable requests. Because requests are
 * handled on the message loop, every check pumps that loop until the expected state appears.
 */
#include "engine/link/TrackAssignments.h"

#include "model/NoteCommands.h"
#include "model/Query.h"
#include "model/SongJson.h"
#include "model/TrackCommands.h"
#include "model/TrackQueries.h"

#include "tests/engine/link/PeerRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace orbelane::music::track_plugins
{
namespace
{
using testing::assign;
using testing::auto_create;
using testing::identify;
using testing::is_readable;
using testing::last_track_list;
using testing::new_instance_id;
using testing::next_track_list;
using testing::nothing_arrives;
using testing::CapturedStdout;
using testing::pump_for;
using testing::pump_until;
using testing::RawPeer;
using testing::restore;
using ::testing::Contains;
using ::testing::Field;
using ::testing::Not;
using Json = nlohmann::json;
using SongCommand = CommandHistory::SongCommand;

// Counts non-overlapping matches, because each search resumes after the whole previous match:
// "aaa" holds "aa" once.
int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Bass already plays direct_midi_out and Lead keeps the default instrument, which the list shows
// as "". The chord track plays the grand piano.
Song two_track_song()
{
    Song song;
    song.chord_track.instrument = "built_in_grand_piano";
    Track bass;
    bass.name = "Bass";
    bass.settings.instrument = "direct_midi_out";
    Track lead;
    lead.name = "Lead";
    song.tracks = {bass, lead};
    song.sections.emplace_back();
    return song;
}

class TrackAssignmentsTest : public ::testing::Test
{
protected:
    // The track ids are read back from the project's song rather than taken from two_track_song,
    // whose tracks are copied into the project.
    void SetUp() override
    {
        ASSERT_TRUE(connections.isListening());
        project.replaceSong(two_track_song());
        const auto tracks = query<std::vector<Track>>(project.song, all_standard_tracks{});
        bass = tracks[0].id;
        lead = tracks[1].id;
        pump_for(20);
    }

    // Connected and identified, with the list that identifying brought already read.
    std::unique_ptr<RawPeer> identifiedPeer(const std::string& id)
    {
        // The list sent on identifying must equal available_tracks(project) exactly, so the song
        // must not change between connecting and this check.
        auto peer = std::make_unique<RawPeer>(connections.port());
        EXPECT_TRUE(peer->isConnected());
        peer->send(identify(id));
        EXPECT_EQ(next_track_list(*peer), available_tracks(project));
        return peer;
    }

    // Copies the song inside read(), so the returned value is not shared with the song the message
    // loop changes.
    Song song() const
    {
        Song copy;
        project.song.read([&](const Song& current) { copy = current; });
        return copy;
    }

    std::vector<Track> tracks() const { return song().tracks; }

    std::string instrumentOf(const TrackHandle& track) const
    {
        return query<std::string>(project.song, instrument_of{track});
    }

    std::size_t undoSteps() const { return project.history.getUndoStack().size(); }

    // Requests of one connection are handled in order: once the chord track is the sender's,
    // everything it sent before has been handled.
    void waitUntilHandled(RawPeer& peer, const std::string& id)
    {
        // This assignment is a request of its own: it makes the chord track the sender's and adds
        // one undo step. Tests that call this therefore expect one step and a changed chord track
        // even when nothing else happened.
        peer.send(assign(std::nullopt));
        ASSERT_TRUE(pump_until([&] { return instrumentOf(std::nullopt) == id; }));
    }

    Project project;
    Connections connections{0};
    TrackAssignments assignments{connections, project};
    std::uint32_t bass = 0;
    std::uint32_t lead = 0;
};

// ---------------------------------------------------------------------------------------------
// The track list

TEST_F(TrackAssignmentsTest, APluginThatIdentifiesGetsTheChordTrackAndEveryTrackInSongOrder)
{
    // Checks the exact bytes of the list: the chord track comes first as {"chordTrack":0}, then
    // each track in song order. Keys are sorted because nlohmann's default object orders them.
    RawPeer peer(connections.port());
    peer.send(identify(new_instance_id()));
    ASSERT_TRUE(pump_until([&] { return is_readable(peer); }));
    EXPECT_EQ(peer.receivePayload(),
              R"({"list_available_tracks":{"tracks":[)"
              R"({"instrument":"built_in_grand_piano","name":"Chord Track","track":{"chordTrack":0}},)"
              R"({"instrument":"direct_midi_out","name":"Bass","track":{"trackId":)" + std::to_string(bass) + "}},"
              R"({"instrument":"","name":"Lead","track":{"trackId":)" + std::to_string(lead) + "}}]}}");
}

// One song edit, and whether it changes the track list plugins are sent. The command is built from
// the two ids, which exist only once SetUp has run.
struct EditCase
{
    std::string name;
    std::function<SongCommand(std::uint32_t bass, std::uint32_t lead)> command;
    bool changesTheList = false;
};

void PrintTo(const EditCase& edit, std::ostream* out)
{
    *out << edit.name;
}

class TrackListAfterEditTest : public TrackAssignmentsTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(TrackListAfterEditTest, GoesToEveryPluginExactlyWhenTheEditChangesIt)
{
    // Each identifying client causes a list to be sent to every connected client, so the first
    // client gets a second list when the second one identifies.
    auto first = identifiedPeer(new_instance_id());
    auto second = identifiedPeer(new_instance_id());
    // The first one heard of the second one identifying too.
    EXPECT_EQ(next_track_list(*first), available_tracks(project));

    project.history.apply(GetParam().command(bass, lead), false);
    if (GetParam().changesTheList)
    {
        EXPECT_EQ(next_track_list(*first), available_tracks(project));
        EXPECT_EQ(next_track_list(*second), available_tracks(project));
    }
    // Even after an edit that changes the list, exactly one list may arrive; nothing_arrives
    // catches a duplicate.
    EXPECT_TRUE(nothing_arrives(*first));
    EXPECT_TRUE(nothing_arrives(*second));
}

const Note leadNote{MusicalTime{0}, durations::quarter_note, 60, 0.8f};

// Renaming, changing an instrument, or adding, removing or moving a track changes the list. Notes,
// volume, tempo, or setting an instrument a track already has do not.
INSTANTIATE_TEST_SUITE_P(
    Edits, TrackListAfterEditTest,
    ::testing::Values(
        EditCase{"rename", [](auto, auto lead) { return set_track_name{"Melody", static_cast<std::int32_t>(lead), {}}; },
                 true},
        EditCase{"instrument", [](auto bass, auto) { return set_instrument{bass, "", {}}; }, true},
        EditCase{"chord_instrument", [](auto, auto) { return set_instrument{std::nullopt, "direct_midi_out", {}}; },
                 true},
        EditCase{"add", [](auto, auto) { return add_track{Track{}}; }, true},
        EditCase{"remove", [](auto bass, auto) { return remove_track{static_cast<std::int32_t>(bass), {}, 0}; }, true},
        EditCase{"move", [](auto, auto) { return move_track{0, 1}; }, true},
        EditCase{"note", [](auto, auto lead) { return insert_notes{lead, {leadNote}}; }, false},
        EditCase{"volume", [](auto bass, auto) { return set_volume{bass, 0.5f, 0.0f}; }, false},
        EditCase{"tempo", [](auto, auto) { return set_song_bpm{90.0, 0.0}; }, false},
        EditCase{"same_instrument", [](auto bass, auto) { return set_instrument{bass, "direct_midi_out", {}}; },
                 false}),
    [](const auto& info) { return info.param.name; });

// An edit made while no client is connected is not sent to anyone, but the first client to
// identify gets the list that already includes it.
TEST_F(TrackAssignmentsTest, WithNobodyConnectedTheFirstPluginGetsTheCurrentList)
{
    project.history.apply(set_track_name{"Melody", static_cast<std::int32_t>(lead), {}}, false);
    pump_for(50);
    auto peer = identifiedPeer(new_instance_id());
    EXPECT_THAT(available_tracks(project), Contains(Field(&TrackInfo::name, "Melody")));
}

// A client leaving and a client restoring a different id each send one fresh list to the clients
// still connected.
TEST_F(TrackAssignmentsTest, EveryPluginGetsTheListAgainWhenAPluginComesGoesOrChangesItsId)
{
    auto stays = identifiedPeer(new_instance_id());
    auto leaves = identifiedPeer(new_instance_id());
    EXPECT_EQ(next_track_list(*stays), available_tracks(project));

    leaves->close();
    EXPECT_EQ(next_track_list(*stays), available_tracks(project));

    stays->send(restore(new_instance_id()));
    EXPECT_EQ(next_track_list(*stays), available_tracks(project));
    EXPECT_TRUE(nothing_arrives(*stays));
}

// ---------------------------------------------------------------------------------------------
// "assign_track"

class AssignTrackTest : public TrackAssignmentsTest, public ::testing::WithParamInterface<bool>
{
};

// Run once for the chord track (true, the empty handle) and once for Lead. Undoing the single step
// must bring back the instrument the track had before.
TEST_P(AssignTrackTest, TheTrackBecomesTheSendersAsOneUndoStep)
{
    const TrackHandle track = GetParam() ? TrackHandle{} : TrackHandle{lead};
    const auto before = instrumentOf(track);
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);

    peer->send(assign(track));
    ASSERT_TRUE(pump_until([&] { return instrumentOf(track) == id; }));
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_THAT(next_track_list(*peer), Contains(TrackInfo{track, GetParam() ? "Chord Track" : "Lead", id}));

    project.history.undo();
    EXPECT_EQ(instrumentOf(track), before);
}

INSTANTIATE_TEST_SUITE_P(Tracks, AssignTrackTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "chord_track" : "standard_track"; });

// Lead's id plus 1000 names no track. The one undo step is the one waitUntilHandled adds. The
// request is well formed, so it must not produce the unreadable-message diagnostic.
TEST_F(TrackAssignmentsTest, AssigningATrackThatIsGoneChangesNothing)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    const auto before = tracks();
    CapturedStdout output;

    peer->send(assign(lead + 1000));
    waitUntilHandled(*peer, id);
    EXPECT_EQ(tracks(), before);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(occurrences(output.text(), "unrecognized message received."), 0);
}

// ---------------------------------------------------------------------------------------------
// "auto_create_and_assign_track"

TEST_F(TrackAssignmentsTest, AutoCreateAddsOneNewTrackForTheSenderAsOneUndoStep)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    const auto before = tracks();

    peer->send(auto_create("New Track"));
    ASSERT_TRUE(pump_until([&] { return tracks().size() == before.size() + 1; }));
    const auto created = tracks().back();
    EXPECT_EQ(created.name, "New Track");
    EXPECT_EQ(created.settings, (TrackSettings{0.9f, 0.0f, false, false, id}));
    EXPECT_GT(created.id, lead);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_THAT(next_track_list(*peer), Contains(TrackInfo{created.id, "New Track", id}));

    project.history.undo();
    EXPECT_EQ(tracks(), before);
}

// Only the first of repeating's two requests creates a track, because afterwards that client
// already plays one. assignedPeer plays Lead already, so its request adds nothing either; one
// track in total is expected.
TEST_F(TrackAssignmentsTest, AutoCreateAddsNothingForAPluginThatPlaysATrackAlready)
{
    const auto repeating = new_instance_id();
    const auto assigned = new_instance_id();
    auto repeatingPeer = identifiedPeer(repeating);
    auto assignedPeer = identifiedPeer(assigned);
    assignedPeer->send(assign(lead));
    ASSERT_TRUE(pump_until([&] { return instrumentOf(lead) == assigned; }));
    const auto before = tracks().size();

    repeatingPeer->send(auto_create("New Track"));
    repeatingPeer->send(auto_create("New Track"));
    assignedPeer->send(auto_create("New Track"));
    waitUntilHandled(*repeatingPeer, repeating);
    // Each client's own requests are handled in order, so waiting on both clients covers all three
    // requests. The chord track changes hands twice on the way.
    waitUntilHandled(*assignedPeer, assigned);

    const auto after = tracks();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().settings.instrument, repeating);
}

TEST_F(TrackAssignmentsTest, ATrackNameOutsideAsciiComesBackUnchanged)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    const std::string name = "Bässe ♯ 低音";
    peer->send(auto_create(name));
    // The song starts with two tracks, so three means the created track is there.
    ASSERT_TRUE(pump_until([&] { return tracks().size() == 3; }));
    EXPECT_THAT(next_track_list(*peer), Contains(TrackInfo{tracks().back().id, name, id}));
}

// ---------------------------------------------------------------------------------------------
// Requests that cannot be read

TEST_F(TrackAssignmentsTest, RequestsWithoutTheirPayloadAreDroppedWithADiagnostic)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    const auto before = song();
    // A payload is missing, a track is given as a string, a track id is negative, a name is
    // missing, a name is a number, and a restored id is missing. Each must print one diagnostic
    // and change nothing.
    const std::vector<Json> unreadable{
        {{"assign_track", Json::object()}},
        {{"assign_track", {{"track", "Lead"}}}},
        {{"assign_track", {{"track", {{"trackId", -1}}}}}},
        {{"auto_create_and_assign_track", Json::object()}},
        {{"auto_create_and_assign_track", {{"track_name", 5}}}},
        {{"track_plugin_did_restore_id_after_initial_connect", Json::object()}},
    };
    CapturedStdout output;

    for (const auto& request : unreadable)
        peer->send(request);
    waitUntilHandled(*peer, id);
    auto expected = before;
    expected.chord_track.instrument = id;
    // The only change allowed is the chord track that waitUntilHandled assigned.
    EXPECT_EQ(song(), expected);
    EXPECT_EQ(occurrences(output.text(), "unrecognized message received.\n"), static_cast<int>(unreadable.size()));
}

// ---------------------------------------------------------------------------------------------
// "track_plugin_did_restore_id_after_initial_connect"

TEST_F(TrackAssignmentsTest, RestoringAnIdRemovesTheEmptyTrackCreatedForTheFreshIdWithTheLastEdit)
{
    const auto fresh = new_instance_id();
    const auto saved = new_instance_id();
    auto peer = identifiedPeer(fresh);
    const auto before = song();
    peer->send(auto_create("New Track"));
    ASSERT_TRUE(pump_until([&] { return tracks().size() == before.tracks.size() + 1; }));
    project.history.apply(set_song_bpm{90.0, 0.0}, false);
    const auto steps = undoSteps();

    peer->send(restore(saved));
    ASSERT_TRUE(pump_until([&] { return tracks() == before.tracks; }));
    EXPECT_EQ(undoSteps(), steps);
    // Lists may arrive both for the id change and for the removal, so the last one is read.
    EXPECT_THAT(last_track_list(*peer), Not(Contains(Field(&TrackInfo::instrument, fresh))));

    // The removal went into the tempo change's step: undoing it brings both back.
    project.history.undo();
    EXPECT_EQ(tracks().size(), before.tracks.size() + 1);
    EXPECT_EQ(song().bpm, before.bpm);
}

// An edit that makes the auto-created track worth keeping: a note in it, or an instrument other
// than the fresh id.
struct KeptTrackCase
{
    std::string name;
    // Done to the auto-created track before the restore arrives.
    std::function<SongCommand(std::uint32_t track)> edit;
};

void PrintTo(const KeptTrackCase& kept, std::ostream* out)
{
    *out << kept.name;
}

class RestoreKeepsTrackTest : public TrackAssignmentsTest, public ::testing::WithParamInterface<KeptTrackCase>
{
};

TEST_P(RestoreKeepsTrackTest, ATrackThatIsNoLongerEmptyOrNoLongerTheFreshIdsStays)
{
    const auto fresh = new_instance_id();
    auto peer = identifiedPeer(fresh);
    peer->send(auto_create("New Track"));
    ASSERT_TRUE(pump_until([&] { return tracks().size() == 3; }));
    // The edit is taken from the track itself, so either edit means the restore finds the track no
    // longer empty or no longer playing the fresh id.
    project.history.apply(GetParam().edit(tracks().back().id), false);
    const auto before = song();

    const auto saved = new_instance_id();
    peer->send(restore(saved));
    // After the restore the sender is known by `saved`, so the wait looks for that id on the chord
    // track.
    waitUntilHandled(*peer, saved);
    auto expected = before;
    expected.chord_track.instrument = saved;
    EXPECT_EQ(song(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RestoreKeepsTrackTest,
    ::testing::Values(KeptTrackCase{"holds_a_note", [](auto track) { return insert_notes{track, {leadNote}}; }},
                      KeptTrackCase{"other_instrument",
                                    [](auto track) { return set_instrument{track, "direct_midi_out", {}}; }}),
    [](const auto& info) { return info.param.name; });

// Restoring the id the client already has must not be treated as a fresh id being replaced, so its
// auto-created track stays.
TEST_F(TrackAssignmentsTest, RestoringTheIdThePluginHasAlreadyKeepsItsTrack)
{
    const auto id = new_instance_id();
    auto peer = identifiedPeer(id);
    peer->send(auto_create("New Track"));
    ASSERT_TRUE(pump_until([&] { return tracks().size() == 3; }));
    const auto before = tracks();

    peer->send(restore(id));
    waitUntilHandled(*peer, id);
    EXPECT_EQ(tracks(), before);
}

// Lead was assigned, not auto-created, so the restore removes nothing and Lead keeps the fresh id.
// Only waitUntilHandled's assignment adds a step.
TEST_F(TrackAssignmentsTest, RestoringAnIdWithoutAnAutoCreatedTrackChangesNothing)
{
    const auto fresh = new_instance_id();
    const auto saved = new_instance_id();
    auto peer = identifiedPeer(fresh);
    peer->send(assign(lead));
    ASSERT_TRUE(pump_until([&] { return instrumentOf(lead) == fresh; }));
    const auto before = song();
    const auto steps = undoSteps();

    peer->send(restore(saved));
    waitUntilHandled(*peer, saved);
    auto expected = before;
    expected.chord_track.instrument = saved;
    EXPECT_EQ(song(), expected);
    EXPECT_EQ(undoSteps(), steps + 1);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

TEST(TrackAssignmentsShutdown, WorkStillQueuedWhenTheAssignmentsGoDoesNothing)
{
    Project project;
    project.replaceSong(two_track_song());
    const auto before = project.history.getUndoStack().size();
    {
        Connections connections{0};
        TrackAssignments assignments{connections, project};
        RawPeer peer(connections.port());
        peer.send(identify(new_instance_id()));
        peer.send(auto_create("New Track"));
        // This tempo change is the one undo step expected at the end.
        project.history.apply(set_song_bpm{90.0, 0.0}, false);
        // The connection thread posts its work meanwhile; the message loop does not run it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Pumping after destruction runs whatever work was posted. The song must keep its two tracks
    // and gain no undo step beyond the tempo change.
    pump_for(100);
    EXPECT_EQ(query<std::vector<Track>>(project.song, all_standard_tracks{}).size(), 2u);
    EXPECT_EQ(project.history.getUndoStack().size(), before + 1);
}
} // namespace
} // namespace orbelane::music::track_plugins
