#pragma once

#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Two joined buttons that choose how chord symbols read everywhere in the editor: "Am" for
// pitch names (1), "vi" for roman numerals (0). The value is a plain int, since a saved state
// may hold any; then neither button is on.
class ChordSymbolisationSwitch : public juce::Component
{
public:
    explicit ChordSymbolisationSwitch(Observable<int>& chordSymbolisation);

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void showCurrentStyle();

    Observable<int>& chordSymbolisation;
    juce::TextButton pitchNames{{}, "Show chord symbols with pitch names"};
    juce::TextButton romanNumerals{{}, "Show chord symbols in roman notation"};
};
} // namespace orbelane::music::ui
