/*
 * Shows what a drag of the selection would export, and starts that drag. The box repaints whenever
 * the selection, the current track or the project changes; the first two subscriptions are
 * permanent, while the project's is held in projectChanged. Each paint recomputes the clip's notes
 * and name to choose between the clip's description and "Selection empty". A mouse press builds
 * the clip from the same functions and writes it to clipFile. startFileDrag is called only when
 * that write succeeded.
 */
#include "editor/clip/MidiClipComponent.h"

#include "platform/TempFolder.h"
#include "resources/Resources.h"

#include <iostream>

namespace orbelane::music::ui
{
namespace
{
std::unique_ptr<juce::Drawable> white_icon()
{
    const auto svg = resources::get("musicdoublenote_svg");
    auto drawable = juce::Drawable::createFromImageData(svg.data(), svg.size());
    // The icon's black is recoloured white to stand on the box's dark fill.
    drawable->replaceColour(juce::Colours::black, juce::Colours::white);
    return drawable;
}

void start_external_file_drag(const juce::File& file)
{
    juce::DragAndDropContainer::performExternalDragDropOfFiles({file.getFullPathName()}, true, nullptr, {});
}
} // namespace

MidiClipComponent::MidiClipComponent(Project& projectToExport, SelectionModel& selectionModel,
                                     CurrentTrack& current)
    : startFileDrag(start_external_file_drag), project(projectToExport), selection(selectionModel),
      currentTrack(current), icon(white_icon())
{
    // Any change to the selection, the track or the project can change what the box describes.
    selection.subscribePermanently([this] { repaint(); });
    currentTrack.subscribePermanently([this] { repaint(); });
    projectChanged = project.changed.subscribe([this] { repaint(); });
}

juce::File MidiClipComponent::clipFile()
{
    return platform::temp_folder().getChildFile("clip.mid");
}

void MidiClipComponent::mouseDown(const juce::MouseEvent&)
{
    const auto notes = collect_clip_notes(project, selection, currentTrack);
    // With nothing to export, no file is written and no drag starts.
    if (notes.empty())
        return;
    try
    {
        // Inside the try, as the temporary folder lookup can throw std::system_error. Each drag
        // overwrites the same file.
        const auto file = clipFile();
        if (write_clip_file(make_clip_midi_file(notes, describe_clip(project, selection, currentTrack)), file))
            startFileDrag(file);
    }
    catch (const std::system_error& e)
    {
        // Without a private folder there is no clip to offer; the box stays as it is.
        std::cout << e.what() << std::endl;
    }
}

juce::String MidiClipComponent::getTooltip()
{
    return "Drag this to your DAW to export your current selection.";
}

void MidiClipComponent::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour(juce::Colour(0xff304285));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);
    g.setColour(juce::Colour(0xff394d91));
    g.drawRoundedRectangle(juce::Rectangle<float>(1.0f, 1.0f, static_cast<float>(w - 2), static_cast<float>(h - 2)),
                           6.0f, 1.0f);

    // Uses the same notes a press would export, so the box only looks active when a drag would
    // start.
    const auto empty = collect_clip_notes(project, selection, currentTrack).empty();
    g.setFont(juce::Font(12.0f));
    g.setColour(empty ? juce::Colour(0xff0e174f) : juce::Colours::white);
    const auto description = empty ? juce::String("Selection empty")
                                   : juce::String::fromUTF8(describe_clip(project, selection, currentTrack).c_str());
    // The text starts at 29 px, right of the icon: a 140-px box gives the text 105 px.
    g.drawText(description, 29, 5, w - 35, 12, juce::Justification::centred, true);
    g.setFont(juce::Font(9.0f));
    g.setColour(juce::Colour(0xff6e7aa9));
    g.drawText("Drag to export midi clip", 29, 17, w - 35, h - 17, juce::Justification::centred, true);

    // The icon is drawn at 20 % opacity when the selection is empty.
    icon->drawWithin(g, juce::Rectangle<float>(7.0f, static_cast<float>(h / 2 - 6), 16.0f, 16.0f),
                     juce::RectanglePlacement::stretchToFit, empty ? 0.2f : 1.0f);
}
} // namespace orbelane::music::ui
