// Tessaro Main as a host loads it, serving Track plugin stand-ins on the link's port.

#include "engine/link/Frame.h"
#include "model/SongJson.h"

#include "tests/engine/TessaroMainFixtures.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/PluginHost.h"
#include "tests/support/PortLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbelane::music::track_plugins
{
namespace
{
using music::testing::bytes_of;
using music::testing::firstFixturePitch;
using music::testing::plugin_state;
using music::testing::quarter_note_song;
using music::testing::text_of;
using test_host::Pacing;
using test_host::PluginHost;
using testing::new_instance_id;
using testing::pump_for;
using testing::pump_until;
using Json = nlohmann::json;

constexpr int linkPort = 9010;
const juce::File bundle{TESSARO_MAIN_BUNDLE};

// A Track plugin stand-in that speaks the link byte by byte. The frames are written out here,
// since this test links the host's JUCE and not the plugin's link code.
class Peer
{
public:
    Peer() { socket.connect("127.0.0.1", linkPort, 1000); }

    bool isConnected() const { return socket.isConnected(); }

    void send(const Json& message)
    {
        const auto payload = message.dump();
        juce::MemoryOutputStream frame;
        frame.writeInt(static_cast<int>(frameMagic));
        frame.writeInt(static_cast<int>(payload.size()));
        frame.write(payload.data(), payload.size());
        socket.write(frame.getData(), static_cast<int>(frame.getDataSize()));
    }

    // The next message, running the message loop while waiting for it.
    std::optional<Json> receive(int timeoutMs = 10000)
    {
        if (!pump_until([&] { return socket.waitUntilReady(true, 0) == 1; }, timeoutMs))
            return std::nullopt;
        std::uint8_t header[frameHeaderSize];
        if (socket.read(header, frameHeaderSize, true) != frameHeaderSize)
            return std::nullopt;
        std::string payload(juce::ByteOrder::littleEndianInt(header + 4), '\0');
        if (socket.read(payload.data(), static_cast<int>(payload.size()), true) != static_cast<int>(payload.size()))
            return std::nullopt;
        return Json::parse(payload);
    }

    // Every message that has arrived by now, without waiting.
    std::vector<Json> receiveWaiting()
    {
        std::vector<Json> messages;
        while (socket.waitUntilReady(true, 0) == 1)
            if (auto message = receive())
                messages.push_back(std::move(*message));
            else
                break;
        return messages;
    }

    // Track lists until one satisfies the condition.
    bool waitForTrackList(const std::function<bool(const Json& tracks)>& condition, int timeoutMs = 10000)
    {
        while (const auto message = receive(timeoutMs))
            if (message->contains("list_available_tracks")
                && condition(message->at("list_available_tracks").at("tracks")))
                return true;
        return false;
    }

private:
    juce::StreamingSocket socket;
};

bool lists_track_played_by(const Json& tracks, const std::string& name, const std::string& id)
{
    for (const auto& track : tracks)
        if (track.at("name") == name && track.at("instrument") == id)
            return true;
    return false;
}

// Other Track plugins on this computer may add tracks and receive lists too; these look only
// at what concerns the test's own.
std::vector<std::string> tracks_played_by(const Song& song, const std::string& id)
{
    std::vector<std::string> names;
    for (const auto& track : song.tracks)
        if (track.settings.instrument == id)
            names.push_back(track.name);
    return names;
}

std::vector<Json> notes_in(const std::vector<Json>& messages)
{
    std::vector<Json> notes;
    for (const auto& message : messages)
        if (!message.contains("list_available_tracks"))
            notes.push_back(message);
    return notes;
}

bool wait_until_port_free()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!orbelane::testing::is_port_free(linkPort))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class TessaroMainLinkTest : public ::testing::Test
{
protected:
    // Other tests load Tessaro Main without waiting for the port: this one goes on only once
    // the link answers with its own song.
    void SetUp() override
    {
        // No track is free, so that no other Track plugin on this computer takes one.
        auto fixture = quarter_note_song("direct_midi_out");
        fixture.chord_track.instrument = "direct_midi_out";
        fixture.tracks.front().name = "Bass " + new_instance_id();
        for (int attempt = 0; attempt < 5 && wait_until_port_free(); ++attempt)
        {
            main = std::make_unique<PluginHost>(bundle);
            main->setPluginState(bytes_of(plugin_state(fixture)));
            bass = song().tracks.front();
            if (servesTheLink())
                return;
            main.reset();
        }
        GTEST_SKIP() << "port 9010 stays in use by another program";
    }

    bool servesTheLink()
    {
        Peer probe;
        probe.send({{"identify", {{"uuid", new_instance_id()}}}});
        return probe.waitForTrackList(
            [&](const Json& tracks) { return lists_track_played_by(tracks, bass.name, "direct_midi_out"); }, 3000);
    }

    Song song() { return Json::parse(text_of(main->pluginState())).at("project").get<Song>(); }

    const orbelane::testing::PortLock portLock{linkPort};
    std::unique_ptr<PluginHost> main;
    Track bass;
};

TEST_F(TessaroMainLinkTest, ATrackPluginIsAssignedATrackOrHasOneCreatedAndPlaysItsNotes)
{
    const auto assignedId = new_instance_id();
    Peer assigned;
    ASSERT_TRUE(assigned.isConnected());
    assigned.send({{"identify", {{"uuid", assignedId}}}});
    ASSERT_TRUE(assigned.waitForTrackList(
        [&](const Json& tracks) { return lists_track_played_by(tracks, bass.name, "direct_midi_out"); }));
    assigned.send({{"assign_track", {{"track", track_handle_to_json(bass.id)}}}});
    ASSERT_TRUE(assigned.waitForTrackList(
        [&](const Json& tracks) { return lists_track_played_by(tracks, bass.name, assignedId); }));

    const auto createdId = new_instance_id();
    Peer created;
    created.send({{"identify", {{"uuid", createdId}}}});
    created.send({{"auto_create_and_assign_track", {{"track_name", "New Track"}}}});
    ASSERT_TRUE(created.waitForTrackList(
        [&](const Json& tracks) { return lists_track_played_by(tracks, "New Track", createdId); }));
    EXPECT_EQ(song().tracks.front().settings.instrument, assignedId);
    EXPECT_EQ(tracks_played_by(song(), createdId), std::vector<std::string>{"New Track"});
    pump_for(200);
    assigned.receiveWaiting();
    created.receiveWaiting();

    // Two quarter notes at 120 per minute, and the start of a third. The host starts the song
    // in its first block; a loaded machine may stretch the run and let more notes follow.
    main->prepare(48000.0, 512);
    const auto run = main->process(60000, test_host::steady_transport(true, 120.0), Pacing::realTime);

    const auto notes = notes_in(assigned.receiveWaiting());
    ASSERT_GE(notes.size(), 4u);
    for (int i = 0; i < 2; ++i)
    {
        const auto& on = notes[static_cast<std::size_t>(2 * i)];
        const auto& off = notes[static_cast<std::size_t>(2 * i + 1)];
        EXPECT_EQ(on.at("note_on").at("pitch"), firstFixturePitch + i) << on;
        EXPECT_EQ(on.at("note_on").at("velocity"), 101) << on; // 0.8 × 127, truncated
        EXPECT_EQ(off.at("note_off").at("pitch"), firstFixturePitch + i) << off;
        EXPECT_GT(off.at("note_off").at("timestamp").get<double>(), on.at("note_on").at("timestamp").get<double>());
    }
    // Time stamps go out as the player made them: from the song's start, after the host started
    // it, a quarter note apart.
    const auto firstMs = notes[0].at("note_on").at("timestamp").get<double>();
    const auto secondMs = notes[2].at("note_on").at("timestamp").get<double>();
    EXPECT_GE(firstMs, run.calls.front().calledMs);
    EXPECT_NEAR(secondMs - firstMs, 500.0, music::testing::latePeriodToleranceMs);
    EXPECT_THAT(notes_in(created.receiveWaiting()), ::testing::IsEmpty()) << "its track holds no notes";
}
} // namespace
} // namespace orbelane::music::track_plugins
