/*
 * Tests the standalone window content, TessaroStandalone, over a Project and its
 * StandaloneFileHandling document. The tests cover saving and loading window size and editor
 * state, reading malformed UI state, the outputs and transport offered without a host, and sound
 * from the built-in piano. They also cover the notice shown while no audio device is open, the
 * menus, the save prompt, and how text typed into a field reaches project commands. Most tests
 * build a Standalone, which wires the document's UI-state callbacks to the content, then drive it
 * through the message loop with gui_test helpers that pump events until a condition holds. Audio
 * tests either pull blocks from getNextAudioBlock or open a SilentDevice whose render calls the
 * audio callback. They space blocks in real time, because the player stamps notes with a clock.
 */
#include "toolkit/EditorCommandIds.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/juce/ProjectFile.h"
#include "standalone/TessaroApplication.h"
#include "standalone/TessaroStandalone.h"
#include "views/song/DragDescriptions.h"
#include "tests/host/GlDrivers.h"
#include "tests/support/gui/Keyboard.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/PopupMenus.h"
#include "tests/support/gui/Snapshots.h"
#include "tests/support/TextLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace orbelane::music::ui
{
namespace
{
// The window content over a project document that keeps its recent projects in memory, wired
// to the document as the application wires it; no audio device is opened unless asked for.
struct Standalone
{
    // content is built from project and document, which are declared before it, so both exist by
    // then.
    explicit Standalone(bool openAudioDevice = false) : content{project, document, openAudioDevice}
    {
        // Starts from what new_project_song gives.
        project.replaceSong(new_project_song());
        // Saving asks the content for its UI state and loading hands the stored state back.
        // Without these two callbacks the window size and editor state would not go through the
        // file.
        document.requestUiState = [this] { return content.getUiState(); };
        document.restoreUiState = [this](const nlohmann::json& state) { content.setUiState(state); };
        // 900 x 600 is the size that the state-reading cases expect whenever no bounds are
        // applied.
        content.setSize(900, 600);
    }

    juce::PropertySet settings;
    Project project;
    // Declared after project and settings, which it is built from.
    StandaloneFileHandling document{project, settings};
    TessaroStandalone content;
};

class TessaroStandaloneTest : public ::testing::Test
{
protected:
    // A new .tsr file for each test, which TemporaryFile deletes when the fixture ends.
    juce::TemporaryFile file{".tsr"};
};

TEST_F(TessaroStandaloneTest, ASavedProjectReopensWithItsWindowSizeAndEditorState)
{
    {
        // This window is destroyed at the end of the block, before the second one is made, so the
        // second can only get its state from the file.
        Standalone first;
        first.content.setSize(1000, 700);
        first.content.editor.snapping.set(Snapping{"1/4 ", durations::quarter_note});
        // Saves without asking about overwriting, without a file chooser and without an error box.
        ASSERT_EQ(first.document.saveAs(file.getFile(), false, false, false), juce::FileBasedDocument::savedOk);
    }
    Standalone second;
    ASSERT_TRUE(second.document.loadFrom(file.getFile(), false).wasOk());

    EXPECT_EQ(second.content.getWidth(), 1000);
    EXPECT_EQ(second.content.getHeight(), 700);
    EXPECT_EQ(second.content.editor.snapping.get().width, durations::quarter_note);
    // Restoring UI state while loading does not count as a change to the document.
    EXPECT_FALSE(second.document.hasChangedSinceSaved());
}

TEST_F(TessaroStandaloneTest, AFileWithoutEditorStateKeepsTheWindowAsItIs)
{
    {
        // As Tessaro Main's Export writes it: no editor state.
        Standalone exporter;
        // std::nullopt for the editor state writes a project file that has none.
        ASSERT_TRUE(save_project_file(exporter.project, file.getFile().getFullPathName(), std::nullopt).wasOk());
    }
    Standalone standalone;
    standalone.content.setSize(800, 500);
    // Size and snapping are set away from the defaults, so any reset caused by the load would
    // show.
    standalone.content.editor.snapping.set(Snapping{"1/4 ", durations::quarter_note});

    const auto loaded = standalone.document.loadFrom(file.getFile(), false);

    ASSERT_TRUE(loaded.wasOk()) << loaded.getErrorMessage();
    EXPECT_EQ(standalone.content.getBounds().getWidth(), 800);
    EXPECT_EQ(standalone.content.editor.snapping.get().width, durations::quarter_note);
}

// One UI state to feed to setUiState, the content size expected afterwards, and whether the editor
// state should have been applied.
struct StateCase
{
    const char* name;
    nlohmann::json state;
    juce::Point<int> size;
    bool editorStateApplied;
};

class UiStateReading : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(UiStateReading, AppliesWhatCanBeReadWithinTheWindowLimits)
{
    Standalone standalone;
    standalone.content.setSize(900, 600);
    auto state = GetParam().state;
    // A placeholder "editor" entry is replaced by the editor's own state with quarter-note
    // snapping, so applying it shows as a change of snapping width. States without an editor
    // entry, and non-objects, are passed as given.
    if (state.is_object() && state.contains("editor"))
        state["editor"] = [&] {
            auto editorState = standalone.content.editor.getUiState();
            editorState["snapping"] = Snapping{"1/4 ", durations::quarter_note};
            return editorState;
        }();

    standalone.content.setUiState(state);

    EXPECT_EQ(standalone.content.getWidth(), GetParam().size.x);
    EXPECT_EQ(standalone.content.getHeight(), GetParam().size.y);
    // The snapping width equals a quarter note only when the editor state was applied.
    EXPECT_EQ(standalone.content.editor.snapping.get().width == durations::quarter_note,
              GetParam().editorStateApplied);
}

// x and y are fixed. Width and height are passed through as given, so they may be text.
const auto bounds = [](auto width, auto height) {
    return nlohmann::json{{"x", 10}, {"y", 20}, {"width", width}, {"height", height}};
};

// Sizes are clamped: 99999 x 99999 becomes 5000 x 5000 and 0 x -5 becomes 600 x 400. The editor
// state is applied only alongside bounds that can be read, so NoBounds and TextForWidth leave it.
// An array or null changes nothing.
INSTANTIATE_TEST_SUITE_P(
    States, UiStateReading,
    ::testing::Values(
        StateCase{"Both", {{"window_bounds", bounds(1000, 700)}, {"editor", {}}}, {1000, 700}, true},
        StateCase{"TooLarge", {{"window_bounds", bounds(99999, 99999)}, {"editor", {}}}, {5000, 5000}, true},
        StateCase{"TooSmall", {{"window_bounds", bounds(0, -5)}, {"editor", {}}}, {600, 400}, true},
        StateCase{"NoEditor", {{"window_bounds", bounds(1000, 700)}}, {1000, 700}, false},
        StateCase{"NoBounds", {{"editor", {}}}, {900, 600}, false},
        StateCase{"TextForWidth", {{"window_bounds", bounds("wide", 700)}, {"editor", {}}}, {900, 600}, false},
        StateCase{"NotAnObject", nlohmann::json::array({1, 2}), {900, 600}, false},
        StateCase{"Null", nullptr, {900, 600}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TessaroStandaloneOutputs, OfferOnlyTheSoundFontInstruments)
{
    Standalone standalone;
    auto& outputs = standalone.content.outputs;

    // The standalone offers only the SoundFont kind, so the MIDI output name and any other name
    // outside the instruments map to none.
    const auto available = outputs.availableOutputs();
    ASSERT_EQ(available.size(), 1u);
    EXPECT_TRUE(available.contains(output_kind::soundfont));
    EXPECT_EQ(outputs.outputKind("direct_midi_out"), output_kind::none);
    EXPECT_EQ(outputs.outputKind("0123456789abcdef0123456789abcdef"), output_kind::none);
    EXPECT_FALSE(outputs.isTrackLinkListening());

    // The menu holds only the available kinds, even while the current choice is a MIDI output. The
    // choice callback is ignored here.
    const auto menu = Outputs::buildOutputMenu(available, "direct_midi_out", [](const std::string&) {});
    juce::StringArray items;
    // MenuItemIterator walks the menu's items, so the collected texts are the whole menu.
    for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
        items.add(item.getItem().text);
    EXPECT_EQ(items, juce::StringArray{"Built-In Instruments"});
}

TEST(TessaroStandaloneTransport, PlaysStopsAndMovesWithoutAHostLink)
{
    Standalone standalone;
    auto& transport = standalone.content.transport;

    // Both host hooks are empty, which tests as false.
    EXPECT_FALSE(transport.isLinkedToHost);
    EXPECT_FALSE(transport.setLinkedToHost);
    transport.setPosition(durations::whole_note);
    EXPECT_EQ(transport.getPosition(), durations::whole_note);
    transport.setPlaying(true);
    // Starting the transport starts the content's player.
    EXPECT_TRUE(standalone.content.player.playing);
    transport.setPlaying(false);
    EXPECT_FALSE(transport.isPlaying());
}

float rms_of_blocks(TessaroStandalone& content, int blocks)
{
    juce::AudioBuffer<float> buffer(2, 512);
    double sum = 0.0;
    for (int i = 0; i < blocks; ++i)
    {
        content.getNextAudioBlock({&buffer, 0, buffer.getNumSamples()});
        for (int channel = 0; channel < 2; ++channel)
            sum += std::pow(buffer.getRMSLevel(channel, 0, buffer.getNumSamples()), 2.0);
    }
    return static_cast<float>(std::sqrt(sum / (2.0 * blocks)));
}

TEST(TessaroStandaloneAudio, SoundsTheBuiltInPianoIntoTheDevice)
{
    Standalone standalone;
    auto& content = standalone.content;
    // 512 frames at 48 kHz, matching the blocks that rms_of_blocks asks for.
    content.prepareToPlay(512, 48000.0);
    // Nothing sounds before a note: below 1e-5 over ten blocks.
    EXPECT_LT(rms_of_blocks(content, 10), 1e-5f);

    // Plays key 60 at velocity 0.9 on the built-in piano by its instrument name, without the song
    // or transport.
    content.outputs.noteOn("built_in_grand_piano", 60, 0.9f, 0.0);
    EXPECT_GT(rms_of_blocks(content, 20), 0.005f);
    // Pairs with prepareToPlay above.
    content.releaseResources();
}

TEST(TessaroStandaloneAudio, ANewProjectPlaysADroppedChordOnTheBuiltInPiano)
{
    Standalone standalone;
    auto& content = standalone.content;
    // A song from Tessaro Main: no section, the chord track on Tessaro Main's MIDI output.
    Song fromMain;
    // The chord track uses an output the standalone does not offer.
    fromMain.chord_track.instrument = "direct_midi_out";
    standalone.project.replaceSong(fromMain);
    // Cleared so that the New command goes ahead without asking to save.
    standalone.document.setChangedFlag(false);

    // The second argument asks for a synchronous call, yet the test still waits for the song to
    // change before reading it.
    ASSERT_TRUE(content.editor.commandManager.invokeDirectly(newProject, false));
    // Polls the song until it is no longer fromMain.
    ASSERT_TRUE(gui_test::pump_until([&] { return query<Song>(standalone.project.song, full_song{}) != fromMain; }));
    const auto started = query<Song>(standalone.project.song, full_song{});
    // New puts the chord track on the built-in piano, which is a SoundFont output, and gives the
    // song one section.
    EXPECT_EQ(started.chord_track.instrument, "built_in_grand_piano");
    EXPECT_EQ(content.outputs.outputKind(started.chord_track.instrument), output_kind::soundfont);
    EXPECT_EQ(started.sections.size(), 1u);

    // A C major chord from the palette, dropped into the content row of the first section.
    const ChordEntry chord{Chord{0, {4, 7}}, durations::whole_note,
                           {{0, durations::whole_note, 60, 0.9f}, {0, durations::whole_note, 64, 0.9f}}};
    auto& songContent = content.editor.header.getSongContent();
    // The drop comes from the chord palette at (50, 50) in the song content view, which the test
    // takes to be inside the first section's content row.
    songContent.itemDropped({chord_entries_drag_description({chord}), &content.editor.chordPalette, {50, 50}});
    const auto song = query<Song>(standalone.project.song, full_song{});
    ASSERT_EQ(song.sections.size(), 1u);
    // The first section's children are Clips, whose chords must be exactly the dropped chord.
    ASSERT_EQ(std::get<Clips>(song.sections[0].children).chords, std::vector<ChordEntry>{chord});

    content.prepareToPlay(512, 48000.0);
    content.transport.setPosition(0);
    // Plays from the start, where the chord begins.
    content.transport.setPlaying(true);
    // In real time: the player stamps its notes with the clock the blocks are rendered by.
    auto loudest = 0.0f;
    // Renders up to 60 single blocks and stops at the first one louder than 0.005. Pumping 10 ms
    // before each block lets real time pass and the message thread run, so notes stamped by the
    // clock come due.
    for (int block = 0; block < 60 && loudest < 0.005f; ++block)
    {
        gui_test::pump_for(10);
        loudest = std::max(loudest, rms_of_blocks(content, 1));
    }
    content.transport.setPlaying(false);
    content.releaseResources();
    EXPECT_GT(loudest, 0.005f);
}

// A device that opens and plays nothing, for a machine without a sound card.
class SilentDevice : public juce::AudioIODevice
{
public:
    // The type name "Silent" and the device name "Silence" match the names SilentDeviceType lists
    // and creates.
    SilentDevice() : juce::AudioIODevice("Silence", "Silent") {}

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }
    // Opening always succeeds. An empty error string is how JUCE reports success.
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is told before it is kept, so it can prepare before any render. stop tells it
    // and then forgets it.
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        callback = newCallback;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
    }
    void stop() override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped();
        callback = nullptr;
    }
    bool isPlaying() override { return callback != nullptr; }
    // Asks the program for the next block, as the sound card's thread does.
    void render(juce::AudioBuffer<float>& block)
    {
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext(nullptr, 0, block.getArrayOfWritePointers(),
                                                       block.getNumChannels(), block.getNumSamples(), {});
    }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // 3 sets bits 0 and 1: both named outputs are active.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class SilentDeviceType : public juce::AudioIODeviceType
{
public:
    SilentDeviceType() : juce::AudioIODeviceType("Silent") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray{} : juce::StringArray{"Silence"};
    }
    // -1 for input, because no input device exists.
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }
    // The single output device is index 0. Inputs and null devices get -1.
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        // Any name other than Silence gives no device.
        return outputName == "Silence" ? new SilentDevice() : nullptr;
    }
};

