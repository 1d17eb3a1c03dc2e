/*
 * Drives the project settings panel through real mouse and key events to pin down how the tempo
 * field, its step buttons, the host-link label and the key callout change the song. Each test
 * calls show() to set the song's tempo, empty the undo history and place the panel in a window
 * that also holds a focusable panel elsewhere. Helpers then find children by type and name, read
 * the tempo through a song query and count undo steps. A stub transport reports stopped at time
 * zero and takes its host link from an atomic that the test flips.
 */
#include "editor/settings/ProjectSettingsComponent.h"
#include "editor/settings/ScaleSelection.h"

#include "toolkit/EditedTextField.h"
#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "engine/ProjectPlayer.h"
#include "model/Query.h"
#include "model/ScaleQueries.h"
#include "model/SongQueries.h"
#include "model/TrackCommands.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/Keyboard.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/Snapshots.h"
#include "tests/engine/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using namespace orbelane::gui_test;

// The project settings of one editor in a window of their own, with a host link that a test
// switches.
class ProjectSettingsTest : public ::testing::Test
{
protected:
    ProjectSettingsTest()
    {
        transport.isPlaying = [] { return false; };
        transport.setPlaying = [](bool) {};
        transport.getPosition = [] { return MusicalTime{0}; };
        transport.setPosition = [](MusicalTime) {};
        // Only the host link is live; the panel learns of a change by asking, which is why the
        // linked test pumps messages until the label changes.
        transport.isLinkedToHost = [this] { return linked.load(); };
        transport.setLinkedToHost = [this](bool link) { linked = link; };
        window.setSize(400, 460);
        elsewhere.setWantsKeyboardFocus(true);
        window.addAndMakeVisible(elsewhere);
        elsewhere.setBounds(0, 400, 400, 60);
    }

    void show(double bpm = 120.0)
    {
        // The tempo is set by an applied command and the history is then emptied, so undo counts
        // in each test start at zero.
        project->history.apply(set_song_bpm{bpm, {}}, false);
        project->history.clear();
        settings = std::make_unique<ProjectSettingsComponent>(*project, selection, transport);
        window.addAndMakeVisible(*settings);
        settings->setBounds(0, 0, 270, 122);
        shown = std::make_unique<OnDesktop>(window, juce::Rectangle<int>{100, 100, 400, 460});
    }

    template <typename T>
    T& child(const juce::String& name)
    {
        // Searches only the panel's grandchildren and returns the first of type T with the exact
        // name, in child order; no match throws. The tempo field is the TextEditor with an empty
        // name.
        for (auto* c : settings->getChildren())
            for (auto* found : c->getChildren())
                if (auto* typed = dynamic_cast<T*>(found); typed && found->getName() == name)
                    return *typed;
        throw std::runtime_error("no child " + name.toStdString());
    }

    juce::TextEditor& tempoField() { return child<juce::TextEditor>({}); }

    juce::Point<float> centreOf(juce::Component& component)
    {
        return component.getLocalBounds().getCentre().toFloat();
    }

    double bpm() { return query<double>(project->song, song_bpm{}); }
    std::size_t undoSteps() { return project->history.getUndoStack().size(); }

    void typeTempo(const juce::String& text)
    {
        // Clicking focuses the field, and Ctrl+A followed by Backspace clears it, so the typed
        // text replaces the shown tempo rather than adding to it.
        mouse.click(tempoField(), centreOf(tempoField()));
        press_key(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0));
        press_key(juce::KeyPress(juce::KeyPress::backspaceKey));
        type_text(text);
    }

    SharedLookAndFeel lookAndFeel;
    std::unique_ptr<Project> project = fixture_project("sketch");
    SelectionModel selection{*project};
    std::atomic<bool> linked{false};
    TransportControl transport;
    PopupContainerComponent window;
    // Another panel of the editor, which takes the focus when clicked.
    juce::Component elsewhere;
    std::unique_ptr<ProjectSettingsComponent> settings;
    std::unique_ptr<OnDesktop> shown;
    Mouse mouse;
};

