/*
 * Draws the song strip from one query of the sections and content entries in the clip region. It
 * turns mouse input into selection changes, end resizes and outgoing drags of selected paths.
 * Click handling goes through the click-selection helper, whose callbacks act on the entry that
 * mouseDown stored in hit. A press near an item's end starts a ResizeDrag over the selected paths;
 * a longer drag starts a drag-and-drop and keeps a Gesture in pathDrag that notices later song
 * changes. Incoming drags go to the chord and section drop handlers, and their indicator lives in
 * an observable that repaints the view.
 */
#include "views/song/SongContentComponent.h"

#include "toolkit/Colours.h"
#include "model/Query.h"
#include "model/ScaleQueries.h"
#include "model/SectionQueries.h"
#include "views/song/ChordLabel.h"
#include "views/song/DragDescriptions.h"

#include <vector>

namespace orbelane::music::ui
{
using namespace song_content;

namespace
{
constexpr float section_font_height = 12.0f;
constexpr float content_font_height = 14.0f;
constexpr juce::uint8 section_fill_alpha = 0x32;
constexpr juce::uint8 section_name_alpha = 0x46;
constexpr juce::uint8 outline_alpha = 0x6b;
constexpr int name_inset = 13;
constexpr int outline_thickness = 2;
constexpr int drag_start_distance = 10;
constexpr int auto_repeat_ms = 10;
constexpr int auto_scroll_border = 14;
constexpr int auto_scroll_speed = 1;

// Builds the two handlers that DropHandlers consults, chord handler first and section handler
// second.
std::vector<std::unique_ptr<DropHandler>> song_drop_handlers(Project& project, Observable<SongFrame>& frame,
                                                             SelectionModel& selection)
{
    std::vector<std::unique_ptr<DropHandler>> handlers;
    handlers.push_back(std::make_unique<ChordDropHandler>(project, frame, selection));
    handlers.push_back(std::make_unique<SectionsDropHandler>(project, frame, selection));
    return handlers;
}

// Shift or Ctrl adds to the selection instead of replacing it; mouseUp also uses this to withhold
// the clicked chord from the palette.
bool extends_selection(const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown();
}

// Only drags carrying one of these tags come from a view's own paths and face takesDrag's
// staleness check; every other drag is taken.
bool is_path_drag(const juce::var& description)
{
    return has_drag_tag(description, drag_tags::chords_from_paths)
           || has_drag_tag(description, drag_tags::sections_from_paths);
}

// The conversion reads the bytes as UTF-8, so section names with non-ASCII characters display as
// written.
juce::String text_of(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}
} // namespace

SongContentComponent::SongContentComponent(Project& project_, Observable<SongFrame>& frame_,
                                           SelectionModel& selection_, Observable<int>& chordSymbolStyle_,
                                           Observable<Snapping>& snapping_,
                                           std::function<void(std::optional<Chord>)> chordClicked_,
                                           juce::ApplicationCommandManager& commandManager_)
    : commandManager(commandManager_),
      project(project_),
      projectSubscription(project.changed.subscribe([this] {
          // A drag of this view's paths is stale once the song changed: its drop is refused,
          // and the framework tells no target it left, so the indicator goes here.
          if (pathDrag)
              setDropIndicator(std::monostate{});
          repaint();
      })),
      selection(selection_),
      frame(frame_),
      chordSymbolStyle(chordSymbolStyle_),
      snapping(snapping_),
      chordClicked(std::move(chordClicked_)),
      dropHandlers(song_drop_handlers(project, frame, selection)),
      clickSelection(selection),
      contextMenu(*this, commandManager, project, selection)
{
    // Each of these callbacks dereferences hit, which mouseDown sets just before it hands the
    // press to the helper.
    clickSelection.add = [this] {
        if (is_chord(*hit))
            selection.addChord(hit->path);
        else
            selection.addSection(hit->path);
    };
    clickSelection.remove = [this] {
        if (is_chord(*hit))
            selection.removeChord(hit->path);
        else
            selection.removeSection(hit->path);
    };
    clickSelection.selectOnly = [this] {
        if (is_chord(*hit))
            selection.selectOnlyChord(hit->path);
        else
            selection.set(section_selection({hit->path}));
    };
    clickSelection.clear = [this] {
        // The selection is cleared only when chords or sections are selected, so an empty click on
        // an already empty selection sends no change.
        if (selection.selectedChords() || selection.selectedSections())
            selection.set(std::monostate{});
        return true;
    };

    // The selection and the chord-symbol style outlive this view; the guard keeps their
    // permanent handlers from reaching it once it is gone.
    const auto repaintAll = guard.wrap([this] { repaint(); });
    selection.subscribePermanently(repaintAll);
    chordSymbolStyle.subscribePermanently(repaintAll);
    dropIndicator.subscribePermanently(repaintAll);
}

SongContentComponent::~SongContentComponent() = default;

SongContentPosition SongContentComponent::positionAt(juce::Point<float> point) const
{
    return song_content_position(project, frame.get().wholeNoteWidth, point);
}

SongContentPosition SongContentComponent::positionOf(const juce::MouseEvent& event) const
{
    return positionAt(event.position);
}

bool SongContentComponent::isSelected(const ContentEntry& entry) const
{
    if (is_chord(entry))
        return selection.containsChord(entry.path);
    // Non-chord entries, including sections drawn in the content row, are looked up in the section
    // selection, which is empty unless sections are selected.
    const auto sections = selection.selectedSections();
    return sections && sections->contains(entry.path);
}

//==============================================================================
// Painting

void SongContentComponent::paint(juce::Graphics& g)
{
    // The colour is stored in a member because paintSections blends each section tint over it.
    background = colours::panelBackground;
    g.fillAll(background);
    g.setFont(section_font_height);

    const auto clip = g.getClipBounds();
    const auto wholeNoteWidth = frame.get().wholeNoteWidth;
    // The query covers only the clipped time span. The minimum length decides which sections are
    // too short for a box and are listed as content entries instead.
    const sections_in_range range{time_at_x(static_cast<float>(clip.getX()), wholeNoteWidth),
                                  time_at_x(static_cast<float>(clip.getRight()), wholeNoteWidth),
                                  minimum_section_length(wholeNoteWidth)};
    SectionQueryResult items;
    std::vector<ChordSymbol> labels;
    const auto style = chordSymbolStyle.get();
    // Labels are built inside the read, using the scale at each chord's start (C major when there
    // is none). They are pushed in chord-entry order so the drawing loop below can walk them with
    // a single iterator.
    project.song.read([&](const Song& song) {
        range(song, items);
        for (const auto& entry : items.content)
            if (const auto* chord = chord_of(entry))
            {
                std::optional<Scale> scale;
                scale_at_position{entry.start}(song, scale);
                labels.push_back(chord_label(*chord, scale.value_or(make_c_major()), style));
            }
    });

    paintSections(g, items);
    g.setFont(content_font_height);
    auto label = labels.begin();
    for (const auto& entry : items.content)
    {
        // A 1 px inset on each side leaves a gap between neighbouring entries; an entry 50 px wide
        // fills 48 px.
        const juce::Rectangle<int> area{x_of_time(entry.start, wholeNoteWidth) + 1, content_row_top,
                                        width_of_length(entry.length, wholeNoteWidth) - 2, content_row_height};
        if (const auto* chord = chord_of(entry))
        {
            g.setColour(chord_quality_colour(*chord));
            g.fillRect(area);
            g.setColour(juce::Colours::white);
            // The label iterator advances only on chord entries, which matches how the labels were
            // filled.
            draw_chord_label(g, area, *label++);
        }
        else
        {
            const auto& section = std::get<SectionLabel>(entry.item);
            // Short sections in the content row are drawn fully opaque, unlike the tinted section
            // boxes above.
            g.setColour(to_juce_colour(section.color).withAlpha(static_cast<juce::uint8>(0xff)));
            g.fillRect(area);
            g.setColour(juce::Colours::white);
            g.drawText(text_of(section.name), area, juce::Justification::centred, true);
        }
    }
    // Selection outlines and the drop indicator are drawn last so they sit on top of all fills.
    paintSelection(g, items);
    paintDropIndicator(g);
}

void SongContentComponent::paintSections(juce::Graphics& g, const SectionQueryResult& items) const
{
    const auto wholeNoteWidth = frame.get().wholeNoteWidth;
    for (const auto& section : items.sections)
    {
        const auto x = x_of_time(section.start, wholeNoteWidth);
        const auto w = width_of_length(section.length, wholeNoteWidth);
        const auto colour = to_juce_colour(section.color);
        // Overlaying the low-alpha section colour on the stored background gives an opaque tint,
        // computed once per box.
        g.setColour(background.overlaidWith(colour.withAlpha(section_fill_alpha)));
        g.fillRoundedRectangle(juce::Rectangle<int>{x, 0, w, section_box_height}.toFloat(),
                               static_cast<float>(section_corner));
        // The name is inset by name_inset on each side, clamped to the box width. A 20 px box
        // gives a = 13 and b = 7, leaving no width for text.
        const auto a = std::min(w, name_inset);
        const auto b = std::min(w - a, name_inset);
        g.setColour(juce::Colours::white.overlaidWith(colour.withAlpha(section_name_alpha)));
        g.drawText(text_of(section.name), juce::Rectangle<int>{x + a, 0, w - a - b, section_name_height},
                   juce::Justification::centredLeft, true);
    }
}

void SongContentComponent::paintSelection(juce::Graphics& g, const SectionQueryResult& items) const
{
    const auto wholeNoteWidth = frame.get().wholeNoteWidth;
    const auto black = juce::Colours::black.withAlpha(outline_alpha);
    const auto white = juce::Colours::white.withAlpha(outline_alpha);
    for (const auto& section : items.sections)
    {
        if (!isSelected(as_content_entry(section)))
            continue;
        const auto x0 = x_of_time(section.start, wholeNoteWidth);
        // Two outlines one pixel apart, dark shifted right and down and light shifted left and up,
        // keep the selection visible on light and dark colours.
        const auto w = static_cast<float>(width_of_length(section.length, wholeNoteWidth) - 1);
        const auto h = static_cast<float>(section_box_height);
        g.setColour(black);
        g.drawRoundedRectangle(static_cast<float>(x0 + 2), 2.0f, w, h, static_cast<float>(section_corner),
                               static_cast<float>(outline_thickness));
        g.setColour(white);
        g.drawRoundedRectangle(static_cast<float>(x0 + 1), 1.0f, w, h, static_cast<float>(section_corner),
                               static_cast<float>(outline_thickness));
    }
    for (const auto& entry : items.content)
    {
        if (!isSelected(entry))
            continue;
        const auto x0 = x_of_time(entry.start, wholeNoteWidth);
        const auto w = width_of_length(entry.length, wholeNoteWidth) - 1;
        // The content outline is 2 px taller than the row, and the light one starts 1 px above it,
        // so it wraps the entry's fill.
        constexpr int h = content_row_height + 2;
        g.setColour(black);
        g.drawRect(x0 + 2, content_row_top, w, h, outline_thickness);
        g.setColour(white);
        g.drawRect(x0 + 1, content_row_top - 1, w, h, outline_thickness);
    }
}

void SongContentComponent::paintDropIndicator(juce::Graphics& g) const
{
    const auto wholeNoteWidth = frame.get().wholeNoteWidth;
    // An insertion point is a 2 px vertical bar spanning either the content row or the section
    // band, depending on its row. A range is a 2 px bar under the content row from its start time
    // to its end time.
    if (const auto* point = std::get_if<InsertionPoint>(&dropIndicator.get()))
    {
        const auto x = x_of_time(point->time, wholeNoteWidth);
        const auto inRow = point->row == content_row;
        const auto y = inRow ? content_row_top : 0;
        const auto h = inRow ? content_row_height : section_box_height;
        g.setColour(juce::Colours::black);
        g.fillRect(x, y + 1, 2, h);
        g.setColour(juce::Colours::white);
        g.fillRect(x - 1, y, 2, h);
    }
    else if (const auto* range = std::get_if<DropRange>(&dropIndicator.get()))
    {
        const auto x1 = x_of_time(range->from, wholeNoteWidth);
        const auto w = width_of_length(range->to - range->from, wholeNoteWidth);
        g.setColour(juce::Colours::black);
        g.fillRect(x1 + 1, content_row_top + content_row_height + 1, w, 2);
        g.setColour(juce::Colours::white);
        g.fillRect(x1, content_row_top + content_row_height, w, 2);
    }
}

//==============================================================================
// Mouse

void SongContentComponent::mouseMove(const juce::MouseEvent& event)
{
    const auto position = positionOf(event);
    const auto item = item_at(position);
    // The resize cursor shows only within near_tolerance before an item's end, never after it,
    // which matches where mouseDown starts a resize.
    const auto nearEnd = item && is_near_end(*item, position.time, near_tolerance(frame.get().wholeNoteWidth));
    setMouseCursor(nearEnd ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::ParentCursor);
}

void SongContentComponent::mouseDown(const juce::MouseEvent& event)
{
    // Any resize or path-drag state left from an earlier press is dropped before this press is
    // handled.
    resize.reset();
    pathDrag.reset();
    const auto position = positionOf(event);
    hit = item_or_section_at(position);
    const auto hitSelected = hit && isSelected(*hit);
    // hitSelected && onlyOne tells the helper whether the pressed item is the single selected one.
    const auto onlyOne = (selection.selectedChords() || selection.selectedSections()) && selection.isSingleItem();
    clickSelection.mouseDown(hit.has_value(), hitSelected, hitSelected && onlyOne, extends_selection(event.mods));
    // The resize starts after the helper has handled the press, so startResize reads the selection
    // as this press left it.
    if (hit && is_near_end(*hit, position.time, near_tolerance(frame.get().wholeNoteWidth)))
        startResize(position);
}

void SongContentComponent::startResize(const SongContentPosition& position)
{
    // Selected sections take precedence over selected chords. Every item resizes by the snapped
    // movement of the pressed item's end, whatever its own end is.
    std::set<Path> paths;
    if (const auto sections = selection.selectedSections())
        paths = *sections;
    else if (const auto chords = selection.selectedChords())
        paths = *chords;
    if (paths.empty())
        return;
    resize = std::make_unique<ResizeDrag>(project, position.time, hit->start + hit->length,
                                          std::vector<Path>(paths.begin(), paths.end()), snapping.get());
}

void SongContentComponent::mouseDrag(const juce::MouseEvent& event)
{
    // While a resize runs, no drag-and-drop starts. Otherwise a drag starts only after the mouse
    // has moved more than 10 px, that is from 11 px on.
    if (resize)
        resize->step(time_at_x(event.position.x, frame.get().wholeNoteWidth));
    else if (event.getDistanceFromDragStart() > drag_start_distance)
        startDrag(event);
    // Auto-scrolling runs for resizes as well as for ordinary drags.
    autoScroll(event.getPosition());
}

void SongContentComponent::startDrag(const juce::MouseEvent&)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Returning while a drag is active means the repeated mouseDrag calls start at most one drag.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    juce::String description;
    if (const auto chords = selection.selectedChords())
        description = chords_drag_description(*chords);
    else if (const auto sections = selection.selectedSections())
        description = sections_drag_description(*sections);
    else
        return;
    // No picture of the view follows the mouse: the drop indicator shows where it lands.
    juce::Image image{juce::Image::RGB, 1, 1, true};
    // pathDrag is created just before startDragging, so the first checks of this drag in takesDrag
    // already find a live gesture.
    pathDrag = std::make_unique<Gesture>(project);
    container->startDragging(description, this, juce::ScaledImage{image}, false);
}

