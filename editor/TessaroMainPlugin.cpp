#include "editor/TessaroMainAudioProcessorEditor.h"
#include "engine/TessaroMainAudioProcessor.h"

// The hook through which JUCE's plugin factory creates each instance, with its editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessaroMainAudioProcessor(orbelane::music::ui::make_main_editor);
}
