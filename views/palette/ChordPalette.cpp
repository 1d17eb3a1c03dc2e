/*
 * Shows the chord content in a vertically scrolling viewport above a toolbar at the bottom. The
 * content, the toolbar and the preview player share the palette's observables: relationsMode,
 * notesToMatch, selectedScale and homeScale. homeScale follows the song's scale each time the
 * project changes. The preview stops when the palette is hidden or the selection is emptied, and
 * clicks on song chords are ignored while the palette is hidden. getUiState and setUiState carry
 * the scroll offset, the mode, the chosen scale and the preview settings as JSON.
 */
#include "views/palette/ChordPalette.h"

#include "model/Query.h"
#include "model/ScaleQueries.h"
#include "model/Scales.h"
#include "model/SongJson.h"
#include "views/palette/PaletteTarget.h"

#include <algorithm>
#include <iostream>

namespace orbelane::music::ui
{
ChordPalette::ChordPalette(Project& project_, Outputs& outputs, Observable<int>& chordSymbolisation,
                           SelectionModel& selection_)
    : onSongChordSelected([this](std::optional<Chord> chord) {
          // While the palette is hidden, song chord clicks neither select nor sound.
          if (!isVisible())
              return;
          content.selectedChord.set(chord);
          if (chord)
              previewPlayer.play(*chord);
          else
              previewPlayer.stop();
      }),
      project(project_),
      selection(selection_),
      homeScale(c_major),
      selectedScale(c_major),
      previewPlayer(project_, outputs.callbacks(), homeScale.value.root),
      content(chordSymbolisation, relationsMode, notesToMatch, selectedScale, homeScale, previewPlayer),
      toolbar(relationsMode, selection_, notesToMatch, selectedScale, homeScale, previewPlayer)
{
    viewport.setName({});
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);
    addAndMakeVisible(toolbar);

    projectChanged = project.changed.subscribe([this] { followSongScale(); });
    notesToMatchChanged = notesToMatch.event.subscribe([this] {
        // Setting notes to match switches the mode to match_notes, and clearing them leaves the
        // mode as it is.
        if (notesToMatch.get())
            relationsMode.set(static_cast<int>(RelationsMode::match_notes));
    });
    // The selection model lives as long as the editor, which outlives the palette only by a
    // moment; the guard covers that moment.
    selection.subscribePermanently(guard.wrap([this] {
        // Only an empty selection stops the preview; any other selection leaves it playing.
        if (selection.get().index() == nothing_selected)
            previewPlayer.stop();
    }));
    followSongScale();
    // Deferred to the message queue instead of set now, while resized has not yet given the
    // content its size.
    juce::MessageManager::callAsync(guard.wrap([this] { viewport.setViewPosition(0, initialContentOffset); }));
}

void ChordPalette::followSongScale()
{
    const auto songScale = query<std::optional<Scale>>(project.song, song_scale{});
    // A song without a scale keeps the current home scale, and an equal scale is not set again, so
    // its listeners are not notified.
    if (songScale && *songScale != homeScale.get())
        homeScale.set(*songScale);
}

nlohmann::json ChordPalette::getUiState() const
{
    return {
        {"content_offset", viewport.getViewPositionY()},
        {"relationsMode", relationsMode.get()},
        {"selectedScale", selectedScale.get()},
        {"preview", previewPlayer.getSettings()},
    };
}

void ChordPalette::setUiState(const nlohmann::json& state)
{
    // A bad or incomplete state is printed and dropped. Fields that readUiState applied before the
    // failing one stay applied.
    try
    {
        readUiState(state);
    }
    catch (const std::exception& error)
    {
        std::cout << error.what() << std::endl;
    }
}

void ChordPalette::readUiState(const nlohmann::json& state)
{
    // Each at() throws on a missing key, so the keys are applied in this order up to the first one
    // that is missing or wrong.
    viewport.setViewPosition(0, state.at("content_offset").get<int>());
    relationsMode.set(state.at("relationsMode").get<int>());
    selectedScale.set(state.at("selectedScale").get<Scale>());
    previewPlayer.setSettings(state.at("preview"));
}

void ChordPalette::visibilityChanged()
{
    if (!isVisible())
        previewPlayer.stop();
}

void ChordPalette::resized()
{
    auto area = getLocalBounds();
    // The toolbar takes up to toolbarHeight from the bottom, and the viewport gets the rest.
    toolbar.setBounds(area.removeFromBottom(std::min(getHeight(), toolbarHeight)));
    viewport.setBounds(area);
    // The scrollbar's width is left free so the content never needs horizontal scrolling. Its
    // height comes from laying it out at that width.
    const auto width = viewport.getWidth() - viewport.getScrollBarThickness();
    content.setSize(width, content.layoutFor(width).contentHeight());
}

void ChordPalette::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}
} // namespace orbelane::music::ui
