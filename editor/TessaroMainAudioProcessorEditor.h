#pragma once

#include "editor/EditorComponent.h"
#include "engine/TessaroMainAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>
#include <nlohmann/json.hpp>

namespace orbelane::music::ui
{
// Tessaro Main's window in the host: the editor, resizable from 600 x 400 to 1600 x 1000,
// rendered through OpenGL where there is any. It takes its state from the processor's cache
// when it opens and writes it back while it is open and when it closes, so the state outlives
// the window and is saved with the plugin, also by a host that saves from another thread than
// the message thread.
class TessaroMainAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public TessaroMainEditorState,
                                        private juce::Timer
{
public:
    static constexpr int minWidth = 600;
    static constexpr int minHeight = 400;
    static constexpr int maxWidth = 1600;
    static constexpr int maxHeight = 1000;
    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 600;
    // How often the open editor writes its state into the processor's cache: every
    // cacheIntervalMs, or, when writing it takes longer than a twentieth of that (a selection of
    // many thousand notes), after 20 times as long as the last write took, so that it never
    // takes more than a twentieth of the message thread.
    static constexpr int cacheIntervalMs = 250;
    static constexpr int cacheIntervalPerWriteTime = 20;

    TessaroMainAudioProcessorEditor(TessaroMainAudioProcessor& processor, Project& project, Outputs& outputs,
                                    TransportControl& transport, Guarded<nlohmann::json>& cachedUiState);
    ~TessaroMainAudioProcessorEditor() override;

    void commitTypedText() override;
    // The editor's state with "window_bounds" {"x", "y", "width", "height"}.
    nlohmann::json getUiState() override;
    void restoreUiState(const nlohmann::json& state) override;
    // Applies the size of "window_bounds", within the limits; the position stays. Without
    // readable bounds the window keeps the default size and the reason is printed.
    void restoreWindowBounds(const nlohmann::json& state);

    void resized() override;
    void paint(juce::Graphics& g) override;
    void visibilityChanged() override;

    static const char* const singleInstanceText;

    // The processor's, which saves read from any thread.
    Guarded<nlohmann::json>& cachedUiState;
    EditorComponent editor;
    juce::Label singleInstanceNotice{"s", singleInstanceText};
    juce::OpenGLContext openGLContext;

private:
    void timerCallback() override;
    void writeCachedUiState();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TessaroMainAudioProcessorEditor)
};

// The editor that Tessaro Main's plugin gives its processor.
juce::AudioProcessorEditor* make_main_editor(TessaroMainAudioProcessor& processor);
} // namespace orbelane::music::ui
