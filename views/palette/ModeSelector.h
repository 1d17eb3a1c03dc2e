#pragma once

#include "toolkit/IconButton.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Chooses whose chords the palette offers: the song's key (home), a neighbour on the circle
// of fifths, any key from a menu, or a parallel mode from a menu.
class ModeSelector : public juce::Component
{
public:
    ModeSelector(Observable<Scale>& selectedScale, Observable<Scale>& homeScale);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Twelve keys spelled as the song's key spells them; a choice keeps the mode.
    juce::PopupMenu keyMenu();
    // Every mode; a choice keeps the key.
    juce::PopupMenu modeMenu();

    // Whether the selected scale follows the song's key. Not saved: a new editor follows.
    Observable<bool> followsHome{true};

    IconButton homeButton;
    IconButton leftButton;
    juce::TextButton keyButton;
    juce::TextButton modeButton;
    IconButton rightButton;

private:
    void refresh();
    void followHome();
    void stepAway(Scale newScale);

    Observable<Scale>& selectedScale;
    Event::Subscription selectedScaleChanged;
    Observable<Scale>& homeScale;
    Event::Subscription homeScaleChanged;
    Event::Subscription followsHomeChanged;
};
} // namespace orbelane::music::ui
