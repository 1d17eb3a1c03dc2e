/*
 * Checks how notes reach their outputs. DirectMidiOut writes channel-one MIDI messages into a
 * MidiOutputQueue, and the queued helper drains that queue to recover each message and its time.
 * Outputs picks a destination from the instrument string: the registered direct output, or a
 * FakeTrackPlugins that records what it is sent. The tests also cover how Outputs sorts instrument
 * strings into kinds, which outputs it lists as available, and the popup menu built from that
 * list. Each Outputs test must build its Outputs through withTrackPlugins or withoutTrackPlugins
 * before using it.
 */
#include "PlayerTestSupport.h"

#include "engine/DirectMidiOut.h"
#include "engine/MidiOutputQueue.h"
#include "engine/Outputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orbelane::music
{
namespace
{
using testing::ManualClock;

// One call the fake received; note-offs are recorded with velocity 0 so both calls compare as one
// type.
struct Sent
{
    bool on = false;
    std::string id;
    int pitch = 0;
    int velocity = 0;
    double timeMs = 0.0;

    friend bool operator==(const Sent&, const Sent&) = default;
};

// Track plugins as the link would show them: a fixed set of connected ids that records what
// it is sent.
class FakeTrackPlugins : public TrackPluginOutputs
{
public:
    explicit FakeTrackPlugins(std::vector<std::pair<std::string, std::string>> instances)
        : instances(std::move(instances))
    {
    }

    // Calls for ids outside instances are dropped, so a note routed to an unknown id leaves sent
    // unchanged.
    void noteOn(const std::string& id, int pitch, int velocity, double timeMs) override
    {
        if (isConnected(id))
            sent.push_back({true, id, pitch, velocity, timeMs});
    }
    void noteOff(const std::string& id, int pitch, double timeMs) override
    {
        if (isConnected(id))
            sent.push_back({false, id, pitch, 0, timeMs});
    }
    // Records every sync whatever the connection state, so a test can check that Outputs forwarded
    // it.
    void sessionSync(double timeMs) override { syncs.push_back(timeMs); }
    std::vector<std::pair<std::string, std::string>> connectedInstances() const override { return instances; }
    bool isConnected(const std::string& id) const override
    {
        for (const auto& [name, instanceId] : instances)
            if (instanceId == id)
                return true;
        return false;
    }
    // Tests call notify on this event directly to act as a change in the link.
    Event& changed() override { return changedEvent; }
    bool isListening() const override { return listening; }

    // Tests flip this to false to check that Outputs reads the link's state on each call rather
    // than once.
    bool listening = true;

    // Pairs of display name and instance id; isConnected matches only the id, the second member of
    // each pair.
    std::vector<std::pair<std::string, std::string>> instances;
    std::vector<Sent> sent;
    std::vector<double> syncs;
    Event changedEvent;
};

// The id of the single instance the fake reports as connected.
const std::string pluginId = "0123456789abcdef0123456789abcdef";

// A drained message together with the time it was due, rebuilt from its sample position.
struct Queued
{
    double dueMs;
    juce::MidiMessage message;
};

// Everything the queue holds due from startMs on, with its due time: drained into one long
// block of a millisecond per sample, where the placement rule puts a note-on one sample after
// its time and a note-off one sample before.
std::vector<Queued> queued(MidiOutputQueue& queue, double startMs = 0.0)
{
    constexpr int numSamples = 1'000'000;
    juce::MidiBuffer block;
    // A window of a million samples at one millisecond each covers every event a test queues from
    // startMs on.
    queue.drainIntoBlock(block, BlockWindow{startMs, startMs + numSamples, 1.0, numSamples});
    std::vector<Queued> messages;
    for (const auto metadata : block)
    {
        const auto message = metadata.getMessage();
        // Counts a note-on with velocity 0 as a note-off too. Example: a note-on due at 1000 sits
        // at sample 1001 and gives back 1001 - 1 = 1000; a note-off due at 1500 sits at 1499 and
        // gives back 1499 + 1 = 1500.
        const auto nudge = message.isNoteOff(true) ? -1.0 : 1.0;
        messages.push_back({startMs + metadata.samplePosition - nudge, message});
    }
    return messages;
}

// queue is declared before out so that it exists when out is built from it, because members are
// initialized in declaration order.
class DirectMidiOutTest : public ::testing::Test
{
protected:
    MidiOutputQueue queue;
    DirectMidiOut out = direct_midi_out_into(queue);
};

TEST_F(DirectMidiOutTest, NamesItselfAndQueuesChannelOneNotesStampedWithTheirTime)
{
    EXPECT_EQ(out.name, "Direct Midi Out");
    EXPECT_EQ(out.id, "direct_midi_out");

    out.noteOn(60, 1.0f, 1000.0);
    out.noteOff(60, 1500.0);

    const auto messages = queued(queue);
    ASSERT_EQ(messages.size(), 2u);
    // Status byte 0x90 is a note-on and 0x80 a note-off, both on channel one; a velocity of 1.0
    // becomes 127.
    EXPECT_EQ(messages[0].message.getRawData()[0], 0x90);
    EXPECT_EQ(messages[0].message.getNoteNumber(), 60);
    EXPECT_EQ(messages[0].message.getVelocity(), 127);
    EXPECT_EQ(messages[0].dueMs, 1000.0);
    EXPECT_EQ(messages[1].message.getRawData()[0], 0x80);
    EXPECT_EQ(messages[1].message.getNoteNumber(), 60);
    EXPECT_EQ(messages[1].message.getVelocity(), 0);
    EXPECT_EQ(messages[1].dueMs, 1500.0);
}

TEST_F(DirectMidiOutTest, KeepsTheLowSevenBitsOfAPitch)
{
    // The low seven bits of 200 give 72, and for -1 in two's complement they give 127.
    out.noteOn(200, 1.0f, 1000.0);
    out.noteOff(-1, 1100.0);

    const auto messages = queued(queue);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message.getNoteNumber(), 200 & 0x7F);
    EXPECT_EQ(messages[1].message.getNoteNumber(), 127);
}

TEST_F(DirectMidiOutTest, StampsANoteDueNowWithTheCurrentTime)
{
    ManualClock clock;
    // A note at time 0 is expected to carry the manual clock's current time; the window opens 100
    // ms earlier so that time falls inside it.
    out.noteOn(60, 1.0f, 0.0);

    const auto messages = queued(queue, clock.now - 100.0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].dueMs, clock.now);
}