void SongContentComponent::autoScroll(juce::Point<int> position)
{
    // The auto-repeat keeps mouseDrag arriving every 10 ms while the mouse holds still, so
    // scrolling continues near the viewport's edge.
    beginDragAutoRepeat(auto_repeat_ms);
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto inViewport = viewport->getLocalPoint(this, position);
        viewport->autoScroll(inViewport.x, inViewport.y, auto_scroll_border, auto_scroll_speed);
    }
}

void SongContentComponent::mouseUp(const juce::MouseEvent& event)
{
    // Releasing the mouse ends any resize before the click handling below.
    resize.reset();
    // A press that moved is not treated as a click: it causes no selection change and no chord
    // hand-off.
    if (event.mouseWasDraggedSinceMouseDown())
        return;
    const auto position = positionOf(event);
    // A right click on empty space clears the selection first, so the menu opens with nothing
    // selected.
    if (event.mods.isRightButtonDown())
    {
        if (!item_or_section_at(position))
            selection.set(std::monostate{});
        contextMenu.show(event);
        return;
    }
    const auto extend = extends_selection(event.mods);
    clickSelection.mouseUp(extend);
    // Extending clicks hand nullopt to the palette; other clicks hand over the chord only when
    // chordClickedAt finds one.
    if (chordClicked)
        chordClicked(extend ? std::nullopt : chordClickedAt(position));
}