TEST_F(ProjectSettingsTest, TypedTemposAreClampedAndCommittedOnceByReturnEscapeOrFocusLoss)
{
    struct Case
    {
        const char* typed;
        juce::KeyPress ending;
        double expected;
    };
    // The limits are 20 and 280: 300 clamps down, 9 clamps up, and an empty field also gives 20.
    // Escape commits what was typed, just as Return does.
    const std::vector<Case> cases{
        {"300", juce::KeyPress(juce::KeyPress::returnKey), 280.0},
        {"9", juce::KeyPress(juce::KeyPress::returnKey), 20.0},
        {"", juce::KeyPress(juce::KeyPress::returnKey), 20.0},
        {"140", juce::KeyPress(juce::KeyPress::escapeKey), 140.0},
        {"96", juce::KeyPress(juce::KeyPress::returnKey), 96.0},
    };
    show();
    // Each visit adds exactly one undo step, even the empty one that ends on the 20 already set.
    std::size_t steps = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        typeTempo(c.typed);
        press_key(c.ending);
        // At once, before any message is handled: a key pressed next finds the tempo committed.
        EXPECT_FALSE(tempoField().hasKeyboardFocus(false));
        EXPECT_EQ(bpm(), c.expected);
        EXPECT_EQ(undoSteps(), ++steps);
        // The field shows the committed tempo as a whole number, replacing what was typed; 300
        // becomes 280.
        EXPECT_EQ(tempoField().getText(), juce::String(static_cast<int>(c.expected)));
        // Pumping afterwards must not add a second step from focus-loss messages that arrive late.
        pump_for(50);
        EXPECT_EQ(undoSteps(), steps);
    }
}

TEST_F(ProjectSettingsTest, TypingTheSameTempoAgainIsAStepButClickingInAndOutIsNot)
{
    // 120.5 shows as 120 because the field shows whole numbers, yet clicking in and away without
    // typing must keep 120.5 and add no step.
    show(120.5);
    EXPECT_EQ(tempoField().getText(), "120");
    mouse.click(tempoField(), centreOf(tempoField()));
    mouse.click(elsewhere, {20, 20});
    pump_for(200);
    EXPECT_EQ(bpm(), 120.5);
    EXPECT_EQ(undoSteps(), 0u);

    // Typing the shown 120 is a real edit: it commits 120.0 as a new step.
    typeTempo("120");
    mouse.click(elsewhere, {20, 20});
    // A commit on a click away goes through the message loop, so the test waits for the step
    // instead of checking at once.
    EXPECT_TRUE(pump_until([&] { return undoSteps() == 1; }, 2000));
    EXPECT_EQ(bpm(), 120.0);
    EXPECT_EQ(undoSteps(), 1u);
}

// A player playing the song while a tempo is typed: no number on the way to the tempo ("25" of
// "250") plays, and the committed tempo, clamped, plays from the next period on, however the
// visit ends. Each visit is one undo step, which restores the tempo before.
TEST_F(ProjectSettingsTest, ATypedTempoPlaysOnlyOnceCommittedAndThenAtOnce)
{
    struct Case
    {
        const char* typed;
        const char* ending;
        std::function<void()> end;
        double expected;
    };
    const std::vector<Case> cases{
        {"250", "Return", [] { press_key(juce::KeyPress(juce::KeyPress::returnKey)); }, 250.0},
        {"300", "Escape", [] { press_key(juce::KeyPress(juce::KeyPress::escapeKey)); }, 280.0},
        {"9", "a click away", [this] { mouse.click(elsewhere, {20, 20}); }, 20.0},
        {"60", "Tab", [] { press_key(juce::KeyPress(juce::KeyPress::tabKey)); }, 60.0},
    };
    show();
    testing::ManualClock clock;
    ProjectPlayer player{*project};
    player.playing = true;
    constexpr double periodMs = 100.0;
    // Whether one period moves the player on by the ticks of the tempo.
    const auto playsAt = [&](double tempo) {
        const auto before = player.position.load();
        clock.now += periodMs;
        player.advance(periodMs);
        const auto ticks = static_cast<double>((player.position.load() - before).ticks());
        const auto ticksPerMs = tempo * static_cast<double>(durations::quarter_note.ticks()) / 60'000.0;
        return std::abs(ticks - ticksPerMs * periodMs) <= 1.0;
    };
    ASSERT_TRUE(playsAt(120.0));

    std::vector<double> temposBefore;
    for (const auto& [typed, ending, end, expected] : cases)
    {
        SCOPED_TRACE(ending);
        // Records the tempo each visit starts from, for the undo pass at the end.
        const auto tempoBefore = temposBefore.emplace_back(bpm());
        const auto stepsBefore = undoSteps();
        typeTempo("");
        // Typing one digit at a time checks every partial number; until the visit ends, the song
        // and the player stay at the tempo from before.
        for (const auto digit : juce::String(typed))
        {
            type_text(juce::String::charToString(digit));
            EXPECT_EQ(bpm(), tempoBefore) << tempoField().getText();
            EXPECT_TRUE(playsAt(tempoBefore)) << tempoField().getText();
        }
        EXPECT_EQ(undoSteps(), stepsBefore);

        // Each ending commits at once: the field loses focus and the very next period already
        // plays the clamped tempo.
        end();
        EXPECT_FALSE(tempoField().hasKeyboardFocus(false));
        EXPECT_EQ(bpm(), expected);
        EXPECT_TRUE(playsAt(expected));
        EXPECT_EQ(undoSteps(), stepsBefore + 1);
    }

    // Undoing newest first must restore each recorded tempo in turn, ending at 120, which the
    // field shows again.
    for (auto before = temposBefore.rbegin(); before != temposBefore.rend(); ++before)
    {
        project->history.undo();
        EXPECT_EQ(bpm(), *before);
    }
    EXPECT_EQ(tempoField().getText(), "120");
}