class DirectMidiVelocity : public ::testing::TestWithParam<std::tuple<float, int>>
{
};

TEST_P(DirectMidiVelocity, RoundsToTheNearestByteHalvesToEvenWithinTheMidiRange)
{
    const auto [velocity, expected] = GetParam();
    EXPECT_EQ(midi_velocity_rounded(velocity), expected);

    MidiOutputQueue queue;
    direct_midi_out_into(queue).noteOn(60, velocity, 1000.0);
    const auto messages = queued(queue);
    ASSERT_EQ(messages.size(), 1u);
    // Byte 2 of the raw message is the velocity, so the queued note must show the same rounding as
    // the helper.
    EXPECT_EQ(messages[0].message.getRawData()[2], expected);
}

const float oneIn254 = 1.0f / 254.0f;

// 0.5 × 127 = 63.5 rounds to the even 64; values outside 0 to 1 and NaN are expected to clamp to
// 127 or 0.
INSTANTIATE_TEST_SUITE_P(Velocities, DirectMidiVelocity,
                         ::testing::Values(std::make_tuple(1.0f, 127), std::make_tuple(0.5f, 64),
                                           std::make_tuple(0.0f, 0),
                                           // 1/254 × 127 is exactly one half: even is 0.
                                           std::make_tuple(oneIn254, 0),
                                           std::make_tuple(std::nextafter(oneIn254, 1.0f), 1),
                                           std::make_tuple(std::nextafter(oneIn254, 0.0f), 0),
                                           std::make_tuple(2.5f, 127), std::make_tuple(-1.0f, 0),
                                           std::make_tuple(std::numeric_limits<float>::quiet_NaN(), 0)));

