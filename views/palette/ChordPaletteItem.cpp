/*
 * Draws one palette tile and handles clicks and drags on it. From the song's key it derives
 * whether the chord lies in that key, the chord's symbols and its pitch-class profile, and it
 * redraws when the key, the symbol style or the shared selection changes. A change of target
 * animates the fill's scale towards match_score of the target against the tile's profile; paint
 * draws the fill at that scale and the label at full size. A click toggles the shared selected
 * chord and starts or stops the preview, and a drag hands the chord, a whole note long with its
 * voiced notes, to the drag container.
 */
#include "views/palette/ChordPaletteItem.h"

#include "toolkit/Colours.h"
#include "model/Scales.h"
#include "views/song/ChordLabel.h"
#include "views/song/DragDescriptions.h"

#include <utility>

namespace orbelane::music::ui
{
namespace
{
constexpr int frames_per_second = 60;
constexpr float label_height = 15.0f;

namespace tile_colours
{
const juce::Colour minorFill{0xff39195e};
const juce::Colour majorFill{0xff104163};
const juce::Colour otherFill{0xff3a4062};
const juce::Colour minorBorder{0xff531f62};
const juce::Colour majorBorder{0xff2d5e72};
const juce::Colour otherBorder{0xff5a5f76};
} // namespace tile_colours

// Minor is tested before major; a chord that is neither gets the third colour.
juce::Colour by_quality(const Chord& chord, juce::Colour minor, juce::Colour major, juce::Colour other)
{
    if (is_minor(chord))
        return minor;
    if (is_major(chord))
        return major;
    return other;
}
} // namespace

ChordPaletteItemState palette_item_state(const chords::Entry& entry, const Scale& homeScale)
{
    // inHomeScale is true only when every pitch class of the chord is in the home scale's set.
    return {contains_all(scale_pitch_class_set(homeScale), entry.pitchClasses), chord_symbols(entry.chord, homeScale),
            chroma_of_pitch_classes(entry.pitchClasses)};
}

ChordPaletteItem::ChordPaletteItem(chords::Entry entry_, Observable<Scale>& homeScale_,
                                   Observable<int>& chordSymbolisation_,
                                   Observable<std::optional<Chord>>& selectedChord_,
                                   Observable<std::optional<Chroma>>& target_, ChordPreviewPlayer& previewPlayer_)
    : entry(std::move(entry_)),
      homeScale(homeScale_),
      chordSymbolisation(chordSymbolisation_),
      selectedChord(selectedChord_),
      target(target_),
      homeScaleChanged(homeScale.event.subscribe([this] {
          // The profile depends only on the entry, so a change of key changes symbols and
          // membership but needs no new scale animation.
          state.set(palette_item_state(entry, homeScale.get()));
          repaint();
      })),
      symbolisationChanged(chordSymbolisation.event.subscribe([this] { repaint(); })),
      selectedChordChanged(selectedChord.event.subscribe([this] { repaint(); })),
      targetChanged(target.event.subscribe([this] { animateToScore(); })),
      state(palette_item_state(entry, homeScale.get())),
      scaleAnimation(frames_per_second, match_score(target.get(), state.get().chroma)),
      previewPlayer(previewPlayer_)
{
    // Each animation step repaints, so the fill grows or shrinks frame by frame.
    scaleAnimation.onChange = [this] { repaint(); };
}

void ChordPaletteItem::animateToScore()
{
    scaleAnimation.animateTo(match_score(target.get(), state.get().chroma));
}

bool ChordPaletteItem::isSelected() const
{
    // With no selected chord the comparison is false, so no tile counts as selected.
    return selectedChord.get() == entry.chord;
}

juce::Colour ChordPaletteItem::fillColour() const
{
    // A chord outside the song's key gets a fully transparent fill, leaving only its border
    // visible.
    if (!state.get().inHomeScale)
        return juce::Colour{0x00ffffff};
    if (isSelected())
        return chord_quality_colour(entry.chord);
    return by_quality(entry.chord, tile_colours::minorFill, tile_colours::majorFill, tile_colours::otherFill);
}

juce::Colour ChordPaletteItem::borderColour() const
{
    if (isSelected())
        return juce::Colours::white;
    return by_quality(entry.chord, tile_colours::minorBorder, tile_colours::majorBorder, tile_colours::otherBorder);
}

// Only two styles exist; any other value (from a damaged saved state) shows pitch names.
const ChordSymbol& ChordPaletteItem::label() const
{
    const auto& symbols = state.get().symbols;
    const auto style = static_cast<ChordSymbolisation>(chordSymbolisation.get());
    if (const auto found = symbols.find(style); found != symbols.end())
        return found->second;
    return symbols.at(ChordSymbolisation::pitch_names);
}

void ChordPaletteItem::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto scale = static_cast<float>(scaleAnimation.current);
    // The fill keeps its centre; at scale 0.5 a 75 px tile shows a 37.5 px square in the middle.
    const auto fill = bounds.withSizeKeepingCentre(bounds.getWidth() * scale, bounds.getHeight() * scale);
    g.setColour(fillColour());
    g.fillRect(fill);
    g.setColour(borderColour());
    // Inset by half a pixel so the 1 px border lies inside the scaled fill.
    g.drawRect(fill.reduced(0.5f), 1.0f);

    g.setColour(juce::Colours::white);
    g.setFont(label_height);
    // The label uses the full tile bounds, so it does not shrink with the fill.
    draw_chord_label(g, getLocalBounds(), label());
}

void ChordPaletteItem::mouseDown(const juce::MouseEvent&)
{
    // Clicking the selected tile again clears the selection and stops the preview instead of
    // replaying it.
    if (isSelected())
    {
        selectedChord.set(std::nullopt);
        previewPlayer.stop();
        return;
    }
    selectedChord.set(entry.chord);
    previewPlayer.play(entry.chord);
}

void ChordPaletteItem::mouseDrag(const juce::MouseEvent& event)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Starts a drag only once per gesture: without a drag container, while a drag is already
    // running, or before the mouse has moved, nothing happens.
    if (container == nullptr || container->isDragAndDropActive() || !event.mouseWasDraggedSinceMouseDown())
        return;
    const ChordEntry dropped{entry.chord, durations::whole_note, previewPlayer.voicedNotes(entry.chord, 1.0f)};
    container->startDragging(chord_entries_drag_description({dropped}), this, juce::ScaledImage{}, false, nullptr,
                             &event.source);
}
} // namespace orbelane::music::ui