// What a save asks of the field before it reads the song: the typed tempo is committed, clamped,
// while the field keeps the focus and what it shows. Leaving the field afterwards commits
// nothing more unless more was typed, and the whole visit stays one undo step.
TEST_F(ProjectSettingsTest, ACommitAskedForWhileTypingKeepsTheVisitGoing)
{
    show();
    typeTempo("300");
    EXPECT_EQ(bpm(), 120.0);

    commit_focused_field(window);
    EXPECT_EQ(bpm(), 280.0);
    EXPECT_TRUE(tempoField().hasKeyboardFocus(false));
    EXPECT_EQ(tempoField().getText(), "300");
    EXPECT_EQ(undoSteps(), 1u);

    // Return ends the visit with nothing new typed, so the tempo and the step count stay as they
    // are and only the shown text becomes the clamped 280.
    press_key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(bpm(), 280.0);
    EXPECT_EQ(tempoField().getText(), "280");
    EXPECT_EQ(undoSteps(), 1u);

    // A second visit: the forced commit of 90 and the later edit to 95 make one step together, so
    // a single undo goes straight back to 280.
    typeTempo("90");
    commit_focused_field(window);
    press_key(juce::KeyPress(juce::KeyPress::backspaceKey));
    type_text("5");
    press_key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(bpm(), 95.0);
    EXPECT_EQ(undoSteps(), 2u);
    project->history.undo();
    EXPECT_EQ(bpm(), 280.0);
    EXPECT_EQ(tempoField().getText(), "280");
}

TEST_F(ProjectSettingsTest, TheFieldRefusesLettersAndAFourthDigit)
{
    show();
    // Letters are dropped and input stops after three digits, so 1a2b34 leaves 123.
    typeTempo("1a2b34");
    EXPECT_EQ(tempoField().getText(), "123");
}

TEST_F(ProjectSettingsTest, StepsStartFromTheSongsTempoAndStopAtTheLimits)
{
    show(120.5);
    auto& plus = child<juce::Button>("+");
    auto& minus = child<juce::Button>("-");
    // Steps start from the exact song tempo, giving 120.5 + 1 = 121.5, not from the shown 121.
    mouse.click(plus, centreOf(plus));
    EXPECT_EQ(bpm(), 121.5);
    EXPECT_EQ(tempoField().getText(), "121");

    project->history.apply(set_song_bpm{280.0, {}}, false);
    const auto steps = undoSteps();
    // At the upper limit a click still adds an undo step, although the tempo stays 280.
    mouse.click(plus, centreOf(plus));
    EXPECT_EQ(bpm(), 280.0);
    EXPECT_EQ(undoSteps(), steps + 1);

    project->history.apply(set_song_bpm{20.0, {}}, false);
    mouse.click(minus, centreOf(minus));
    EXPECT_EQ(bpm(), 20.0);
}

TEST_F(ProjectSettingsTest, AHugeTempoFromAFileShowsAsAClampedNumber)
{
    // The field holds at most three digits, so 1e300 appears as 999 rather than as the 280 limit.
    show(1.0e300);
    EXPECT_EQ(tempoField().getText(), "999");
}

