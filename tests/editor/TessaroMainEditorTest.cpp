/*
 * Tests Tessaro Main's editor built on a processor in this process, with no host: the editor reads
 * its state from the processor's UI state cache when it is created. The tests check the size it
 * opens at, the lines it prints for state it cannot read, what its close writes back into the
 * cache, and what a save from another thread finds. The fixture holds the link's port and skips
 * when another program has it, because the processor's link listens on that port. Each test gets a
 * fresh processor, so no cache written by one test reaches another.
 */
#include "tests/support/PortLock.h"

#include "editor/TessaroMainAudioProcessorEditor.h"
#include "model/SongJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Tessaro Main's editor window on a processor built here.
namespace orbelane::music::ui
{
namespace
{
using nlohmann::json;

constexpr int linkPort = 9010;

// Lines on standard output that report a part of the state that could not be read; the track
// list's progress line is not one of them.
int read_errors(const std::string& printed)
{
    // Counts what is left after dropping empty lines and every exact copy of the progress line:
    // for example, "updating instrument icon\nbounds unreadable\n" gives 1.
    juce::StringArray lines;
    lines.addLines(printed);
    lines.removeEmptyStrings();
    lines.removeString("updating instrument icon");
    return lines.size();
}

json cached_ui_state(TessaroMainAudioProcessor& processor)
{
    json state;
    // The callback copies the cached json into a local, so the returned state stays as it is even
    // if the cache changes later.
    processor.uiStateCache.read([&](const json& cached) { state = cached; });
    return state;
}

void cache_ui_state(TessaroMainAudioProcessor& processor, const json& state)
{
    processor.uiStateCache.write([&](json& cached) { cached = state; });
}

juce::Point<int> size_of(const juce::Component& window)
{
    return {window.getWidth(), window.getHeight()};
}

class MainEditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testing::is_port_free(linkPort))
            GTEST_SKIP() << "port 9010 is in use by another program";
        processor = std::make_unique<TessaroMainAudioProcessor>(make_main_editor);
    }

    // Opens the window on the cached state, returning its size and what it printed.
    std::pair<juce::Point<int>, std::string> openOn(const json& cached)
    {
        // Writing the cache first matters: the editor reads its state from the cache when it is
        // created.
        cache_ui_state(*processor, cached);
        ::testing::internal::CaptureStdout();
        // The editor is destroyed when this function returns, and its close writes into the cache;
        // the next case's openOn overwrites that before it creates its own editor.
        const std::unique_ptr<juce::AudioProcessorEditor> window(processor->createEditor());
        const auto printed = ::testing::internal::GetCapturedStdout();
        return {size_of(*window), printed};
    }

    const orbelane::testing::PortLock portLock{linkPort};
    std::unique_ptr<TessaroMainAudioProcessor> processor;
};

json with_bounds(json bounds)
{
    // A state taken from a real editor has every other part readable, so only the replaced
    // window_bounds can make a line print.
    TessaroMainAudioProcessor source{make_main_editor};
    const std::unique_ptr<juce::AudioProcessorEditor> window(source.createEditor());
    auto state = dynamic_cast<TessaroMainAudioProcessorEditor&>(*window).getUiState();
    state["window_bounds"] = std::move(bounds);
    return state;
}

TEST_F(MainEditorWindowTest, RestoresTheSizeWithinTheLimitsAndKeepsTheDefaultForBoundsItCannotRead)
{
    struct Case
    {
        std::string label;
        json state;
        juce::Point<int> size;
        // Lines printed: one for each part of the state that could not be read.
        int lines;
    };
    // Unreadable bounds keep the default of 900 by 600 and print one line; readable bounds are
    // clamped: 5000 by 1200 becomes 1600 by 1000, and 10 by -3 becomes 600 by 400.
    const std::vector<Case> cases{
        {"a first opening", json(), {900, 600}, 1},
        {"a state without bounds", json{{"snapping", nullptr}}, {900, 600}, 1},
        {"bounds within the limits", with_bounds({{"x", 5}, {"y", 6}, {"width", 1000}, {"height", 700}}), {1000, 700}, 0},
        {"bounds too large", with_bounds({{"x", 0}, {"y", 0}, {"width", 5000}, {"height", 1200}}), {1600, 1000}, 0},
        {"bounds too small", with_bounds({{"x", 0}, {"y", 0}, {"width", 10}, {"height", -3}}), {600, 400}, 0},
        {"bounds without height", with_bounds({{"x", 0}, {"y", 0}, {"width", 1000}}), {900, 600}, 1},
        {"a width that is no number", with_bounds({{"x", 0}, {"y", 0}, {"width", "wide"}, {"height", 700}}),
         {900, 600}, 1},
        {"bounds that are no object", with_bounds(json::array({1, 2, 3, 4})), {900, 600}, 1},
    };
    for (const auto& [label, state, size, lines] : cases)
    {
        const auto [opened, printed] = openOn(state);
        EXPECT_EQ(opened, size) << label;
        EXPECT_EQ(read_errors(printed), lines) << label << ": " << printed;
    }
}