using orbelane::testing::lines_containing;

// The sound system as ALSA reads it from a configuration of the test's own.
class AlsaConfiguration
{
public:
    // Writes text to a temporary file and points ALSA_CONFIG_PATH at it, so ALSA reads only this
    // configuration. The destructor puts back the previous value, or unsets the variable when
    // there was none. Each test makes it before the Standalone that opens devices.
    explicit AlsaConfiguration(const juce::String& text)
    {
        configuration.getFile().replaceWithText(text);
        // The getenv pointer may not survive setenv, so its text is copied into previous before
        // the variable changes.
        const char* old = std::getenv(variable);
        previous = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(variable, configuration.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~AlsaConfiguration()
    {
        if (previous)
            ::setenv(variable, previous->c_str(), 1);
        else
            ::unsetenv(variable);
    }

private:
    static constexpr const char* variable = "ALSA_CONFIG_PATH";
    juce::TemporaryFile configuration{".conf"};
    // std::nullopt when the variable was unset.
    std::optional<std::string> previous;
};

// A sound system that ALSA reads from a configuration of the test's own.
struct SoundSystem
{
    const char* name;
    const char* configuration;
};

// gtest finds this PrintTo by lookup when it prints a parameter, so messages name the sound system
// rather than dumping its bytes.
void PrintTo(const SoundSystem& system, std::ostream* out)
{
    *out << system.name;
}

// An empty configuration defines no devices.
const SoundSystem no_sound_card{"NoSoundCard", ""};
// A device that ALSA lists but that does not open, as one that another program holds, or a
// sound server's plugin while that server is not running.
const SoundSystem device_that_does_not_open{"ADeviceThatDoesNotOpen", R"(pcm.tessaro_held {
    type hw card 99
    hint {
        show on
        description "Held output"
    }
}
)"};

class WithoutAnOpenDevice : public ::testing::TestWithParam<SoundSystem>
{
};

INSTANTIATE_TEST_SUITE_P(TessaroStandaloneAudio, WithoutAnOpenDevice,
                         ::testing::Values(no_sound_card, device_that_does_not_open),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(WithoutAnOpenDevice, SaysSoOnceUntilOneOpens)
{
    const AlsaConfiguration alsa{GetParam().configuration};
    ::testing::internal::CaptureStderr();
    Standalone standalone{true};
    const auto atStart = ::testing::internal::GetCapturedStderr();
    auto& content = standalone.content;
    // A real card opening would defeat the test, so the test stops there.
    ASSERT_EQ(content.deviceManager.getCurrentAudioDevice(), nullptr) << "this machine opened a sound card";
    // A device that does not open is no programming error.
    EXPECT_EQ(lines_containing(atStart, "Assertion failure"), 0) << atStart;

    // Exactly one line says no device is open, and exactly one points to File > Audio Settings.
    EXPECT_EQ(lines_containing(atStart, "No audio device is open"), 1) << atStart;
    EXPECT_EQ(lines_containing(atStart, "File > Audio Settings"), 1) << atStart;
    // Puts the content on screen at (50, 50), 900 x 600, and pumps 200 ms so layout and painting
    // settle.
    gui_test::OnDesktop onDesktop(content, {50, 50, 900, 600});
    gui_test::pump_for(200);
    const auto notice = content.audioDeviceNotice.getScreenBounds();
    EXPECT_TRUE(content.audioDeviceNotice.isShowing());
    EXPECT_TRUE(content.audioDeviceNotice.getText().contains("File > Audio Settings"));
    // The notice spans the content's full width at its bottom edge.
    EXPECT_EQ(notice.getBottom(), content.getScreenBounds().getBottom());
    EXPECT_EQ(notice.getWidth(), content.getWidth());
    // Below the editor, which it covers nothing of; nothing modal.
    EXPECT_EQ(content.editor.getScreenBounds().getBottom(), notice.getY());
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    const auto image = gui_test::write_snapshot(content, "standalone_without_audio_device");
    // Checks the pixel 5 px in from the left and 5 px up from the bottom against a fixed ARGB
    // value.
    EXPECT_EQ(image.getPixelAt(5, image.getHeight() - 5).getARGB(), 0xffa0372fu);

    ::testing::internal::CaptureStderr();
    // Adding SilentDeviceType and selecting it as the chosen device type opens Silence.
    content.deviceManager.addAudioDeviceType(std::make_unique<SilentDeviceType>());
    content.deviceManager.setCurrentAudioDeviceType("Silent", true);
    ASSERT_NE(content.deviceManager.getCurrentAudioDevice(), nullptr);
    // With a device open, the notice hides and the editor takes the whole content again.
    EXPECT_TRUE(gui_test::pump_until([&] { return !content.audioDeviceNotice.isVisible(); }));
    EXPECT_EQ(content.editor.getBounds(), content.getLocalBounds());
    // Choosing no device again, as the settings' "<< none >>" does, shows the notice without a
    // second line.
    auto none = content.deviceManager.getAudioDeviceSetup();
    // Empty device names select no device, and true marks that as the user's choice.
    none.outputDeviceName = {};
    none.inputDeviceName = {};
    content.deviceManager.setAudioDeviceSetup(none, true);
    EXPECT_TRUE(gui_test::pump_until([&] { return content.audioDeviceNotice.isVisible(); }));
    // Returning to no device shows the notice again but prints no further line.
    EXPECT_EQ(lines_containing(::testing::internal::GetCapturedStderr(), "No audio device"), 0);
}

TEST(TessaroStandaloneWindow, LooksLikeTheEditor)
{
    Standalone standalone;
    gui_test::OnDesktop onDesktop(standalone.content, {50, 50, 900, 600});
    gui_test::pump_for(200);

    const auto image = gui_test::write_snapshot(standalone.content, "standalone_900x600");
    EXPECT_EQ(image.getWidth(), 900);
    // With no notice, the editor fills the content.
    EXPECT_EQ(standalone.content.editor.getBounds(), standalone.content.getLocalBounds());
}

TEST(TessaroStandaloneWindow, TheFileMenuHoldsTheProjectCommands)
{
    Standalone standalone;
    gui_test::OnDesktop onDesktop(standalone.content, {50, 50, 900, 600});
    gui_test::Mouse mouse;
    // Half the menu bar's height, 12 px in, lands on the bar's leftmost menu, which holds Audio
    // Settings.
    const auto menuBarHeight = static_cast<float>(standalone.content.getLookAndFeel().getDefaultMenuBarHeight());

    mouse.click(standalone.content.editor, {12.0f, menuBarHeight / 2.0f});

    ASSERT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("Audio Settings") != nullptr; }));
    for (const auto* text : {"New", "Open", "Save", "Save As"})
        EXPECT_NE(gui_test::find_menu_item(text), nullptr) << text;
    // The standalone's File menu leaves out Import Tessaro Project.
    EXPECT_EQ(gui_test::find_menu_item("Import Tessaro Project"), nullptr);
    gui_test::write_snapshot(*gui_test::find_menu_item("New")->getTopLevelComponent(), "standalone_file_menu");
    // Closes the menu and lets the close go through, so no popup outlives the content.
    juce::PopupMenu::dismissAllActiveMenus();
    gui_test::pump_for(100);
}

