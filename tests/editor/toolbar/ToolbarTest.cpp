/*
 * Checks the toolbar of one editor as the user and the host see it. Each test builds it over a
 * fixture song with a RecordingTransport, clicks its buttons through Mouse in toolbar coordinates,
 * and reads back the transport, the song's loop region, the undo history, the selection and the
 * drawn pixels. build must run before any button lookup. A second build in one test comes only
 * after toolbar and shown are reset, since the new toolbar goes into the same window. A play state
 * set on the transport from outside reaches the button only while the message loop runs, so those
 * checks poll with pump_until.
 */
#include "editor/toolbar/Toolbar.h"

#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/TrackCommands.h"
#include "tests/editor/toolbar/LocalHttpServer.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

#include <atomic>

namespace orbelane::music::ui
{
namespace
{
using namespace orbelane::gui_test;

// A transport that records what the toolbar asks of it; playing may change "from the audio
// thread" as a host start would.
struct RecordingTransport
{
    std::atomic<bool> playing{false};
    std::atomic<bool> linked{true};
    // Each setPosition call, in order; the rewind test compares the whole list.
    std::vector<MusicalTime> positions;

    TransportControl control(bool withHostLink)
    {
        TransportControl transport;
        transport.isPlaying = [this] { return playing.load(); };
        transport.setPlaying = [this](bool play) { playing = play; };
        // The position always reads 0.
        transport.getPosition = [] { return MusicalTime{0}; };
        transport.setPosition = [this](MusicalTime position) { positions.push_back(position); };
        // Without a host link both link callbacks stay empty, and the link test then finds no link
        // button.
        if (withHostLink)
        {
            transport.isLinkedToHost = [this] { return linked.load(); };
            transport.setLinkedToHost = [this](bool link) { linked = link; };
        }
        return transport;
    }
};

// A closed port on 127.0.0.1: an update check that is refused at once.
std::string refused_service()
{
    juce::StreamingSocket socket;
    // Port 0 lets the system pick a free port. The socket is destroyed on return and closes its
    // listener, so nothing listens there afterwards.
    socket.createListener(0, "127.0.0.1");
    return "http://127.0.0.1:" + std::to_string(socket.getBoundPort());
}

// The toolbar of one editor in a window of its own.
class ToolbarTest : public ::testing::Test
{
protected:
    // Shows a width by 69 window at (100, 100) on the desktop. The default update service is a
    // refused port, so that check fails at once.
    void build(bool withHostLink, const std::string& updateService = refused_service(), int width = 900)
    {
        transportControl = transport.control(withHostLink);
        toolbar = std::make_unique<Toolbar>(*project, selection, transportControl, snapping, chordSymbolisation,
                                            updateService);
        window.addAndMakeVisible(*toolbar);
        window.setSize(width, 69);
        toolbar->setBounds(window.getLocalBounds());
        shown = std::make_unique<OnDesktop>(window, juce::Rectangle<int>{100, 100, width, 69});
    }

    // Looks only at grandchildren of the toolbar, the buttons one level down inside their groups,
    // so a button placed directly on the toolbar would not be found. Returns nullptr when no name
    // matches.
    juce::Button* findButton(const juce::String& name)
    {
        for (auto* child : toolbar->getChildren())
            for (auto* grandChild : child->getChildren())
                if (auto* found = dynamic_cast<juce::Button*>(grandChild); found && found->getName() == name)
                    return found;
        return nullptr;
    }

    // Throws rather than returning null, so a missing button fails the test instead of crashing
    // it.
    juce::Button& button(const juce::String& name)
    {
        if (auto* found = findButton(name))
            return *found;
        throw std::runtime_error("no button " + name.toStdString());
    }

    juce::Point<float> centreOf(juce::Component& component)
    {
        // Mouse takes points in toolbar coordinates, so the centre is mapped from the button's
        // own.
        return toolbar->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
    }

    LoopRegion loopRegion() { return query<LoopRegion>(project->song, looping{}); }