// Outputs over a project whose song uses no SoundFont, so nothing loads.
class OutputsTest : public ::testing::Test
{
protected:
    OutputsTest() { project.replaceSong(Song{}); }

    // plugins is kept as a raw pointer into the fake before ownership moves into Outputs. It is
    // only usable while outputs holds that Outputs, because a later call to either builder resets
    // outputs and destroys it.
    Outputs& withTrackPlugins()
    {
        auto fake = std::make_unique<FakeTrackPlugins>(
            std::vector<std::pair<std::string, std::string>>{{"Instance 0123", pluginId}});
        plugins = fake.get();
        outputs = std::make_unique<Outputs>(project, std::move(fake));
        return *outputs;
    }

    Outputs& withoutTrackPlugins()
    {
        outputs = std::make_unique<Outputs>(project);
        return *outputs;
    }

    // outputs is declared last, so it is destroyed before the project and the queue it was built
    // with.
    Project project;
    MidiOutputQueue queue;
    FakeTrackPlugins* plugins = nullptr;
    std::unique_ptr<Outputs> outputs;
};

// Only an exact instrument string reaches an output. A SoundFont that was not loaded, an id that
// is not connected and an empty string all produce nothing, either in the queue or in the fake.
TEST_F(OutputsTest, RoutesEachNoteOnlyToTheOutputWhoseKeyIsTheInstrument)
{
    auto& out = withTrackPlugins();
    out.registerDirectMidiOut(direct_midi_out_into(queue));

    out.noteOn("direct_midi_out", 60, 1.0f, 1000.0);
    out.noteOn(pluginId, 62, 0.5f, 1001.0);
    out.noteOff(pluginId, 62, 1002.0);
    out.noteOff("direct_midi_out", 60, 1003.0);
    out.noteOn("Missing.sf2", 64, 1.0f, 1004.0);
    out.noteOn("ffffffffffffffffffffffffffffffff", 64, 1.0f, 1005.0);
    out.noteOn("", 64, 1.0f, 1006.0);

    const auto messages = queued(queue);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].message.isNoteOn());
    EXPECT_EQ(messages[0].dueMs, 1000.0);
    EXPECT_TRUE(messages[1].message.isNoteOff());
    EXPECT_EQ(messages[1].dueMs, 1003.0);
    // 0.5 × 127 = 63.5 goes to a Track plugin truncated.
    EXPECT_EQ(plugins->sent, (std::vector<Sent>{{true, pluginId, 62, 63, 1001.0}, {false, pluginId, 62, 0, 1002.0}}));
}

TEST_F(OutputsTest, PlaysNothingDirectBeforeTheDirectOutputIsRegistered)
{
    auto& out = withoutTrackPlugins();
    out.noteOn("direct_midi_out", 60, 1.0f, 1000.0);

    // With no direct output registered, a note for its id is dropped instead of being queued.
    EXPECT_FALSE(out.directMidiOut().has_value());
    EXPECT_TRUE(queued(queue).empty());
}

TEST_F(OutputsTest, RegisteringTheDirectOutputAnnouncesAChange)
{
    auto& out = withoutTrackPlugins();
    auto changes = 0;
    const auto subscription = out.changed.subscribe([&changes] { ++changes; });

    // Registering is expected to fire changed exactly once, and a subscriber sees the output at
    // once.
    out.registerDirectMidiOut(direct_midi_out_into(queue));

    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(out.directMidiOut().has_value());
    EXPECT_EQ(out.directMidiOut()->id, "direct_midi_out");
}