TEST(TessaroStandaloneWindow, TheViewMenuShowsOneKeyPerCommandAndFitsInTheWindow)
{
    Standalone standalone;
    gui_test::OnDesktop onDesktop(standalone.content, {50, 50, 900, 600});
    gui_test::Mouse mouse;
    auto* view = gui_test::find_menu_item("View");
    ASSERT_NE(view, nullptr);

    mouse.click(*view, view->getLocalBounds().getCentre().toFloat());

    ASSERT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("Zoom In (Horizontal)") != nullptr; }));
    auto& menuWindow = *gui_test::find_menu_item("Zoom In (Horizontal)")->getTopLevelComponent();
    gui_test::pump_for(200);
    gui_test::write_snapshot(menuWindow, "standalone_view_menu");
    // The longest entry with its one key, "Zoom In (Horizontal)   ctrl + +", and the margins.
    EXPECT_LT(menuWindow.getWidth(), 300);
    // The menu must not reach past the content's right edge.
    EXPECT_LE(menuWindow.getScreenBounds().getRight(), standalone.content.getScreenBounds().getRight());
    juce::PopupMenu::dismissAllActiveMenus();
    gui_test::pump_for(100);
}

// The save prompt, once it shows.
juce::AlertWindow* showing_alert()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i));
            alert != nullptr && alert->isShowing())
            return alert;
    return nullptr;
}

