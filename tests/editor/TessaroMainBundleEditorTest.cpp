#include "tests/host/PluginHost.h"
#include "tests/support/PortLock.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Snapshots.h"
#include "tests/support/gui/XdoTool.h"

#include "model/NoteQueries.h"
#include "model/SongJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Tessaro Main's editor as a host shows it: the built bundle in the test host, its window on
// the X server, keys typed through the X server.
namespace orbelane::music::ui
{
namespace
{
using nlohmann::json;
using test_host::PluginHost;

constexpr int linkPort = 9010;
const juce::File bundle{TESSARO_MAIN_BUNDLE};

json plugin_state(PluginHost& host)
{
    const auto bytes = host.pluginState();
    return json::parse(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
}

void set_plugin_state(PluginHost& host, const json& state)
{
    const auto text = state.dump();
    host.setPluginState(juce::MemoryBlock(text.data(), text.size()));
}

json ui_state(PluginHost& host)
{
    return plugin_state(host).at("ui_state");
}

std::size_t notes_of_track(PluginHost& host, TrackHandle track)
{
    std::vector<Note> notes;
    all_notes_in_track{track}(plugin_state(host).at("project").get<Song>(), notes);
    return notes.size();
}

// Runs the work on a thread of the host's own while this thread runs the message loop, which
// is the editor's once the editor is open. The host locks its message loop while it calls.
void on_host_thread(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread hostThread([&] {
        work();
        done = true;
    });
    gui_test::pump_until([&] { return done.load(); }, 30000);
    hostThread.join();
}

juce::Point<int> size_of(const juce::Component& window)
{
    return {window.getWidth(), window.getHeight()};
}

class TessaroMainBundleEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testing::is_port_free(linkPort))
            GTEST_SKIP() << "port 9010 is in use by another program";
        host.emplace(bundle);
    }

    const orbelane::testing::PortLock portLock{linkPort};
    std::optional<PluginHost> host;
};

TEST_F(TessaroMainBundleEditorTest, OpensAt900By600ResizesWithinTheLimitsAndReopensAsItWasClosed)
{
    auto& window = host->openEditor();
    EXPECT_EQ(size_of(window), juce::Point<int>(900, 600));
    const auto image = host->snapshotEditor();
    if (const auto folder = gui_test::snapshot_folder())
        test_host::save_png(image, folder->getChildFile("tessaro_main_editor.png"));
    // The menu bar's text and the toolbar's buttons are drawn: the window is not one colour.
    EXPECT_NE(image.getPixelAt(10, 10), image.getPixelAt(450, 60));
    EXPECT_EQ(ui_state(*host).at("window_bounds").at("width"), 900);

    window.setSize(5000, 3000);
    gui_test::pump_for(300);
    EXPECT_EQ(size_of(window), juce::Point<int>(1600, 1000));
    window.setSize(1000, 700);
    gui_test::pump_for(300);
    EXPECT_EQ(size_of(window), juce::Point<int>(1000, 700));

    // An editor state the host restores while the editor is open reaches it.
    auto state = ui_state(*host);
    state["chord_symbolisation"] = 0;
    state["frame"]["_wholeNoteWidth"] = 156.0;
    auto saved = plugin_state(*host);
    saved["ui_state"] = state;
    set_plugin_state(*host, saved);
    gui_test::pump_for(200);

    host->closeEditor();
    gui_test::pump_for(200);
    auto& reopened = host->openEditor();
    EXPECT_EQ(size_of(reopened), juce::Point<int>(1000, 700));
    const auto restored = ui_state(*host);
    EXPECT_EQ(restored.at("chord_symbolisation"), 0);
    EXPECT_EQ(restored.at("frame").at("_wholeNoteWidth"), 156.0);
    EXPECT_EQ(restored.at("window_bounds").at("height"), 700);
}

TEST_F(TessaroMainBundleEditorTest, AHostThreadSavesTheOpenEditorsStateAndRestoresIntoIt)
{
    auto& window = host->openEditor();
    window.setSize(1100, 720);
    gui_test::pump_for(600);
    json saved;
    on_host_thread([&] { saved = plugin_state(*host); });
    const auto onMessageThread = ui_state(*host);
    ASSERT_EQ(onMessageThread.at("window_bounds").at("width"), 1100);
    EXPECT_EQ(saved.at("ui_state"), onMessageThread);

    saved["project"] = gui_test::fixture_song("sketch");
    saved["ui_state"]["chord_symbolisation"] = 0;
    on_host_thread([&] { set_plugin_state(*host, saved); });
    EXPECT_TRUE(gui_test::pump_until([&] { return ui_state(*host).at("chord_symbolisation") == 0; }));
    EXPECT_EQ(plugin_state(*host).at("project").get<Song>(), saved.at("project").get<Song>());
    EXPECT_EQ(size_of(window), juce::Point<int>(1100, 720));
}