TEST_F(OutputsTest, PassesTrackPluginChangesAndSessionSyncsOn)
{
    auto& out = withTrackPlugins();
    auto changes = 0;
    const auto subscription = out.changed.subscribe([&changes] { ++changes; });

    // A change notified by the link must come out through Outputs::changed, and a session sync
    // must pass through to the link unchanged.
    plugins->changedEvent.notify();
    out.sessionSync(1234.0);

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(plugins->syncs, std::vector<double>{1234.0});
}

TEST_F(OutputsTest, ClassifiesInstrumentStrings)
{
    auto& out = withTrackPlugins();
    out.registerDirectMidiOut(direct_midi_out_into(queue));

    // The expected kinds show that the .sf2 suffix counts only in lower case and only at the end
    // of the name, so a name with more dots still counts as a SoundFont.
    const std::map<std::string, int> expected{
        {"built_in_grand_piano", output_kind::soundfont},
        {"Strings.sf2", output_kind::soundfont},
        {"Strings.SF2", output_kind::none},
        {"Organ.old.sf2", output_kind::soundfont},
        {"direct_midi_out", output_kind::directMidi},
        {pluginId, output_kind::trackPlugin},
        {"ffffffffffffffffffffffffffffffff", output_kind::none},
        {"", output_kind::none},
    };
    for (const auto& [instrument, kind] : expected)
        EXPECT_EQ(out.outputKind(instrument), kind) << instrument;
}

TEST_F(OutputsTest, DirectMidiIsNoKindUntilRegistered)
{
    EXPECT_EQ(withoutTrackPlugins().outputKind("direct_midi_out"), output_kind::none);
}

TEST_F(OutputsTest, OffersTheSoundFontsOnlyWhenTheyAreTheDefault)
{
    auto& out = withTrackPlugins();
    out.registerDirectMidiOut(direct_midi_out_into(queue));

    auto available = out.availableOutputs();
    // The size is asserted before any indexing because operator[] on the map would insert a
    // missing kind and hide its absence.
    ASSERT_EQ(available.size(), 3u);
    ASSERT_FALSE(available[output_kind::soundfont].empty());
    EXPECT_EQ(available[output_kind::soundfont].front(),
              (std::pair<std::string, std::string>{"Grand Piano", "built_in_grand_piano"}));
    EXPECT_EQ(available[output_kind::directMidi],
              (Outputs::OutputList{{"Direct Midi Out", "direct_midi_out"}}));
    EXPECT_EQ(available[output_kind::trackPlugin], (Outputs::OutputList{{"Instance 0123", pluginId}}));

    // Turning off the default built-in instrument removes the soundfont kind entirely rather than
    // leaving it with an empty list.
    out.useBuiltInInstrumentByDefault = false;
    available = out.availableOutputs();
    EXPECT_FALSE(available.contains(output_kind::soundfont));
}

TEST_F(OutputsTest, ListTheTrackPluginKindOnlyWithALink)
{
    EXPECT_TRUE(withTrackPlugins().availableOutputs().contains(output_kind::trackPlugin));

    // With no link and no registered direct output, neither kind is listed.
    const auto available = withoutTrackPlugins().availableOutputs();
    EXPECT_FALSE(available.contains(output_kind::trackPlugin));
    EXPECT_FALSE(available.contains(output_kind::directMidi));
}

TEST_F(OutputsTest, ServeTheTrackLinkOnlyWhileTheirTrackPluginsListen)
{
    EXPECT_FALSE(withoutTrackPlugins().isTrackLinkListening());
    auto& linked = withTrackPlugins();
    EXPECT_TRUE(linked.isTrackLinkListening());
    plugins->listening = false;
    // The answer follows the link's listening flag on each call.
    EXPECT_FALSE(linked.isTrackLinkListening());
}

// A leaf of a popup menu, with any submenu titles joined before it by " > ".
struct MenuItem
{
    std::string path;
    bool ticked = false;

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
    friend std::ostream& operator<<(std::ostream& out, const MenuItem& item)
    {
        return out << item.path << (item.ticked ? " [x]" : "");
    }
};