TEST(TessaroStandaloneWindow, AsksBeforeChangesAreLostAndEscapeCancels)
{
    Standalone standalone;
    gui_test::OnDesktop onDesktop(standalone.content, {50, 50, 900, 600});
    // Replacing the song marks the document changed, so a save prompt is due.
    standalone.project.replaceSong(Song{});
    ASSERT_TRUE(standalone.document.hasChangedSinceSaved());
    std::optional<juce::FileBasedDocument::SaveResult> outcome;

    // The result arrives through the callback, which stores it in outcome once the prompt is
    // answered.
    standalone.document.saveIfNeededAndUserAgreesAsync([&](auto result) { outcome = result; });

    ASSERT_TRUE(gui_test::pump_until([] { return showing_alert() != nullptr; }));
    auto& alert = *showing_alert();
    EXPECT_EQ(alert.getName(), "Closing document...");
    // Three buttons on the prompt.
    EXPECT_EQ(alert.getNumButtons(), 3);
    gui_test::pump_for(200);
    gui_test::write_snapshot(alert, "standalone_save_prompt");
    // Escape goes to the focused window, so the test waits for the alert to have focus before
    // pressing it.
    ASSERT_TRUE(gui_test::pump_until([&] { return alert.hasKeyboardFocus(true); }));
    gui_test::press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(gui_test::pump_until([&] { return outcome.has_value(); }));
    // Escape counts as cancelling, and the document stays changed.
    EXPECT_EQ(*outcome, juce::FileBasedDocument::userCancelledSave);
    EXPECT_TRUE(standalone.document.hasChangedSinceSaved());
}

