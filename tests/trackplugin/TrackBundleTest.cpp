/*
 * Loads the built Tessaro Track bundle in a test host and checks it as a DAW would see it. This
 * covers its description, factory entry and accepted bus layouts, its audio and MIDI pass-through,
 * and its connection schedule to linkPort (first attempt one second after loading, then every half
 * second). It also covers its state, which is its 16-byte id, and what restoring that state does.
 * A FakeMain on linkPort drives track assignment and timed notes. The editor is checked by
 * counting near-white pixels in bands of rows of snapshots, which are saved as PNG files.
 */
#include "engine/link/LinkMessage.h"
#include "engine/link/LinkPayloads.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/PluginHost.h"
#include "tests/host/Vst3Factory.h"
#include "tests/host/WindowCapture.h"
#include "tests/trackplugin/FakeMain.h"
#include "tests/trackplugin/StrangerListener.h"
#include "tests/trackplugin/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace orbelane::music::track_plugins
{
namespace
{
using namespace std::chrono_literals;
using test_host::PluginHost;
using testing::FakeMain;
using testing::linkPort;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

std::string id_text(const juce::MemoryBlock& state)
{
    // Reads the first 16 bytes of the state as a juce::Uuid's raw data and returns its text.
    return juce::Uuid(static_cast<const juce::uint8*>(state.getData())).toString().toStdString();
}

std::string uuid_of(const testing::ReceivedMessage& identify)
{
    return identify.message.payload.at("uuid").get<std::string>();
}

class TrackBundleTest : public testing::HoldingTheLinkPort<>
{
protected:
    // Each call builds a fresh instance from the bundle, so every test starts with a new id and
    // connection schedule.
    static std::unique_ptr<PluginHost> load() { return std::make_unique<PluginHost>(testing::bundle_of(TRACK_PLUGIN_FILE)); }
};

TEST_F(TrackBundleTest, IsAPassThroughInstrumentWithMidiInAndOut)
{
    const auto host = load();
    const auto& description = host->description();

    EXPECT_EQ(description.name, "Tessaro Track");
    EXPECT_EQ(description.manufacturerName, "orbelane");
    EXPECT_EQ(description.version, "2.2.0");
    EXPECT_EQ(description.category, "Instrument");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
    auto& plugin = host->plugin();
    EXPECT_EQ(plugin.getName(), "Tessaro Track");
    EXPECT_TRUE(plugin.acceptsMidi());
    EXPECT_TRUE(plugin.producesMidi());
    EXPECT_EQ(plugin.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(plugin.getBus(false, 0)->getName(), "Output");
}

// Read from the factory as a host does, without making an instance.
TEST(TrackBundleFactory, ExportsOneInstrumentComponentClassUnderItsCodes)
{
    const auto factory = test_host::read_vst3_factory(juce::File(TRACK_PLUGIN_FILE));
    ASSERT_TRUE(factory.has_value());
    ASSERT_EQ(factory->components.size(), 1u);
    const auto& component = factory->components.front();
    EXPECT_EQ(component.name, "Tessaro Track");
    EXPECT_EQ(component.vendor, "orbelane");
    EXPECT_EQ(component.version, "2.2.0");
    EXPECT_EQ(component.subCategories, "Instrument");
    EXPECT_EQ(component.classId, test_host::juce_component_class_id("Orbn", "TsrT"));
}

TEST_F(TrackBundleTest, RunsMonoOrStereoWithTheInputEqualToTheOutputOnly)
{
    const auto host = load();
    using Set = juce::AudioChannelSet;
    const auto layout = [](Set input, Set output) {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(input);
        buses.outputBuses.add(output);
        return buses;
    };

    EXPECT_NO_THROW(host->prepare(sampleRate, blockSize, layout(Set::mono(), Set::mono())));
    EXPECT_NO_THROW(host->prepare(sampleRate, blockSize, layout(Set::stereo(), Set::stereo())));
    // Any input that differs from the output, or any layout beyond stereo, makes prepare throw.
    EXPECT_THROW(host->prepare(sampleRate, blockSize, layout(Set::mono(), Set::stereo())), std::runtime_error);
    EXPECT_THROW(host->prepare(sampleRate, blockSize, layout(Set::create5point1(), Set::create5point1())),
                 std::runtime_error);
}

TEST_F(TrackBundleTest, MakesItsFirstAttemptOneSecondAfterItIsBuiltAndIdentifiesWithItsState)
{
    FakeMain main(linkPort);
    const auto beforeLoading = std::chrono::steady_clock::now();
    const auto host = load();
    const auto loaded = std::chrono::steady_clock::now();

    const auto accepted = main.waitForConnection(1, 5000);
    const auto identify = main.waitFor("identify");

    ASSERT_TRUE(accepted);
    EXPECT_GE(testing::elapsed_ms(beforeLoading, *accepted), 1000ms);
    // The first connection comes no sooner than one second after loading began, and no later than
    // 1400 ms after loading finished (one second plus 400 ms of slack).
    EXPECT_LE(testing::elapsed_ms(loaded, *accepted), 1400ms);
    ASSERT_TRUE(identify);
    EXPECT_EQ(uuid_of(*identify), id_text(host->pluginState()));
}

// A listener of another user sees every attempt and is never talked to.
TEST_F(TrackBundleTest, MakesItsAttemptsOneSecondAfterItIsBuiltAndEveryHalfSecondThen)
{
    if (!testing::StrangerListener::canRun())
        GTEST_SKIP() << "listening as another user needs root";
    testing::StrangerListener stranger(linkPort);
    ASSERT_TRUE(stranger.isListening());
    const auto beforeLoading = std::chrono::steady_clock::now();
    const auto host = load();
    const auto loaded = std::chrono::steady_clock::now();
    // 2800 ms holds the attempt at about one second and those every half second after it, so at
    // least three visits are expected.
    testing::pump_for(2800);

    const auto visits = stranger.stop();
    ASSERT_GE(visits.size(), 3u);
    EXPECT_GE(testing::elapsed_ms(beforeLoading, visits[0].acceptedAt), 1000ms);
    EXPECT_LE(testing::elapsed_ms(loaded, visits[0].acceptedAt), 1400ms);
    for (size_t i = 0; i < visits.size(); ++i)
    {
        EXPECT_FALSE(visits[i].sentBytes) << "visit " << i;
        if (i > 0)
        {
            EXPECT_GE(testing::elapsed_ms(visits[i - 1].acceptedAt, visits[i].acceptedAt), 480ms) << "visit " << i;
            // Half a second between visits, from 20 ms early to 250 ms late.
            EXPECT_LE(testing::elapsed_ms(visits[i - 1].acceptedAt, visits[i].acceptedAt), 750ms) << "visit " << i;
        }
    }
}

TEST_F(TrackBundleTest, ConnectsWithinAnAttemptOnceMainListens)
{
    const auto host = load();
    // The attempt at one second has failed by now, and the instance is waiting to retry.
    testing::pump_for(1750);

    FakeMain main(linkPort);
    const auto listening = std::chrono::steady_clock::now();
    const auto accepted = main.waitForConnection(1, 3000);

    ASSERT_TRUE(accepted);
    // 900 ms leaves room for the next half-second attempt only, not for one after it.
    EXPECT_LE(testing::elapsed_ms(listening, *accepted), 900ms);
    EXPECT_TRUE(main.waitFor("identify"));
}

TEST_F(TrackBundleTest, ReconnectsWithTheSameIdWhenMainComesBack)
{
    const auto host = load();
    auto main = std::make_unique<FakeMain>(linkPort);
    const auto first = main->waitFor("identify");
    ASSERT_TRUE(first);

    main.reset();
    // Long enough for at least two attempts to fail while Main is gone.
    testing::pump_for(1200);
    main = std::make_unique<FakeMain>(linkPort);
    const auto again = main->waitFor("identify", 1, 3000);

    ASSERT_TRUE(again);
    EXPECT_EQ(uuid_of(*again), uuid_of(*first));
}

TEST_F(TrackBundleTest, ItsSavedStateIsItsIdAndARestoredInstanceIdentifiesWithIt)
{
    juce::MemoryBlock saved;
    juce::MemoryBlock hostSaved;
    {
        const auto original = load();
        saved = original->pluginState();
        hostSaved = original->state();
    }
    // The plugin's own state is exactly the 16 raw bytes of its id.
    ASSERT_EQ(saved.getSize(), 16u);

    // Main starts listening once the state is restored: on a loaded machine the first attempt,
    // a second after the instance is built, may come before the host gets to restore it.
    const auto restored = load();
    restored->setState(hostSaved);
    FakeMain main(linkPort);
    const auto identify = main.waitFor("identify");

    ASSERT_TRUE(identify);
    EXPECT_EQ(uuid_of(*identify), id_text(saved));
    EXPECT_EQ(restored->pluginState(), saved);
    // The restore came before the first connection, so nothing is reported as restored after
    // connecting.
    EXPECT_TRUE(main.received("track_plugin_did_restore_id_after_initial_connect").empty());
}

TEST_F(TrackBundleTest, ARestoreWhileConnectedIsToldToMainAndAWrongSizedStateIsIgnored)
{
    FakeMain main(linkPort);
    const auto host = load();
    ASSERT_TRUE(main.waitFor("identify"));
    const auto before = host->pluginState();

    juce::MemoryBlock tooShort(before.getData(), 15);
    // A 15-byte state is ignored and the id stays as it was.
    host->setPluginState(tooShort);
    EXPECT_EQ(host->pluginState(), before);

    const juce::Uuid other;
    const juce::MemoryBlock otherState(other.getRawData(), 16);
    host->setPluginState(otherState);
    // A restore of a 16-byte state while connected is told to Main, with the new id as text.
    const auto restore = main.waitFor("track_plugin_did_restore_id_after_initial_connect");

    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->message.payload.at("restored_uuid"), other.toString().toStdString());
    EXPECT_EQ(host->pluginState(), otherState);
}

TEST_F(TrackBundleTest, TakesAFreeTrackOrAsksForANewOneOnce)
{
    FakeMain main(linkPort);
    const auto host = load();
    ASSERT_TRUE(main.waitFor("identify"));
    const auto own = id_text(host->pluginState());
    const TrackInfo chordTrack{TrackHandle{}, "Chord Track", "built_in_grand_piano"};

    // Bass, with an empty third field, is free and gets taken. The chord track's third field is
    // not empty, so it is passed over.
    main.send(list_available_tracks_message({chordTrack, {TrackHandle{3}, "Bass", ""}}));
    const auto assign = main.waitFor("assign_track");
    ASSERT_TRUE(assign);
    EXPECT_EQ(assign->message.payload, nlohmann::json::parse(R"({"track":{"trackId":3}})"));

    // With no free track, the first list brings a request for a new one; the second list arrives
    // while that answer is still pending.
    main.send(list_available_tracks_message({chordTrack}));
    main.send(list_available_tracks_message({chordTrack}));
    const auto create = main.waitFor("auto_create_and_assign_track");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->message.payload, nlohmann::json::parse(R"({"track_name":"New Track"})"));

    // The second list changes nothing: the answer to the first has not come yet.
    main.send(id_already_taken_message(own));
    // The second identify is sent after both lists, so waiting for it gives the second list time
    // to be handled before the count is checked.
    ASSERT_TRUE(main.waitFor("identify", 2));
    EXPECT_EQ(main.received("auto_create_and_assign_track").size(), 1u);
}

TEST_F(TrackBundleTest, LeavesAudioAndHostMidiAsTheyAre)
{
    const auto host = load();
    host->prepare(sampleRate, blockSize);
    juce::AudioBuffer<float> audio(2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample(channel, i, 0.5f * static_cast<float>(std::sin(0.05 * i + channel)));
    const juce::AudioBuffer<float> input(audio);
    juce::MidiBuffer midi;
    // noteOn on channel 3 is the raw status 0x92, then note 50 and velocity 77; it must come out
    // unchanged at sample 17.
    midi.addEvent(juce::MidiMessage::noteOn(3, 50, juce::uint8{77}), 17);

    host->plugin().processBlock(audio, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ(audio.getSample(channel, i), input.getSample(channel, i)) << channel << ", " << i;
    ASSERT_EQ(midi.getNumEvents(), 1);
    const auto event = *midi.begin();
    EXPECT_EQ(event.samplePosition, 17);
    EXPECT_EQ(event.getMessage().getRawDataSize(), 3);
    EXPECT_EQ(std::vector<juce::uint8>(event.data, event.data + 3), (std::vector<juce::uint8>{0x92, 50, 77}));
}

// A block stands for the blockSize samples up to the moment its callback reads the clock, and a
// note due at time t leaves with the block that covers t, at the sample that stands for t.
TEST_F(TrackBundleTest, PlaysReceivedNotesInTheAudioBlockThatCoversTheirTime)
{
    FakeMain main(linkPort);
    const auto host = load();
    ASSERT_TRUE(main.waitFor("identify"));
    host->prepare(sampleRate, blockSize);

    const auto start = test_host::wall_clock_ms();
    const double noteOnAt = start + 200.0;
    const double noteOffAt = start + 300.0;
    main.send(note_on_message({64, 100, noteOnAt}));
    main.send(note_off_message({64, 0, noteOffAt}));
    // This note is due a second before the start, so it must be dropped rather than played at
    // once.
    main.send(note_on_message({65, 100, start - 1000.0})); // too late to play
    // Half a second at 48 kHz is 24000 samples, or 50 blocks of 480 samples of 10 ms each, paced
    // in real time. The notes at 200 ms and 300 ms fall inside this span.
    const auto recording = host->process(static_cast<juce::int64>(0.5 * sampleRate), test_host::no_transport(),
                                         test_host::Pacing::realTime);

    ASSERT_EQ(recording.midi.size(), 2u);
    const auto& [onSample, on] = recording.midi[0];
    const auto& [offSample, off] = recording.midi[1];
    EXPECT_TRUE(on.isNoteOn());
    EXPECT_EQ(on.getNoteNumber(), 64);
    // Main's note is put out on MIDI channel 1.
    EXPECT_EQ(on.getChannel(), 1);
    EXPECT_TRUE(test_host::lies_in(noteOnAt, recording.clockSpanOf(onSample)));
    EXPECT_TRUE(off.isNoteOff());
    EXPECT_TRUE(test_host::lies_in(noteOffAt, recording.clockSpanOf(offSample)));
}

// Counts the pixels of a band of rows that are nearly white: the editor draws text in white on
// a dark blue field.
int white_pixels(const juce::Image& image, int fromRow, int toRow)
{
    int count = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.9f)
                ++count;
    return count;
}

// Compared exactly with getARGB, so the field's pixels must match this value to the bit.
constexpr juce::uint32 editorBlue = 0xff213577;

void save_snapshot(const juce::Image& image, const juce::String& name)
{
    test_host::save_png(image, juce::File::getCurrentWorkingDirectory().getChildFile(name + ".png"));
}

TEST_F(TrackBundleTest, TheEditorShowsTheIdUntilATrackIsAssignedThenTheTrackName)
{
    FakeMain main(linkPort);
    const auto host = load();
    ASSERT_TRUE(main.waitFor("identify"));

    const auto unassigned = host->snapshotEditor();
    save_snapshot(unassigned, "Tessaro Track editor, unassigned");
    ASSERT_EQ(unassigned.getWidth(), 310);
    ASSERT_EQ(unassigned.getHeight(), 160);
    // Points two pixels in from each corner of the 310 by 160 image, plus one on the top edge's
    // middle, must be the field colour.
    for (const auto& [x, y] : {std::pair{2, 2}, {307, 2}, {2, 157}, {307, 157}, {155, 5}})
        EXPECT_EQ(unassigned.getPixelAt(x, y).getARGB(), editorBlue) << x << ", " << y;
    EXPECT_GT(white_pixels(unassigned, 10, 50), 0) << "the ID line";
    // The lower band holds more white than the ID line, as the help text does.
    EXPECT_GT(white_pixels(unassigned, 50, 150), white_pixels(unassigned, 10, 50)) << "the help text";

    const auto own = id_text(host->pluginState());
    // The Bass entry carries this instance's own id, so the instance takes Bass as its track.
    main.send(list_available_tracks_message({{TrackHandle{}, "Chord Track", ""}, {TrackHandle{4}, "Bass", own}}));
    const auto assigned = host->snapshotEditor(1000);
    save_snapshot(assigned, "Tessaro Track editor, assigned to Bass");

    EXPECT_EQ(assigned.getPixelAt(2, 2).getARGB(), editorBlue);
    EXPECT_GT(white_pixels(assigned, 10, 40), 0) << "the first line";
    EXPECT_GT(white_pixels(assigned, 80, 110), 0) << "the track name";
    // Once a track is assigned, rows 120 to 150 stay empty.
    EXPECT_EQ(white_pixels(assigned, 120, 150), 0) << "nothing below the name";
    // The lower band must change once the track name replaces the help text.
    EXPECT_NE(white_pixels(assigned, 50, 150), white_pixels(unassigned, 50, 150));
}

// Tessaro Main gone, the instance keeps its track for when Main comes back, but says that no
// note can arrive meanwhile; back, Main's track list shows the track as before.
TEST_F(TrackBundleTest, TheEditorKeepsTheTrackButShowsTheLinkDownWhileMainIsGone)
{
    auto main = std::make_unique<FakeMain>(linkPort);
    const auto host = load();
    ASSERT_TRUE(main->waitFor("identify"));
    const auto own = id_text(host->pluginState());
    const auto tracks = list_available_tracks_message({{TrackHandle{}, "Chord Track", ""}, {TrackHandle{4}, "Bass", own}});
    main->send(tracks);
    const auto linked = host->snapshotEditor(1000);
    ASSERT_EQ(white_pixels(linked, 120, 150), 0) << "nothing below the name";

    main.reset();
    // With Main gone, the track name stays and a line about the link appears in rows 120 to 150.
    const auto down = host->snapshotEditor(2000);
    save_snapshot(down, "Tessaro Track editor, assigned to Bass, Main gone");
    EXPECT_GT(white_pixels(down, 10, 40), 0) << "the first line";
    EXPECT_GT(white_pixels(down, 60, 110), 0) << "the track name";
    EXPECT_GT(white_pixels(down, 120, 150), 0) << "the link is down";

    main = std::make_unique<FakeMain>(linkPort);
    ASSERT_TRUE(main->waitFor("identify", 1, 3000));
    // The list is sent again so that the instance is shown Bass on the new connection.
    main->send(tracks);
    const auto back = host->snapshotEditor(1000);
    // Back linked, the band below the name is empty again.
    EXPECT_EQ(white_pixels(back, 120, 150), 0) << "the link is up again";
    EXPECT_GT(white_pixels(back, 80, 110), 0) << "the track name";
}
} // namespace
} // namespace orbelane::music::track_plugins
