// Tessaro Main saved and restored from a host's own thread, as Linux hosts do, while Track
// plugins' requests edit the song on the message thread and an editor is open.

#include "TessaroMainFixtures.h"

#include "engine/TessaroMainAudioProcessor.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/TrackQueries.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/engine/link/PeerRequests.h"
#include "tests/engine/link/RawPeer.h"
#include "tests/support/HangingNotes.h"
#include "tests/support/PortLockEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orbelane::music
{
namespace
{
using nlohmann::json;
using track_plugins::testing::pump_until;
using track_plugins::testing::RawPeer;

constexpr int linkPort = 9010;
[[maybe_unused]] const auto* const linkPortLock = orbelane::testing::add_port_lock_environment(linkPort);

// An editor without a window that, like the views, reads the song on every change of the
// project, and holds a state of its own. It counts every call that reaches it on another
// thread than the message thread.
class WindowlessEditor : public juce::AudioProcessorEditor, public TessaroMainEditorState
{
public:
    explicit WindowlessEditor(TessaroMainAudioProcessor& processor)
        : juce::AudioProcessorEditor(processor),
          project(processor.project),
          projectChanged(project.changed.subscribe([this] { readSong(); }))
    {
        setSize(900, 600);
    }

    void commitTypedText() override { countOtherThread(); }

    json getUiState() override
    {
        countOtherThread();
        return state;
    }

    void restoreUiState(const json& restored) override
    {
        countOtherThread();
        state = restored;
    }

    json state;
    int changesSeen = 0;
    int tracksSeen = 0;
    std::atomic<int> callsOnOtherThreads{0};

private:
    void readSong()
    {
        countOtherThread();
        ++changesSeen;
        tracksSeen = static_cast<int>(query<Song>(project.song, full_song{}).tracks.size());
    }

    void countOtherThread()
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++callsOnOtherThreads;
    }

    Project& project;
    Event::Subscription projectChanged;
};

// A Track plugin that, once identified, asks for its track again and again from a thread of
// its own, and reads away whatever Main sends it.
class RequestingPeer
{
public:
    RequestingPeer() : peer(linkPort)
    {
        peer.send(track_plugins::testing::identify(id));
        thread = std::thread([this] { run(); });
    }

    ~RequestingPeer()
    {
        stopping = true;
        thread.join();
    }

    const std::string id = track_plugins::testing::new_instance_id();

private:
    void run()
    {
        for (auto round = 0; !stopping; ++round)
        {
            if (round % 2 == 0)
                peer.send(track_plugins::testing::assign(TrackHandle{}));
            else
                peer.send(track_plugins::testing::auto_create("Bass"));
            while (track_plugins::testing::is_readable(peer))
                peer.receivePayload();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    RawPeer peer;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

class TessaroMainThreads : public ::testing::Test
{
protected:
    TessaroMainThreads()
        : processor([](TessaroMainAudioProcessor& owner) { return new WindowlessEditor(owner); })
    {
    }

    void SetUp() override { ASSERT_TRUE(processor.outputs.isTrackLinkListening()); }

    ~TessaroMainThreads() override
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted(editor.get());
            editor.reset();
        }
    }

    WindowlessEditor& openEditor()
    {
        editor.reset(processor.createEditorIfNeeded());
        return dynamic_cast<WindowlessEditor&>(*editor);
    }

    // Runs the work on a thread of the host's while this, the message thread, runs its loop.
    void onHostThread(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread host([&] {
            work();
            done = true;
        });
        pump_until([&] { return done.load(); }, 120000);
        host.join();
    }

    json save()
    {
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        return json::parse(testing::text_of(saved));
    }

    void restore(const json& state)
    {
        const auto bytes = testing::bytes_of(state);
        processor.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
    }

    Song songNow() { return query<Song>(processor.project.song, full_song{}); }

    TessaroMainAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F(TessaroMainThreads, HostThreadRestoresAndSavesMeetTrackPluginRequestsOnlyOnTheMessageThread)
{
    auto& window = openEditor();
    const RequestingPeer peer;
    // The requests edit the song before the host starts, and go on while it restores and saves.
    ASSERT_TRUE(pump_until([&] { return query<std::string>(processor.project.song, instrument_of{std::nullopt}) == peer.id; }));

    constexpr int rounds = 40;
    std::vector<Song> restored;
    std::vector<Song> inEffect;
    std::vector<json> saved;
    const auto changesBefore = window.changesSeen;
    onHostThread([&] {
        for (auto round = 0; round < rounds; ++round)
        {
            restored.push_back(testing::quarter_note_song("direct_midi_out", 1 + round % 5));
            restore(testing::plugin_state(restored.back(), true, {{"round", round}}));
            inEffect.push_back(songNow());
            saved.push_back(save());
        }
    });

    EXPECT_EQ(window.callsOnOtherThreads, 0) << "the project's change event or the editor reached the host's thread";
    EXPECT_GT(window.changesSeen - changesBefore, rounds) << "no request was applied while the host restored";
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(rounds));
    for (auto round = 0; round < rounds; ++round)
    {
        // Requests may have changed the tracks since; they never change the sections.
        EXPECT_EQ(inEffect[round].sections, restored[round].sections) << "round " << round;
        EXPECT_EQ(saved[round].at("project").get<Song>().sections, restored[round].sections) << "round " << round;
        EXPECT_EQ(saved[round].at("ui_state"), (json{{"round", round}})) << "round " << round;
    }
}

// The message thread may be waiting for the host's thread. The host's calls then return
// after a bounded wait, and a save holds the restore that the message thread applies later.
TEST_F(TessaroMainThreads, AMessageThreadWaitingForTheHostNeitherDeadlocksNorLosesTheRestore)
{
    auto& window = openEditor();
    window.state = {{"width", 1100}};
    const auto before = songNow();
    const auto song = testing::quarter_note_song("direct_midi_out", 3);
    const json uiState{{"width", 700}};

    json saved;
    std::thread host([&] {
        restore(testing::plugin_state(song, false, uiState));
        saved = save();
    });
    host.join();

    EXPECT_EQ(saved.at("project"), json(song));
    EXPECT_EQ(saved.at("ui_state"), uiState);
    EXPECT_FALSE(saved.at("plugin_state").at("link_transport_to_host").get<bool>());
    EXPECT_EQ(json(songNow()), json(before)) << "the song changed off the message thread";

    EXPECT_TRUE(pump_until([&] { return songNow() == song && window.state == uiState; }));
    EXPECT_EQ(save().at("project"), json(song));
    EXPECT_EQ(window.callsOnOtherThreads, 0);
}

// A host's audio thread that renders offline and goes back to real time again and again while
// the player's timer runs and the user moves the position: the timeline changes hands without a
// race, and when the host stops no key of the direct MIDI output is left on.
TEST_F(TessaroMainThreads, OfflineAndRealTimeBlocksTakeTurnsWithTheTimer)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    testing::PlayingHead playHead;
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    // Notes nearly a quarter long: at almost any switch one sounds.
    auto song = testing::quarter_note_song("direct_midi_out", 64);
    for (auto& note : std::get<Clips>(song.sections.front().children).clipByTrack.begin()->second)
        note.length = durations::quarter_note - durations::thirty_second_note;
    processor.project.replaceSong(song);

    std::vector<juce::MidiMessage> output;
    const auto runBlocks = [&](int count, bool offline) {
        processor.setNonRealtime(offline);
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer midi;
        for (auto i = 0; i < count; ++i)
        {
            midi.clear();
            processor.processBlock(audio, midi);
            for (const auto event : midi)
                output.push_back(event.getMessage());
            if (!offline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    onHostThread([&] {
        for (auto turn = 0; turn < 6; ++turn)
        {
            runBlocks(300, true);
            processor.player.position = MusicalTime{turn * 1000};
            runBlocks(40, false);
        }
        playHead.playing = false;
        runBlocks(5, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        runBlocks(5, false);
    });
    processor.releaseResources();

    EXPECT_GT(orbelane::testing::note_ons(output), 20);
    EXPECT_EQ(orbelane::testing::hanging_notes(output), "");
}
} // namespace
} // namespace orbelane::music