// Searches parent's descendants depth first, in child order, and returns the first T that matches,
// or nullptr. parent itself is not tested. The default matcher accepts any T.
template <typename T>
T* find_in(juce::Component& parent, const std::function<bool(T&)>& matches = [](T&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && matches(*found))
            return found;
        if (auto* found = find_in<T>(*child, matches))
            return found;
    }
    return nullptr;
}

// Like showing_alert, but for the first FileChooserDialogBox on screen.
juce::FileChooserDialogBox* showing_file_chooser()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* chooser = dynamic_cast<juce::FileChooserDialogBox*>(juce::TopLevelWindow::getTopLevelWindow(i));
            chooser != nullptr && chooser->isShowing())
            return chooser;
    return nullptr;
}

// Text typed into a field of the editor, without Return, and then a project command by its key,
// as a user types it. The content shows a project that was saved to a file.
class TypedIntoAField : public TessaroStandaloneTest
{
protected:
    // Saves the starting project into the fixture's file, so the tests can read the saved name and
    // Save has a file to write to.
    TypedIntoAField()
    {
        EXPECT_EQ(standalone.document.saveAs(file.getFile(), false, false, false), juce::FileBasedDocument::savedOk);
    }

    // Cancels any prompt, chooser or panel a test left open, and lets that go through before the
    // content is destroyed.
    ~TypedIntoAField() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        gui_test::pump_for(100);
    }

    // Into the Name and Color panel of the first section, which stays open.
    void typeName(const juce::String& name)
    {
        // A left click on the section band at (40, 10), then a right click there, opens the menu
        // that holds Name and Color.
        auto& view = standalone.content.editor.header.getSongContent();
        const juce::Point<float> band{40.0f, 10.0f};
        mouse.click(view, band);
        mouse.click(view, band, juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE(gui_test::choose_menu_item(mouse, "Name and Color"));
        // The panel is ready once a TextEditor holds the keyboard focus.
        ASSERT_TRUE(gui_test::pump_until([] {
            return dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr;
        }));
        // Ctrl+A selects the current text, so the typed text replaces it. No Return is pressed.
        gui_test::press_key(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0));
        gui_test::type_text(name);
    }

    void typeTempo(const juce::String& tempo)
    {
        // The first TextEditor found under the project settings, which these tests take as the
        // tempo field.
        auto* field = find_in<juce::TextEditor>(standalone.content.editor.projectSettings);
        ASSERT_NE(field, nullptr);
        mouse.click(*field, field->getLocalBounds().getCentre().toFloat());
        gui_test::press_key(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0));
        gui_test::type_text(tempo);
    }

    // Save As's chooser is JUCE's own where the desktop offers none of its dialogs: it is given
    // the file and its Save button clicked.
    void saveAsThroughTheChooser(const juce::File& other)
    {
        ASSERT_TRUE(gui_test::pump_until([] { return showing_file_chooser() != nullptr; }));
        auto& chooser = *showing_file_chooser();
        auto* browser = find_in<juce::FileBrowserComponent>(chooser);
        ASSERT_NE(browser, nullptr);
        // Sets the full path, so the chooser saves to that file whichever folder it shows.
        browser->setFileName(other.getFullPathName());
        auto* save = find_in<juce::TextButton>(chooser, [](auto& button) { return button.getButtonText() == "Save"; });
        ASSERT_NE(save, nullptr);
        mouse.click(*save, save->getLocalBounds().getCentre().toFloat());
        // Waits until the file exists and the document counts as saved.
        ASSERT_TRUE(gui_test::pump_until([&] { return other.existsAsFile(); }));
        ASSERT_TRUE(gui_test::pump_until([&] { return !standalone.document.hasChangedSinceSaved(); }));
    }

    // Answers the save prompt that the command opens with Cancel.
    void cancelThePrompt()
    {
        ASSERT_TRUE(gui_test::pump_until([] { return showing_alert() != nullptr; }));
        auto& alert = *showing_alert();
        // Escape only reaches the alert once it has focus. Waiting for the alert to go away makes
        // sure the command has finished asking.
        ASSERT_TRUE(gui_test::pump_until([&] { return alert.hasKeyboardFocus(true); }));
        gui_test::press_key(juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(gui_test::pump_until([] { return showing_alert() == nullptr; }));
    }

    // Parses the whole saved file as JSON. at() throws when a key is absent.
    static nlohmann::json song_in(const juce::File& saved)
    {
        return nlohmann::json::parse(saved.loadFileAsString().toStdString());
    }

    std::string section_name_in_file() const
    {
        // The first section's name as written in the fixture's file.
        return song_in(file.getFile()).at("sections").at(0).at("name").get<std::string>();
    }

    std::string section_name_in_song() const
    {
        // The first section's name in the live song.
        return query<Song>(standalone.project.song, full_song{}).sections.at(0).name;
    }

    double tempo_in_song() const { return query<double>(standalone.project.song, song_bpm{}); }

    Standalone standalone;
    gui_test::OnDesktop onDesktop{standalone.content, {50, 50, 900, 600}};
    gui_test::Mouse mouse;
};

