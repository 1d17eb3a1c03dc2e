#include "engine/TessaroMainAudioProcessor.h"

// The hook through which JUCE's plugin factory creates each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessaroMainAudioProcessor();
}