TEST_F(ProjectSettingsTest, TheHostTempoReplacesTheFieldWhileLinked)
{
    show();
    // The label is found by its component name and stays hidden until the link turns on.
    auto& hostLabel = child<juce::Label>("lth");
    EXPECT_FALSE(hostLabel.isVisible());
    linked = true;
    // The panel notices the link only through the message loop, so the test pumps until the label
    // and the field swap.
    EXPECT_TRUE(pump_until([&] { return hostLabel.isVisible() && !tempoField().isVisible(); }));
    EXPECT_EQ(hostLabel.getText(), "set by host");
    linked = false;
    EXPECT_TRUE(pump_until([&] { return !hostLabel.isVisible() && tempoField().isVisible(); }));
}

TEST_F(ProjectSettingsTest, TheKeyCalloutChangesTheSongAtEveryClick)
{
    project->history.apply(set_song_scale{std::nullopt, {}}, false);
    show();
    auto& keyButton = child<juce::TextButton>("-");
    EXPECT_EQ(keyButton.getButtonText(), "Set Song scale");

    mouse.click(keyButton, centreOf(keyButton));
    // Waits until the window reports one level of blocking, taken here as the callout being open.
    ASSERT_TRUE(pump_until([&] { return window.getBlockDepth() == 1; }, 2000));
    juce::Component* content = nullptr;
    // The callout may be a desktop window or a child of the window, so both places are searched.
    // Its first child holds the key list at index 0 and the mode list at index 1.
    ASSERT_TRUE(pump_until([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*>(juce::Desktop::getInstance().getComponent(i)))
                content = box->getChildComponent(0);
        for (auto* c : window.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*>(c))
                content = box->getChildComponent(0);
        return content != nullptr && content->isShowing();
    }, 2000));
    auto& lists = *content;
    auto& keys = dynamic_cast<juce::ListBox&>(*lists.getChildComponent(0));
    auto& modes = dynamic_cast<juce::ListBox&>(*lists.getChildComponent(1));
    write_snapshot(window, "project-settings-key-callout");

    const auto rowCentre = [](juce::ListBox& list, int row) {
        return list.getRowPosition(row, true).getCentre().toFloat();
    };
    // With no scale set, choosing mode row 3 gives root 0 with scale_types[3]. Choosing key row 2
    // then keeps that mode and sets root 2, shown as D Dorian, and each click is its own undo
    // step.
    mouse.click(modes, rowCentre(modes, 3));
    EXPECT_EQ(query<std::optional<Scale>>(project->song, song_scale{}), (Scale{0, scale_types[3]}));
    mouse.click(keys, rowCentre(keys, 2));
    EXPECT_EQ(query<std::optional<Scale>>(project->song, song_scale{}), (Scale{2, scale_types[3]}));
    EXPECT_EQ(keyButton.getButtonText(), "D Dorian");
    EXPECT_EQ(undoSteps(), 2u);
}

TEST_F(ProjectSettingsTest, AKeyWithoutStepsShowsItsRootAndMode)
{
    project->history.apply(set_song_scale{Scale{4, ScaleType{"Empty", {}}}, {}}, false);
    show();
    EXPECT_EQ(child<juce::TextButton>("-").getButtonText(), "E Empty");
}

TEST_F(ProjectSettingsTest, Snapshot)
{
    show(96.5);
    const auto image = write_snapshot(*settings, "project-settings");
    const juce::Colour panel{0xff0e1848};
    EXPECT_TRUE(near_colour(image.getPixelAt(5, 5), panel));
    // Both labels, the key on its button and the tempo in its field are drawn; the "-" and "+"
    // icons in their blue.
    EXPECT_GT(pixels_unlike(image, {17, 34, 82, 12}, panel, 8), 20);
    EXPECT_GT(pixels_unlike(image, {17, 79, 82, 12}, panel, 8), 10);
    const auto keyButton = juce::Rectangle<int>{110, 21, 140, 36};
    EXPECT_GT(pixels_near(image, keyButton, juce::Colours::white, 60), 20);
    const auto field = juce::Rectangle<int>{135, 66, 90, 36}.reduced(4);
    // The field is compared against its own left-edge pixel, so the check does not depend on the
    // field's background colour.
    EXPECT_GT(pixels_unlike(image, field, image.getPixelAt(field.getX(), field.getCentreY()), 8), 20);
    for (const auto& icon : {juce::Rectangle<int>{110, 66, 25, 36}, juce::Rectangle<int>{225, 66, 25, 36}})
        EXPECT_GT(pixels_near(image, icon, juce::Colour{0xff3c519b}, 24), 5) << icon.toString();
}
} // namespace
} // namespace orbelane::music::ui