// The name is the song's as it is typed, before the command reads the song, and the document
// knows the song changed.
class TypedSectionName : public TypedIntoAField
{
protected:
    // former is the first section's name as the constructor saved it, before anything is typed.
    TypedSectionName() { former = section_name_in_file(); }

    std::string former;
};

TEST_F(TypedSectionName, IsWhatSaveWrites)
{
    typeName("Chorus");
    // Typing alone, with no Return, already counts as a change.
    EXPECT_TRUE(standalone.document.hasChangedSinceSaved());

    // Ctrl+S.
    gui_test::press_key(juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0));

    ASSERT_TRUE(gui_test::pump_until([&] { return !standalone.document.hasChangedSinceSaved(); }));
    EXPECT_EQ(section_name_in_file(), "Chorus");
}

TEST_F(TypedSectionName, IsWhatSaveAsWrites)
{
    const juce::TemporaryFile other{".tsr"};
    typeName("Chorus");

    gui_test::press_key(
        juce::KeyPress('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));

    // Ctrl+Shift+S opens the chooser, which saves to other.
    saveAsThroughTheChooser(other.getFile());
    EXPECT_EQ(song_in(other.getFile()).at("sections").at(0).at("name"), "Chorus");
    // Save As writes only to the new file and leaves the fixture's file as it was.
    EXPECT_EQ(section_name_in_file(), former);
}

// Open and New ask first: the name would be lost. Cancel keeps it, and one undo restores the
// name the section had.
TEST_F(TypedSectionName, IsAChangeThatOpenAndNewAskToSave)
{
    // Ctrl+O, then Ctrl+N.
    for (const auto command : {'o', 'n'})
    {
        SCOPED_TRACE(command);
        typeName("Chorus");
        ASSERT_EQ(section_name_in_song(), "Chorus");

        gui_test::press_key(juce::KeyPress(command, juce::ModifierKeys::ctrlModifier, 0));

        cancelThePrompt();
        EXPECT_EQ(section_name_in_song(), "Chorus");
        EXPECT_TRUE(standalone.document.hasChangedSinceSaved());

        // One undo brings back the saved name and leaves nothing more to undo, so the typing made
        // a single history entry.
        standalone.project.history.undo();
        EXPECT_EQ(section_name_in_song(), former);
        EXPECT_FALSE(standalone.project.history.canUndo());
        // Cancels whatever modal component the pass left open before the next pass types again.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        gui_test::pump_for(100);
    }
}

// A tempo being typed is not the song's: nothing on the way to it plays. A project command by
// its key, or from the File menu, commits it first, as Return would, with its clamp: the file
// and the save prompt hold it, and one undo restores the tempo before. (Save As's chooser takes
// the focus, which commits the tempo before the chooser saves.)
class TypedTempo : public TypedIntoAField
{
protected:
    double tempo_in_file(const juce::File& saved) const { return song_in(saved).at("bpm").get<double>(); }
};

TEST_F(TypedTempo, IsWhatSaveWrites)
{
    typeTempo("300");
    // While the text is only typed, the song keeps tempo 120 and the document is unchanged.
    EXPECT_EQ(tempo_in_song(), 120.0);
    EXPECT_FALSE(standalone.document.hasChangedSinceSaved());

    gui_test::press_key(juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0));

    // Save commits the typed tempo clamped: 300 becomes 280.
    ASSERT_TRUE(gui_test::pump_until([&] { return tempo_in_file(file.getFile()) == 280.0; }));
    EXPECT_FALSE(standalone.document.hasChangedSinceSaved());
    // One undo takes the committed tempo back to 120.
    standalone.project.history.undo();
    EXPECT_EQ(tempo_in_song(), 120.0);
}

TEST_F(TypedTempo, IsWhatTheFileMenusSaveWrites)
{
    typeTempo("9");
    auto* fileMenu = gui_test::find_menu_item("File");
    ASSERT_NE(fileMenu, nullptr);

    mouse.click(*fileMenu, fileMenu->getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE(gui_test::choose_menu_item(mouse, "Save"));

    // 9 is clamped up to 20 when the File menu's Save commits it.
    ASSERT_TRUE(gui_test::pump_until([&] { return tempo_in_file(file.getFile()) == 20.0; }));
    EXPECT_FALSE(standalone.document.hasChangedSinceSaved());
}

TEST_F(TypedTempo, IsAChangeThatOpenAndNewAskToSave)
{
    for (const auto command : {'o', 'n'})
    {
        SCOPED_TRACE(command);
        typeTempo("9");

        gui_test::press_key(juce::KeyPress(command, juce::ModifierKeys::ctrlModifier, 0));

        cancelThePrompt();
        // The command committed 9 as 20 before asking, so the prompt had a change to offer to
        // save.
        EXPECT_EQ(tempo_in_song(), 20.0);
        EXPECT_TRUE(standalone.document.hasChangedSinceSaved());
        standalone.project.history.undo();
        EXPECT_EQ(tempo_in_song(), 120.0);
        // Committing made a single history entry.
        EXPECT_FALSE(standalone.project.history.canUndo());
    }
}

// What the process writes to its standard error while this lives: JUCE's debug build reports
// its assertions there.
class CapturedStandardError
{
public:
    // saved keeps a copy of the real stderr descriptor. The flush sends earlier buffered output to
    // the real stream before descriptor 2 is pointed at an anonymous temporary file.
    CapturedStandardError() : saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        ::dup2(::fileno(capture.get()), STDERR_FILENO);
    }

    // Restores stderr unless linesWith already did.
    ~CapturedStandardError() { restore(); }

    // The lines written so far that hold the text; writing goes on to the real standard error
    // from here.
    std::vector<std::string> linesWith(const std::string& text)
    {
        // Restoring first flushes everything written into the capture file before it is read back
        // from the start.
        restore();
        std::rewind(capture.get());
        std::vector<std::string> found;
        std::string line;
        for (int c; (c = std::fgetc(capture.get())) != EOF;)
        {
            if (c != '\n')
                line += static_cast<char>(c);
            else if (line.find(text) != std::string::npos)
                found.push_back(std::exchange(line, {}));
            else
                line.clear();
        }
        return found;
    }

private:
    void restore()
    {
        // saved is -1 once restored, so later calls, the destructor's included, do nothing.
        if (saved < 0)
            return;
        // Both the C++ and C streams are flushed, so their buffered text lands in the capture
        // before descriptor 2 goes back.
        std::cerr.flush();
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }

    // std::fclose closes the tmpfile, which then goes away.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> capture{std::tmpfile(), &std::fclose};
    int saved;
};

TEST(TessaroStandaloneWindow, ClosesWithTheEditorFocusedAndAsksJuceForNothingWrong)
{
    Project project;
    project.replaceSong(new_project_song());
    juce::PropertySet settings;
    StandaloneFileHandling document{project, settings};
    CapturedStandardError standardError;
    {
        TessaroApplication::MainWindow window("Tessaro", project, document, false);
        // Waits until the editor inside the real main window has keyboard focus, so the window
        // closes with it focused.
        ASSERT_TRUE(gui_test::pump_until([&] { return window.content.editor.hasKeyboardFocus(true); }));
        test_host::keep_gl_drivers_loaded();
    }
    // Pumps after the window is gone, so messages it left behind run while stderr is still
    // captured.
    gui_test::pump_for(100);
    // Nothing JUCE printed during the window's life or close was an assertion failure.
    EXPECT_THAT(standardError.linesWith("Assertion failure"), ::testing::IsEmpty());
}

constexpr double deviceRate = 48000.0;
// 512 frames at 48 kHz is about 10.7 ms per block.
constexpr int deviceBlock = 512;

// The left channel of seconds of blocks, each asked for when a device would ask for it.
std::vector<float> render_in_real_time(const std::function<void(juce::AudioBuffer<float>&)>& renderBlock,
                                       double seconds)
{
    // One stereo block, reused and cleared before each render, so any leftover samples read as
    // silence.
    juce::AudioBuffer<float> block(2, deviceBlock);
    std::vector<float> left;
    const auto blockDuration = std::chrono::duration<double>(deviceBlock / deviceRate);
    // For example, 1.5 seconds gives 1.5 * 48000 / 512 = 140.6, truncated to 140 blocks.
    const auto blocks = static_cast<int>(seconds * deviceRate / deviceBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i)
    {
        block.clear();
        renderBlock(block);
        left.insert(left.end(), block.getReadPointer(0), block.getReadPointer(0) + deviceBlock);
        // Each wait ends at start plus (i + 1) block durations, an absolute time, so time spent
        // rendering does not add up as drift.
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockDuration * (i + 1)));
    }
    return left;
}