    // Members are destroyed in reverse order: lookAndFeel outlives every component, and the
    // project, selection, observables and transport outlive the toolbar.
    SharedLookAndFeel lookAndFeel;
    std::unique_ptr<Project> project = fixture_project("sketch");
    SelectionModel selection{*project};
    Observable<Snapping> snapping{Snapping{}};
    Observable<int> chordSymbolisation{1};
    RecordingTransport transport;
    TransportControl transportControl;
    PopupContainerComponent window;
    std::unique_ptr<Toolbar> toolbar;
    std::unique_ptr<OnDesktop> shown;
    Mouse mouse;
};

TEST_F(ToolbarTest, RewindGoesToTheLoopStartOnlyWhileLooping)
{
    build(false);
    mouse.click(*toolbar, centreOf(button("rewind")));
    auto region = loopRegion();
    region.enabled = true;
    project->history.apply(set_loop_region{region, {}}, false);
    mouse.click(*toolbar, centreOf(button("rewind")));
    EXPECT_EQ(transport.positions, (std::vector<MusicalTime>{0, region._start}));
    EXPECT_EQ(region._start, MusicalTime{10368});
}

TEST_F(ToolbarTest, PlayStartsAndStopsThroughTheTransport)
{
    build(false);
    mouse.click(*toolbar, centreOf(button("play")));
    EXPECT_TRUE(transport.playing);
    // The button follows the transport only as the loop runs, so its state is polled.
    EXPECT_TRUE(pump_until([&] { return button("play").getToggleState(); }));
    mouse.click(*toolbar, centreOf(button("play")));
    EXPECT_FALSE(transport.playing);
}

TEST_F(ToolbarTest, EachLoopClickIsOneUndoStepAndTheButtonFollowsTheSong)
{
    build(false);
    const auto before = loopRegion();
    mouse.click(*toolbar, centreOf(button("loop")));
    EXPECT_TRUE(loopRegion().enabled);
    EXPECT_TRUE(button("loop").getToggleState());
    mouse.click(*toolbar, centreOf(button("loop")));
    EXPECT_EQ(loopRegion(), before);
    // Two clicks make two undo steps. Undoing the second brings looping back, and the button
    // follows the song again.
    EXPECT_EQ(project->history.getUndoStack().size(), 2u);

    project->history.undo();
    EXPECT_TRUE(loopRegion().enabled);
    EXPECT_TRUE(button("loop").getToggleState());
}

TEST_F(ToolbarTest, AHostStartShowsThePauseIconWithoutAClick)
{
    build(true);
    ASSERT_FALSE(button("play").getToggleState());
    // Set directly, as the host would, with no click on the toolbar.
    transport.playing = true;
    EXPECT_TRUE(pump_until([&] { return button("play").getToggleState(); }));
}

TEST_F(ToolbarTest, TheLinkButtonExistsOnlyWithAHostAndFlipsTheLink)
{
    build(false);
    EXPECT_EQ(findButton("link"), nullptr);
    // Both are reset before the second build so the first toolbar is gone from the window.
    toolbar.reset();
    shown.reset();

    build(true);
    ASSERT_TRUE(button("link").isShowing());
    EXPECT_TRUE(button("link").getToggleState());
    mouse.click(*toolbar, centreOf(button("link")));
    EXPECT_FALSE(transport.linked);
    EXPECT_FALSE(button("link").getToggleState());
    EXPECT_EQ(button("link").getTooltip(), "If enabled, playback and stop is triggered also by your DAW.");
}

TEST_F(ToolbarTest, LaysOutAroundTheCentreWhateverTheWidth)
{
    build(true, refused_service(), 300);
    // The 152-wide group sits 22 pixels right of the exact centre at both widths: (300 − 152) / 2
    // = 74, plus 22 gives 96, and (900 − 152) / 2 = 374, plus 22 gives 396. y 18 centres the
    // 33-high row in 69, since (69 − 33) / 2 = 18.
    EXPECT_EQ(button("rewind").getParentComponent()->getBounds(), (juce::Rectangle<int>{96, 18, 152, 33}));
    toolbar.reset();
    shown.reset();

    build(true, refused_service(), 900);
    const auto transportArea = button("rewind").getParentComponent()->getBounds();
    EXPECT_EQ(transportArea, (juce::Rectangle<int>{396, 18, 152, 33}));
    EXPECT_EQ(button("rewind").getBounds(), (juce::Rectangle<int>{0, 0, 36, 33}));
    // The link button sits 116 into the group, 8 pixels past the end of three 36-wide buttons.
    EXPECT_EQ(button("link").getBounds(), (juce::Rectangle<int>{116, 0, 36, 33}));
}

TEST_F(ToolbarTest, AClickOnTheEmptyBarClearsTheSelectionButADragDoesNot)
{
    build(false);
    selection.set(section_selection({{0}}));
    // A drag across the empty bar leaves the section selection in place. Only the click at the
    // same point clears it.
    mouse.drag(*toolbar, {200, 30}, {260, 40});
    EXPECT_EQ(selection.get().index(), sections_selected);
    mouse.click(*toolbar, {200, 30});
    EXPECT_EQ(selection.get().index(), nothing_selected);
}

TEST_F(ToolbarTest, ANewerVersionShowsTheUpdateButtonAndMakesRoomForIt)
{
    testing::LocalHttpServer service(200, R"({"current": "2.3.0", "update_info_uri": "https://example.invalid/update"})");
    build(true, service.address());
    // Child 3 is taken as the update button. It turns visible only once the asynchronous check
    // answers, which is given up to 8 s.
    auto* update = toolbar->getChildren()[3];
    ASSERT_TRUE(pump_until([&] { return update->isVisible(); }, 8000));
    // 850 + 40 leaves 10 pixels to the right edge of the 900-wide bar.
    EXPECT_EQ(update->getBounds(), (juce::Rectangle<int>{850, 18, 40, 33}));
    write_snapshot(window, "toolbar-900-update");
}

TEST_F(ToolbarTest, Snapshots)
{
    const juce::Colour bar{0xff0b1852};
    const auto white = [](const juce::Image& image, const juce::Rectangle<int>& area) {
        return pixels_near(image, area, juce::Colours::white, 60);
    };
    // The 36 x 33 buttons of the transport group at x, from its left.
    const auto buttonAt = [](int groupX, int index) { return juce::Rectangle<int>{groupX + 36 * index, 18, 36, 33}; };

    build(true, refused_service(), 600);
    const auto stopped = write_snapshot(window, "toolbar-600");
    // The left stretch of the bar holds more than 200 pixels that differ from the bar colour by
    // more than 8.
    EXPECT_GT(pixels_unlike(stopped, {20, 22, 119, 25}, bar, 8), 200);
    // The group at 246: a white triangle on play, whose middle is filled; the loop icon dark
    // while looping is off, the link icon white while linked.
    const auto play = buttonAt(246, 1);
    EXPECT_GT(white(stopped, play), 50);
    EXPECT_TRUE(near_colour(stopped.getPixelAt(play.getCentreX(), play.getCentreY()), juce::Colours::white, 60));
    EXPECT_EQ(white(stopped, buttonAt(246, 2)), 0);
    // The link button of the 600-wide toolbar, at 246 + 116.
    EXPECT_GT(white(stopped, {362, 18, 36, 33}), 10);
    toolbar.reset();
    shown.reset();

    build(false, refused_service(), 900);
    // This toolbar has no host link, so only the transport drives the play state.
    transport.playing = true;
    // The icon follows the transport at the controls' next refresh, however late a busy machine runs it.
    ASSERT_TRUE(pump_until([&] { return button("play").getToggleState(); }));
    const auto playing = write_snapshot(window, "toolbar-900-playing-standalone");
    // The group at 396: two white bars on play with a gap in the middle; no link button.
    const auto pause = buttonAt(396, 1);
    EXPECT_GT(white(playing, pause), 50);
    EXPECT_FALSE(near_colour(playing.getPixelAt(pause.getCentreX(), pause.getCentreY()), juce::Colours::white, 60));
    // At 396 + 116, where the link button would be, every pixel is the bar colour within 2.
    EXPECT_EQ(pixels_unlike(playing, {512, 18, 36, 33}, bar, 2), 0);
}
} // namespace
} // namespace orbelane::music::ui