// Keys typed on the X server's keyboard after a click into the window, as a user starts: the
// editor asks for the keys when it is shown, before the host's window is on the screen, so the
// X server hands them to it only from the click on.
TEST_F(TessaroMainBundleEditorTest, ShortcutsTypedOnTheKeyboardReachTheCommands)
{
    const TrackHandle bass{11};
    auto& window = host->openEditor();
    auto saved = plugin_state(*host);
    saved["project"] = gui_test::fixture_song("sketch");
    saved["ui_state"]["current_track"] = track_handle_to_json(bass);
    set_plugin_state(*host, saved);
    gui_test::pump_for(300);
    const auto bassNotes = notes_of_track(*host, bass);
    ASSERT_GT(bassNotes, 0u);
    ASSERT_FALSE(ui_state(*host).at("selection").contains("notes"));

    // The empty end of the menu bar.
    const auto spot = window.getScreenPosition() + juce::Point<int>(700, 10);
    ASSERT_TRUE(gui_test::xdotool({"mousemove", "--sync", juce::String(spot.x), juce::String(spot.y), "click", "1"}));
    gui_test::pump_for(300);

    ASSERT_TRUE(gui_test::xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(gui_test::pump_until([&] { return ui_state(*host).at("selection").contains("notes"); }))
        << "Ctrl+A selects every note of the current track";
    ASSERT_TRUE(gui_test::xdotool({"key", "BackSpace"}));
    ASSERT_TRUE(gui_test::pump_until([&] { return notes_of_track(*host, bass) == 0; })) << "Backspace deletes them";
    ASSERT_TRUE(gui_test::xdotool({"key", "ctrl+z"}));
    EXPECT_TRUE(gui_test::pump_until([&] { return notes_of_track(*host, bass) == bassNotes; })) << "Ctrl+Z brings them back";
}

// The tempo field of the open editor, once a click on the toolbar's link button has let the
// song's tempo rule, so that the field shows.
class TempoFieldTest : public TessaroMainBundleEditorTest
{
protected:
    void SetUp() override
    {
        TessaroMainBundleEditorTest::SetUp();
        if (!host)
            return;
        window = &host->openEditor();
        gui_test::pump_for(300);
        ASSERT_EQ(bpm(), 120.0);
        ASSERT_TRUE(clickAt({530, 58}));
        ASSERT_TRUE(gui_test::pump_until(
            [&] { return !plugin_state(*host).at("plugin_state").at("link_transport_to_host").get<bool>(); }));
        gui_test::pump_for(300);
    }

    double bpm() { return plugin_state(*host).at("project").at("bpm").get<double>(); }

    // xdotool's --sync waits for the pointer to move: it must not be there already.
    bool moveTo(juce::Point<int> inWindow)
    {
        const auto spot = window->getScreenPosition() + inWindow;
        return gui_test::xdotool({"mousemove", "--sync", juce::String(spot.x), juce::String(spot.y)});
    }

    bool clickAt(juce::Point<int> inWindow)
    {
        return moveTo(inWindow) && gui_test::xdotool({"click", "1"});
    }

    // Types the tempo into the field on the X server's keyboard, without Return.
    void typeTempo(const juce::String& tempo)
    {
        // The empty end of the menu bar, then the middle of the tempo field, between "-" and "+"
        // below the song's scale.
        ASSERT_TRUE(moveTo({700, 10}));
        ASSERT_TRUE(clickAt({180, 176}));
        gui_test::pump_for(300);
        ASSERT_TRUE(gui_test::xdotool({"key", "ctrl+a"}));
        ASSERT_TRUE(gui_test::xdotool({"type", tempo}));
        gui_test::pump_for(300);
    }

    juce::Component* window = nullptr;
};

// A tempo typed into the field without Return is committed, with its clamp, when the host saves
// the state on the message thread, and when the host closes the editor. A save from a thread of
// the host's own then finds it in the song.
TEST_F(TempoFieldTest, ATypedTempoIsCommittedByTheHostsSaveAndByTheEditorsClose)
{
    typeTempo("300");
    EXPECT_EQ(bpm(), 280.0) << "the host's save commits the typed tempo";
    json saved;
    on_host_thread([&] { saved = plugin_state(*host); });
    EXPECT_EQ(saved.at("project").at("bpm"), 280.0);

    typeTempo("9");
    host->closeEditor();
    gui_test::pump_for(200);
    EXPECT_EQ(bpm(), 20.0) << "closing the editor commits the typed tempo";
}

// Return or Escape in the tempo field, then Ctrl+Z on the X server's keyboard, without a click:
// the undo acts at once.
TEST_F(TempoFieldTest, CtrlZRightAfterReturnOrEscapeUndoesTheTempo)
{
    for (const auto* key : {"Return", "Escape"})
    {
        SCOPED_TRACE(key);
        typeTempo("150");
        ASSERT_TRUE(gui_test::xdotool({"key", key}));
        ASSERT_TRUE(gui_test::pump_until([&] { return bpm() == 150.0; }));
        ASSERT_TRUE(gui_test::xdotool({"key", "ctrl+z"}));
        EXPECT_TRUE(gui_test::pump_until([&] { return bpm() == 120.0; }));
    }
}
} // namespace
} // namespace orbelane::music::ui