std::vector<float> render_in_real_time(TessaroStandalone& content, double seconds)
{
    return render_in_real_time(
        [&](juce::AudioBuffer<float>& block) { content.getNextAudioBlock({&block, 0, block.getNumSamples()}); },
        seconds);
}

// rms of the stretch from second from to second to of the signal.
double rms_between(const std::vector<float>& signal, double from, double to)
{
    const auto first = std::min(signal.size(), static_cast<std::size_t>(std::max(0.0, from) * deviceRate));
    const auto last = std::min(signal.size(), static_cast<std::size_t>(std::max(0.0, to) * deviceRate));
    if (last <= first)
        return 0.0;
    const auto part = std::span(signal).subspan(first, last - first);
    const auto sum = std::accumulate(part.begin(), part.end(), 0.0, [](double total, float sample) {
        // Squares are summed as double, so long stretches keep their precision.
        return total + static_cast<double>(sample) * sample;
    });
    return std::sqrt(sum / static_cast<double>(part.size()));
}

// One track on the built-in piano in one section of length.
Song piano_song(std::vector<Note> notes, MusicalTime length)
{
    Track track;
    track.settings.instrument = "built_in_grand_piano";
    Section section;
    section.length = length;
    Clips clips;
    // The notes are keyed by the track's id, which ties the clip to that track.
    clips.clipByTrack[track.id] = std::move(notes);
    section.children = std::move(clips);
    Song song;
    song.tracks.push_back(std::move(track));
    song.sections.push_back(std::move(section));
    return song;
}

// The keys from firstPitch below endPitch struck every 32nd note from..to, at 120 quarter
// notes per minute.
void strike(std::vector<Note>& notes, MusicalTime from, MusicalTime to, int firstPitch, int endPitch)
{
    // Each strike lasts half a 32nd note. At 120 quarter notes per minute a 32nd note is 62.5 ms,
    // so every key is struck 16 times a second.
    for (auto at = from; at < to; at += durations::thirty_second_note)
        for (int pitch = firstPitch; pitch < endPitch; ++pitch)
            notes.push_back({at, durations::thirty_second_note / 2, pitch, 0.5f});
}