TEST_F(MainEditorWindowTest, BoundsItCannotReadStillLetTheEditorReadItsState)
{
    // Bounds with only a width cannot be read, yet chord_symbolisation, which is set to 0 here,
    // must still reach the editor.
    auto state = with_bounds({{"width", 1000}});
    state["chord_symbolisation"] = 0;
    cache_ui_state(*processor, state);
    ::testing::internal::CaptureStdout();
    const std::unique_ptr<juce::AudioProcessorEditor> window(processor->createEditor());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(dynamic_cast<TessaroMainAudioProcessorEditor&>(*window).editor.chordSymbolisation.get(), 0);
}

TEST_F(MainEditorWindowTest, ClosingWritesTheStateWithTheWindowBoundsIntoTheCache)
{
    {
        ::testing::internal::CaptureStdout();
        const std::unique_ptr<juce::AudioProcessorEditor> window(processor->createEditor());
        ::testing::internal::GetCapturedStdout();
        auto& editor = dynamic_cast<TessaroMainAudioProcessorEditor&>(*window);
        // The window is never shown here, so x and y stay 0 in the bounds that are written.
        editor.setSize(1200, 800);
        editor.editor.chordSymbolisation.set(0);
        EXPECT_EQ(editor.getUiState().at("window_bounds"),
                  (json{{"x", 0}, {"y", 0}, {"width", 1200}, {"height", 800}}));
    }
    // The editor's scope has ended: the cache now holds what its close wrote.
    const auto closed = cached_ui_state(*processor);
    EXPECT_EQ(closed.at("window_bounds"), (json{{"x", 0}, {"y", 0}, {"width", 1200}, {"height", 800}}));
    EXPECT_EQ(closed.at("chord_symbolisation"), 0);

    // Reopening on the state written at close gives the same size and prints nothing.
    const auto [size, printed] = openOn(closed);
    EXPECT_EQ(size, juce::Point<int>(1200, 800));
    EXPECT_EQ(read_errors(printed), 0) << printed;
}

// Hosts on Linux may save from a thread of their own, which cannot ask the window.
TEST_F(MainEditorWindowTest, WhileOpenItKeepsTheCacheCurrentForSavesFromOtherThreads)
{
    ::testing::internal::CaptureStdout();
    const std::unique_ptr<juce::AudioProcessorEditor> window(processor->createEditor());
    ::testing::internal::GetCapturedStdout();
    auto& editor = dynamic_cast<TessaroMainAudioProcessorEditor&>(*window);
    editor.setSize(1200, 800);
    editor.editor.chordSymbolisation.set(0);
    // The window writes its state on the message thread, within an interval.
    for (auto waited = 0; waited < 5000 && cached_ui_state(*processor).at("window_bounds").at("width") != 1200;
         waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

    json saved;
    // The save reads the cache from a thread that is not the message thread, after the loop above
    // has seen the new width arrive there.
    std::thread host([&] {
        juce::MemoryBlock bytes;
        processor->getStateInformation(bytes);
        saved = json::parse(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
    });
    host.join();

    // The whole UI state must match, including chord_symbolisation, not only the width the loop
    // waited for.
    EXPECT_EQ(saved.at("ui_state"), editor.getUiState());
    EXPECT_EQ(saved.at("ui_state").at("window_bounds").at("width"), 1200);
}

TEST_F(MainEditorWindowTest, OnlyAnInstanceWhoseLinkServerFailedShowsTheNotice)
{
    ASSERT_TRUE(processor->outputs.isTrackLinkListening());
    // The second processor is made while the first still listens on the port, so its own link
    // server fails.
    TessaroMainAudioProcessor second{make_main_editor};
    ASSERT_FALSE(second.outputs.isTrackLinkListening());

    ::testing::internal::CaptureStdout();
    const std::unique_ptr<juce::AudioProcessorEditor> firstWindow(processor->createEditor());
    const std::unique_ptr<juce::AudioProcessorEditor> secondWindow(second.createEditor());
    ::testing::internal::GetCapturedStdout();
    auto& first = dynamic_cast<TessaroMainAudioProcessorEditor&>(*firstWindow);
    auto& other = dynamic_cast<TessaroMainAudioProcessorEditor&>(*secondWindow);

    EXPECT_FALSE(first.singleInstanceNotice.isVisible());
    ASSERT_TRUE(other.singleInstanceNotice.isVisible());
    EXPECT_EQ(other.singleInstanceNotice.getText(), TessaroMainAudioProcessorEditor::singleInstanceText);
    EXPECT_EQ(other.singleInstanceNotice.getBounds(), other.getLocalBounds());
    EXPECT_EQ(other.singleInstanceNotice.getJustificationType(), juce::Justification::centred);
    const auto background = other.editor.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    // The notice covers the editor with the window's background colour at alpha 230 of 255.
    EXPECT_EQ(other.singleInstanceNotice.findColour(juce::Label::backgroundColourId), background.withAlpha(juce::uint8{230}));
    // Above the editor.
    EXPECT_GT(other.getIndexOfChildComponent(&other.singleInstanceNotice), other.getIndexOfChildComponent(&other.editor));
}

} // namespace
} // namespace orbelane::music::ui
