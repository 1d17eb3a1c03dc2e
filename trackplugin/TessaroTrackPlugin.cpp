#include "trackplugin/TessaroTrackAudioProcessor.h"

// The plugin wrapper's factory: one processor per instance the host creates.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessaroTrackAudioProcessor();
}