// Tessaro started without a sound card plays on while its notes pile up for no device; a
// device chosen then plays the song from where it is, nothing of what passed, and leaves no
// note hanging.
TEST(TessaroStandaloneAudio, ADeviceOpenedLatePlaysOnlyTheNotesOfNowAndLeavesNoneHanging)
{
    // With no sound card configured, the Standalone starts without a device.
    const AlsaConfiguration noCard{no_sound_card.configuration};
    Standalone standalone{true};
    auto& content = standalone.content;
    ASSERT_EQ(content.deviceManager.getCurrentAudioDevice(), nullptr) << "this machine opened a sound card";
    // Three and a half seconds of strikes on 48 keys, enough to fill the piano's queue to its
    // last slot, then a rest; a second of strikes from 5 s on, and a rest to 9 s. Long notes on
    // twelve bass keys, struck only again from 5 s on, end once the queue is full: their
    // note-offs must still count, or those keys hold on after 5 s.
    std::vector<Note> notes;
    // A whole note is 2 seconds here, so 7/4 of one is 3.5 seconds. The keys run from 36 through
    // 83, 48 keys in all.
    strike(notes, 0, durations::whole_note * 7 / 4, 36, 84);
    // The twelve bass keys 24 through 35 are held for 15/8 whole notes, 3.75 seconds.
    for (int pitch = 24; pitch < 36; ++pitch)
        notes.push_back({0, durations::whole_note * 15 / 8, pitch, 0.5f});
    // From 5 to 6 seconds, all 60 keys 24 through 83 are struck.
    strike(notes, durations::whole_note * 5 / 2, durations::whole_note * 3, 24, 84);
    // Sorted, because the long notes were appended after the first strikes.
    std::sort(notes.begin(), notes.end());
    // The section lasts 9/2 whole notes, 9 seconds.
    standalone.project.replaceSong(piano_song(std::move(notes), durations::whole_note * 9 / 2));

    content.transport.setPosition(0);
    content.transport.setPlaying(true);
    const auto started = std::chrono::steady_clock::now();
    // Four seconds pass with no device while the transport plays.
    gui_test::pump_for(4000);
    content.deviceManager.addAudioDeviceType(std::make_unique<SilentDeviceType>());
    content.deviceManager.setCurrentAudioDeviceType("Silent", true);
    auto* device = dynamic_cast<SilentDevice*>(content.deviceManager.getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    const auto openedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The device must open before the second strikes at 5 s, or stale notes could not be told from
    // new ones.
    ASSERT_LT(openedAt, 4.8) << "the machine is too slow for this test";
    const auto render = [&](double seconds) {
        return render_in_real_time([&](juce::AudioBuffer<float>& block) { device->render(block); }, seconds);
    };
    // Renders until 8.6 seconds after playback began, then stops the transport and renders 1.5
    // seconds more.
    auto left = render(8.6 - openedAt);
    content.transport.setPlaying(false);
    const auto stopped = render(1.5);
    left.insert(left.end(), stopped.begin(), stopped.end());
    // Seconds since the start of playback.
    const auto level = [&](double from, double to) { return rms_between(left, from - openedAt, to - openedAt); };

    // The level during the second strikes, which the other levels are measured against.
    const auto burst = level(5.2, 5.9);
    EXPECT_GT(burst, 0.01);
    // From opening until 4.9 s nothing may sound, because every note due then was due while no
    // device played.
    EXPECT_LT(level(openedAt, 4.9), 0.01 * burst) << "stale notes";
    // From 7.5 to 8.5 seconds, well after the last strike at 6 s, only 2% of the burst is allowed.
    EXPECT_LT(level(7.5, 8.5), 0.02 * burst) << "notes hanging while it plays on";
    EXPECT_LT(level(9.3, 10.0), 0.01 * burst) << "notes hanging after the stop";
    // Closes the device before the Standalone it calls back into is destroyed.
    content.shutdownAudio();
}

struct SongReplacement
{
    const char* name;
    // Called with the playing Standalone and a file holding a different saved project.
    std::function<void(Standalone&, const juce::File&)> replace;
};

class ReplacingThePlayingSong : public ::testing::TestWithParam<SongReplacement>
{
protected:
    juce::TemporaryFile file{".tsr"};
};

// The notes of a song that is gone end at once, as a stop would end them.
TEST_P(ReplacingThePlayingSong, EndsItsSoundingNotesAtOnce)
{
    {
        // A separate project, saved for the FileOpen case to load.
        Standalone other;
        ASSERT_TRUE(save_project_file(other.project, file.getFile().getFullPathName(), std::nullopt).wasOk());
    }
    Standalone standalone;
    auto& content = standalone.content;
    // One key, 60, held for 8 whole notes, 16 seconds, which outlasts the whole test.
    const auto longNote = piano_song({{0, durations::whole_note * 8, 60, 0.9f}}, durations::whole_note * 8);
    standalone.project.replaceSong(longNote);
    // Cleared so that New replaces the song without a save prompt.
    standalone.document.setChangedFlag(false);
    content.prepareToPlay(deviceBlock, deviceRate);
    content.transport.setPosition(0);
    content.transport.setPlaying(true);

    // 0.6 seconds of the note before the song is replaced.
    const auto before = render_in_real_time(content, 0.6);
    GetParam().replace(standalone, file.getFile());
    ASSERT_TRUE(gui_test::pump_until([&] { return query<Song>(standalone.project.song, full_song{}) != longNote; }));
    const auto after = render_in_real_time(content, 1.5);
    content.transport.setPlaying(false);
    content.releaseResources();

    // The note's level once it is sounding, from 0.3 to 0.6 seconds.
    const auto sounding = rms_between(before, 0.3, 0.6);
    EXPECT_GT(sounding, 0.005);
    // From 1 second after the replacement, the level must be under 5% of the note's.
    EXPECT_LT(rms_between(after, 1.0, 1.5), 0.05 * sounding);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReplacingThePlayingSong,
    ::testing::Values(SongReplacement{"FileNew",
                                      [](Standalone& standalone, const juce::File&) {
                                          // The New command, run as the menu and its key run it.
                                          standalone.content.editor.commandManager.invokeDirectly(newProject, false);
                                      }},
                      // File > Open and a file handed over by a second start both load it.
                      SongReplacement{"FileOpen",
                                      [](Standalone& standalone, const juce::File& file) {
                                          // Loads the saved project directly.
                                          standalone.document.loadFrom(file, false);
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace orbelane::music::ui