// Walks the menu depth first and records only leaves, giving each the path of its submenus.
// actions grows in step with items, so actions[i] belongs to items[i]. Every leaf is expected to
// be enabled.
void collect_items(const juce::PopupMenu& menu, const std::string& prefix, std::vector<MenuItem>& items,
                   std::vector<std::function<void()>>& actions)
{
    for (juce::PopupMenu::MenuItemIterator iterator(menu); iterator.next();)
    {
        const auto& item = iterator.getItem();
        const auto path = prefix + item.text.toStdString();
        if (item.subMenu != nullptr)
        {
            collect_items(*item.subMenu, path + " > ", items, actions);
            continue;
        }
        EXPECT_TRUE(item.isEnabled) << path;
        items.push_back({path, item.isTicked});
        actions.push_back(item.action);
    }
}

TEST(OutputMenu, ListsTheOutputsTicksTheCurrentOneAndSelectsByInstrumentString)
{
    const Outputs::AvailableOutputs available{
        {output_kind::soundfont, {{"Grand Piano", "built_in_grand_piano"}, {"Strings", "Strings.sf2"}}},
        {output_kind::directMidi, {{"Direct Midi Out", "direct_midi_out"}}},
        {output_kind::trackPlugin, {{"Instance 0123", pluginId}}},
    };
    std::vector<std::string> chosen;
    const auto menu = Outputs::buildOutputMenu(available, "Strings.sf2",
                                               [&chosen](const std::string& instrument) { chosen.push_back(instrument); });

    std::vector<MenuItem> items;
    std::vector<std::function<void()>> actions;
    collect_items(menu, "", items, actions);
    // The expected order is the direct output, then the Track Plugin submenu with auto-connect
    // ahead of the instances, then the built-in instruments. Only the item whose string equals the
    // current instrument is ticked.
    EXPECT_EQ(items, (std::vector<MenuItem>{
                         {"Tessaro Main Midi Out", false},
                         {"Tessaro Track Plugin > Auto-connect to next plugin instance", false},
                         {"Tessaro Track Plugin > Instance 0123", false},
                         {"Built-In Instruments > Grand Piano", false},
                         {"Built-In Instruments > Strings", true},
                     }));
    // Calling every action in menu order must report the instrument strings in that order;
    // auto-connect chooses the empty string.
    for (const auto& action : actions)
        action();
    EXPECT_EQ(chosen, (std::vector<std::string>{"direct_midi_out", "", pluginId, "built_in_grand_piano",
                                                "Strings.sf2"}));
}

TEST(OutputMenu, WithoutOtherOutputsOffersOnlyAutoConnectTickedForAnEmptyInstrument)
{
    // With no instances listed, the submenu still offers auto-connect, and it is ticked because
    // the current instrument is empty.
    const Outputs::AvailableOutputs available{{output_kind::trackPlugin, {}}};
    const auto menu = Outputs::buildOutputMenu(available, "", [](const std::string&) {});

    std::vector<MenuItem> items;
    std::vector<std::function<void()>> actions;
    collect_items(menu, "", items, actions);
    EXPECT_EQ(items, (std::vector<MenuItem>{{"Tessaro Track Plugin > Auto-connect to next plugin instance", true}}));
}

TEST(OutputMenu, WithoutATrackLinkOffersNoTrackPluginSubmenu)
{
    // When the trackPlugin kind is absent, no submenu is built, so an empty current instrument
    // ticks nothing.
    const Outputs::AvailableOutputs available{{output_kind::soundfont, {{"Grand Piano", "built_in_grand_piano"}}}};
    const auto menu = Outputs::buildOutputMenu(available, "", [](const std::string&) {});

    std::vector<MenuItem> items;
    std::vector<std::function<void()>> actions;
    collect_items(menu, "", items, actions);
    EXPECT_EQ(items, (std::vector<MenuItem>{{"Built-In Instruments > Grand Piano", false}}));
}
} // namespace
} // namespace orbelane::music