std::optional<Chord> SongContentComponent::chordClickedAt(const SongContentPosition& position) const
{
    const auto item = item_at(position);
    // A chord is handed over only when, after the click, it is the single selected item.
    if (!item || !is_chord(*item) || !selection.containsChord(item->path) || !selection.isSingleItem())
        return std::nullopt;
    return *chord_of(*item);
}

void SongContentComponent::mouseMagnify(const juce::MouseEvent& event, float scaleFactor)
{
    frame.set(zoom_at_mouse(frame.get(), event, scaleFactor));
}

//==============================================================================
// Drops

bool SongContentComponent::takesDrag(const SourceDetails& source) const
{
    // A path drag is taken only while this view's pathDrag exists and its gesture has not ended,
    // that is, before any song change since the drag started.
    return !is_path_drag(source.description) || (pathDrag && !pathDrag->hasEnded());
}

bool SongContentComponent::isInterestedInDragSource(const SourceDetails& source)
{
    return takesDrag(source) && dropHandlers.isInterestedInDragSource(source);
}

void SongContentComponent::setDropIndicator(DropIndicator indicator)
{
    dropIndicator.set(std::move(indicator));
}

void SongContentComponent::itemDragMove(const SourceDetails& source)
{
    if (!takesDrag(source))
    {
        // A stale drag leaves no indicator behind but keeps the current cursor.
        setDropIndicator(std::monostate{});
        return;
    }
    // The keys held now, not the last change this view happened to see.
    const auto copy = juce::ModifierKeys::currentModifiers.isAltDown();
    setDropIndicator(dropHandlers.itemDragMove(source, positionAt(source.localPosition.toFloat())));
    setMouseCursor(dropHandlers.getMouseCursor(source, copy));
    autoScroll(source.localPosition);
}

void SongContentComponent::itemDragExit(const SourceDetails&)
{
    // pathDrag is kept here, so a drag that leaves the view and comes back is still accepted.
    setDropIndicator(std::monostate{});
    setMouseCursor(juce::MouseCursor::ParentCursor);
}

void SongContentComponent::itemDropped(const SourceDetails& source)
{
    // The Alt key is read at the moment of the drop and passed as the copy flag.
    const auto copy = juce::ModifierKeys::currentModifiers.isAltDown();
    if (takesDrag(source))
        dropHandlers.itemDropped(source, positionAt(source.localPosition.toFloat()), copy);
    // pathDrag is dropped whether or not the drop was taken, so a later path drag needs a fresh
    // startDrag.
    pathDrag.reset();
    setDropIndicator(std::monostate{});
    setMouseCursor(juce::MouseCursor::ParentCursor);
}
} // namespace orbelane::music::ui
