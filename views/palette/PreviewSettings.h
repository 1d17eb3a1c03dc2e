#pragma once

#include "toolkit/IconTextButton.h"
#include "engine/ChordPreviewPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Sets how the palette's chords sound and how they are voiced when dropped: strumming and
// octave.
class PreviewSettings : public juce::Component
{
public:
    explicit PreviewSettings(ChordPreviewPlayer& previewPlayer);

    void resized() override;

    // "Strumming" and "Octave", each value ticked when it is the player's.
    juce::PopupMenu settingsMenu();

    IconTextButton button;

private:
    ChordPreviewPlayer& previewPlayer;
};
} // namespace orbelane::music::ui
