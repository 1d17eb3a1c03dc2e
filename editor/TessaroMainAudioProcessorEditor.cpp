/*
 * Wraps the shared editor in the Main plugin's window, rendered through an OpenGL context, with a
 * notice over the whole window when the outputs report no track-link listening. The UI state,
 * meaning the editor's keys plus window_bounds, lives in a guarded cache held by the processor. It
 * is read once when the window opens and applied bounds first, then the editor's state. It is then
 * written back at once, on a self-adjusting timer, and a last time on destruction.
 */
#include "editor/TessaroMainAudioProcessorEditor.h"

#include "model/JsonNumbers.h"

#include <algorithm>
#include <iostream>

namespace orbelane::music::ui
{
const char* const TessaroMainAudioProcessorEditor::singleInstanceText =
    "Please note that only a single instance of Tessaro's Main Plugin can be opened on your system.\n"
    "Please use only one instance per project\n"
    "and/or close all other projects containing an instance and reopen this project.";

TessaroMainAudioProcessorEditor::TessaroMainAudioProcessorEditor(TessaroMainAudioProcessor& processor,
                                                                 Project& project, Outputs& outputs,
                                                                 TransportControl& transport,
                                                                 Guarded<nlohmann::json>& cachedUiState_)
    : juce::AudioProcessorEditor(processor),
      cachedUiState(cachedUiState_),
      editor(project, outputs, transport, nullptr)
{
    openGLContext.attachTo(*this);
    addAndMakeVisible(editor);
    if (!outputs.isTrackLinkListening())
    {
        singleInstanceNotice.setJustificationType(juce::Justification::centred);
        // Alpha 230 of 255 leaves the editor faintly visible under the notice.
        singleInstanceNotice.setColour(
            juce::Label::backgroundColourId,
            editor.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId).withAlpha(juce::uint8{230}));
        addAndMakeVisible(singleInstanceNotice);
    }
    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    // What bounds that cannot be read leave.
    setSize(defaultWidth, defaultHeight);

    nlohmann::json state;
    // Copies the cached state out and works on the copy.
    cachedUiState.read([&](const nlohmann::json& cached) { state = cached; });
    restoreWindowBounds(state);
    editor.setUiState(state);
    // Writes back at once, so the cache holds this window's full state, bounds included, even when
    // nothing was restored.
    writeCachedUiState();
    startTimer(cacheIntervalMs);
}

TessaroMainAudioProcessorEditor::~TessaroMainAudioProcessorEditor()
{
    // Stopped first so no timed write runs during teardown; the final write then includes the
    // committed text.
    stopTimer();
    // The song outlives the window: a tempo typed into it stays.
    commitTypedText();
    writeCachedUiState();
    openGLContext.detach();
}

void TessaroMainAudioProcessorEditor::timerCallback()
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    writeCachedUiState();
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
    // The next write waits the longer of cacheIntervalMs and the write's cost times
    // cacheIntervalPerWriteTime; for example, a 15 ms write with a factor of 40 waits at least 600
    // ms.
    startTimer(std::max(cacheIntervalMs, juce::roundToInt(tookMs * cacheIntervalPerWriteTime)));
}

void TessaroMainAudioProcessorEditor::writeCachedUiState()
{
    auto state = getUiState();
    cachedUiState.write([&](nlohmann::json& cached) { cached = std::move(state); });
}

void TessaroMainAudioProcessorEditor::commitTypedText()
{
    editor.commitTypedText();
}

nlohmann::json TessaroMainAudioProcessorEditor::getUiState()
{
    auto state = editor.getUiState();
    state["window_bounds"] = {{"x", getX()}, {"y", getY()}, {"width", getWidth()}, {"height", getHeight()}};
    return state;
}

// For a state handed in later, runs the same steps as at construction: bounds, then the editor's
// state, then a fresh cache write.
void TessaroMainAudioProcessorEditor::restoreUiState(const nlohmann::json& state)
{
    restoreWindowBounds(state);
    editor.setUiState(state);
    writeCachedUiState();
}

void TessaroMainAudioProcessorEditor::restoreWindowBounds(const nlohmann::json& state)
{
    // With no state or no bounds key, the window goes back to the default size.
    if (!state.is_object() || !state.contains("window_bounds"))
    {
        setSize(defaultWidth, defaultHeight);
        return;
    }
    try
    {
        const auto& bounds = state.at("window_bounds");
        // x and y are read but not applied; only width and height set the size. If any read
        // throws, the error goes to standard output and the size stays as it was.
        integer_at<int>(bounds, "x");
        integer_at<int>(bounds, "y");
        const auto height = integer_at<int>(bounds, "height");
        const auto width = integer_at<int>(bounds, "width");
        // Out-of-range sizes are clamped; for example, a width below minWidth becomes minWidth.
        setSize(juce::jlimit(minWidth, maxWidth, width), juce::jlimit(minHeight, maxHeight, height));
    }
    catch (const std::exception& error)
    {
        std::cout << error.what() << std::endl;
    }
}

void TessaroMainAudioProcessorEditor::resized()
{
    editor.setBounds(getLocalBounds());
    singleInstanceNotice.setBounds(getLocalBounds());
}

void TessaroMainAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(editor.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void TessaroMainAudioProcessorEditor::visibilityChanged()
{
    // Linux hosts give an embedded window the keys only once something in it asks for them.
    if (isShowing())
        editor.grabKeyboardFocus();
}

// The caller takes ownership of the returned editor, which shares the processor's project,
// outputs, transport and UI state cache.
juce::AudioProcessorEditor* make_main_editor(TessaroMainAudioProcessor& processor)
{
    return new TessaroMainAudioProcessorEditor(processor, processor.project, processor.outputs, processor.transport,
                                               processor.uiStateCache);
}
} // namespace orbelane::music::ui
