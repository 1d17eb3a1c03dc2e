// What the piano roll's note grid paints, read back pixel by pixel.

#include "tests/views/pianoroll/PianorollOnDesktop.h"

#include "model/NoteCommands.h"
#include "model/TrackCommands.h"
#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orbelane::music::ui::testing
{
namespace
{
using pianoroll::note_rect;
using pianoroll::row_top;
using pianoroll::x_of_time;

using durations::quarter_note;
using durations::whole_note;
constexpr juce::uint32 beatLineColour = 0xff243573;

class PianorollPainting : public PianorollOnDesktop
{
protected:
    juce::Rectangle<int> rectOf(const Note& note) const
    {
        const auto& f = harness.frame.get();
        const auto r = note_rect(note, f.wholeNoteWidth, f.pitchHeight);
        return {r.x, r.y, r.width, r.height};
    }

    // The grid painted with the note and without it (taken away and put back by commands).
    std::pair<juce::Image, juce::Image> paintedWithAndWithout(TrackHandle track, const Note& note)
    {
        auto with = paintGrid();
        project->history.apply(remove_notes{track, {note}, {}}, false);
        auto without = paintGrid();
        project->history.undo();
        return {std::move(with), std::move(without)};
    }
};

juce::String with_sign(const juce::String& letter, juce::juce_wchar sign, const juce::String& octave = {})
{
    return letter + juce::String::charToString(sign) + octave;
}

constexpr juce::juce_wchar flatSign = 0x266d;
constexpr juce::juce_wchar sharpSign = 0x266f;

// A key label as a row of the scale shows it, on the row's own colour.
juce::Image label_as_drawn(juce::Rectangle<int> area, const juce::String& text, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, area.getRight(), area.getBottom(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setColour(juce::Colour(PianorollContentComponent::scaleRowColour));
    g.fillRect(area);
    g.setFont(10.0f);
    g.setColour(colour);
    g.drawText(text, area.toFloat(), juce::Justification::centredLeft, true);
    return image;
}

// The first pixel of the area whose colour is not (within one step) what expected gives for
// it, described; empty when every pixel is.
std::string first_mismatch(const juce::Image& image, juce::Rectangle<int> area,
                           const std::function<juce::Colour(int x, int y)>& expected)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!gui_test::near_colour(image.getPixelAt(x, y), expected(x, y)))
                return (juce::String(x) + ", " + juce::String(y) + ": " + image.getPixelAt(x, y).toDisplayString(true)
                        + " instead of " + expected(x, y).toDisplayString(true))
                    .toStdString();
    return {};
}

bool same_pixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST_F(PianorollPainting, KeyLabelsWithTheirSignsShowOnRowsElevenPixelsHighAndNotBelow)
{
    const ScaleType major{"Major", {2, 2, 1, 2, 2, 2, 1}};
    struct Case
    {
        Scale key;
        int pitch;
        juce::String label;
        juce::Colour colour;
    };
    const juce::Colour other{182, 182, 182};
    // Rows that at the song's start hold no chord tone and no note, under labels clear of
    // the grid lines at 400 px per whole note.
    const Case cases[]{
        {Scale{3, major}, 70, with_sign("B", flatSign), other},
        {Scale{3, major}, 68, with_sign("A", flatSign), other},
        {Scale{3, major}, 63, with_sign("E", flatSign, "3"), juce::Colours::white},
        {Scale{4, major}, 66, with_sign("F", sharpSign), other},
        {Scale{4, major}, 61, with_sign("C", sharpSign), other},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        project->history.apply(set_song_scale{c.key, {}}, false);
        for (const auto pitchHeight : {11.0f, 10.9f})
        {
            SCOPED_TRACE(pitchHeight);
            harness.frame.modify([&](SongFrame& f) {
                f.wholeNoteWidth = 400.0f;
                f.pitchHeight = pitchHeight;
                f.x = 0;
            });
            const auto rowHeight = static_cast<int>(pitchHeight) - 1;
            const juce::Rectangle<int> label{3, row_top(c.pitch, pitchHeight) + 1, 30, rowHeight};
            const auto painted = paintGrid({0, label.getY() - 20, 60, 40});

            const auto drawn = label_as_drawn(label, c.label, c.colour);
            const auto blank = label_as_drawn(label, {}, c.colour);
            ASSERT_FALSE(same_pixels(drawn, blank, label));
            if (pitchHeight >= 11.0f)
                EXPECT_TRUE(same_pixels(painted, drawn, label));
            else
                EXPECT_TRUE(same_pixels(painted, blank, label));
        }
    }
    // The signs are drawn: a label with one differs from the plain letter.
    const juce::Rectangle<int> area{3, 1, 30, 10};
    EXPECT_FALSE(same_pixels(label_as_drawn(area, with_sign("B", flatSign), juce::Colours::white),
                             label_as_drawn(area, "B", juce::Colours::white), area));
    EXPECT_FALSE(same_pixels(label_as_drawn(area, with_sign("F", sharpSign), juce::Colours::white),
                             label_as_drawn(area, "F", juce::Colours::white), area));
}

TEST_F(PianorollPainting, DeadZonesGetNoGrid)
{
    // With the chord track current, time beyond a section's chords is dead; beyond the song's
    // end it is dead for every track. A beat line lies at each of these times.
    struct Case
    {
        const char* where;
        TrackHandle track;
        MusicalTime beat;
        bool dead;
    };
    const Case cases[]{
        {"the bridge after its chords, on the bass", bass, whole_note * 23 / 4, false},
        {"the bridge within its chords, on the chord track", std::nullopt, whole_note * 21 / 4, false},
        {"the bridge after its chords, on the chord track", std::nullopt, whole_note * 23 / 4, true},
        {"the outro without chords, on the chord track", std::nullopt, whole_note * 13 / 2, true},
        {"after the end of the song, on the bass", bass, whole_note * 15 / 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        harness.currentTrack.set(c.track);
        const auto image = paintGrid();
        const auto x = x_of_time(c.beat, harness.frame.get().wholeNoteWidth);
        ASSERT_LT(x, image.getWidth());
        bool line = false;
        bool background = true;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto pixel = image.getPixelAt(x, y);
            line = line || pixel == juce::Colour(beatLineColour);
            background = background && pixel == juce::Colour(PianorollContentComponent::backgroundColour);
        }
        EXPECT_EQ(line, !c.dead);
        EXPECT_EQ(background, c.dead);
    }
}

TEST_F(PianorollPainting, OtherTracksNotesAreFaintWhiteAndAMutedTracksAreLeftOut)
{
    struct Case
    {
        const char* note;
        std::uint32_t track;
        Note played;
        juce::uint8 alpha;
    };
    // The lead plays at volume 0.9; the pad is muted.
    const Case cases[]{
        {"the lead's loudest note", lead, {2 * quarter_note, 2 * quarter_note, 69, 1.0f}, 57},
        {"a softer lead note", lead, {0, quarter_note, 64, 0.9f}, 52},
        {"the muted pad's note", pad, {0, 2 * whole_note, 57, 0.9f}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note);
        const auto [with, without] = paintedWithAndWithout(c.track, c.played);
        const auto area = rectOf(c.played);
        const auto white = juce::Colours::white.withAlpha(c.alpha);
        EXPECT_EQ(first_mismatch(with, area,
                                 [&](int x, int y) { return gui_test::blended(without.getPixelAt(x, y), white); }),
                  "");
    }
}

TEST_F(PianorollPainting, AMutedTracksNotesAreSeeThroughWithTheirGreyOutline)
{
    // The low G is no tone of the A minor chord at its start: grey, at the alpha of its
    // velocity 0.7 times the bass's volume 0.9, or of nothing once the bass is muted.
    const auto& note = bass_notes[2];
    const auto area = rectOf(note);
    const auto grey = juce::Colour(0xff808080);
    for (const auto muted : {false, true})
    {
        SCOPED_TRACE(muted ? "muted" : "playing");
        if (muted)
            project->history.apply(toggle_mute{bass}, false);
        const auto [with, without] = paintedWithAndWithout(bass, note);
        const auto fill = grey.withAlpha(muted ? juce::uint8{0} : juce::uint8{161});
        const auto inside = area.reduced(1);
        EXPECT_EQ(first_mismatch(with, area,
                                 [&](int x, int y) {
                                     return inside.contains(x, y) ? gui_test::blended(without.getPixelAt(x, y), fill)
                                                                  : grey;
                                 }),
                  "");
    }
    gui_test::write_snapshot(harness, "pianoroll_muted_bass");
}
} // namespace
} // namespace orbelane::music::ui::testing
