#include "views/pianoroll/PianorollGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbelane::music::ui::pianoroll
{
namespace
{
Note note(MusicalTime position, MusicalTime length, int pitch, float velocity = 0.8f)
{
    return {position, length, pitch, velocity};
}

TEST(PianorollGeometry, TimeAndPitchOfPixels)
{
    struct Case
    {
        float wholeNoteWidth;
        MusicalTime time;
        int x;
        MusicalTime timeAtX;
    };
    // x of a time truncates; the time of that x may lie before the time itself.
    for (const auto& c : std::vector<Case>{
             {130.0f, 0, 0, 0},
             {130.0f, 1296, 16, 1276},
             {130.0f, 10368, 130, 10368},
             {20.0f, 10367, 19, 9849},
             {1600.0f, 1, 0, 0},
             {1600.0f, 7, 1, 6},
         })
    {
        EXPECT_EQ(x_of_time(c.time, c.wholeNoteWidth), c.x) << c.time;
        EXPECT_EQ(time_at_x(static_cast<float>(c.x), c.wholeNoteWidth), c.timeAtX) << c.x;
    }

    struct PitchCase
    {
        float pitchHeight;
        float y;
        int pitch;
    };
    for (const auto& c : std::vector<PitchCase>{
             {15.0f, 0.0f, 127},
             {15.0f, 14.9f, 127},
             {15.0f, 15.0f, 127}, // a row's top edge gives the pitch above it
             {15.0f, 15.1f, 126},
             {15.0f, 1919.9f, 0},
             {15.0f, 2500.0f, 0},
             {15.0f, -40.0f, 127},
         })
        EXPECT_EQ(pitch_at_y(c.y, c.pitchHeight), c.pitch) << c.y;

    EXPECT_EQ(row_top(127, 15.0f), 0);
    EXPECT_EQ(row_top(60, 15.0f), 1005);
    EXPECT_EQ(row_top(60, 10.9f), 730);
    EXPECT_EQ(content_height(15.0f), 1920);
    EXPECT_EQ(content_height(10.9f), 1395);
}

TEST(PianorollGeometry, RegionOfARectangle)
{
    EXPECT_EQ(region_of(130, 900, 260, 300, 130.0f, 15.0f), (Region{10368, 31104, 48, 68}));
    // Beyond the pitch range the region stops at 0 and 127.
    EXPECT_EQ(region_of(0, -30, 10, 3000, 130.0f, 15.0f), (Region{0, 797, 0, 127}));
}

TEST(PianorollGeometry, GridLineSpacings)
{
    struct Case
    {
        float wholeNoteWidth;
        MusicalTime snapWidth;
        MusicalTime twentyPixels;
        MusicalTime beats;
        MusicalTime snaps;
    };
    for (const auto& c : std::vector<Case>{
             {130.0f, 1, 1595, 2592, 2592},      // snapping "none"
             {1600.0f, 1, 129, 2592, 324},       // "none", zoomed in
             {20.0f, 2592, 10368, 0, 0},         // "1/4", zoomed out: no lines at all
             {130.0f, 1296, 1595, 2592, 0},      // "1/8" lines would be closer than 20 px
             {400.0f, 1296, 518, 2592, 1296},
             {10.4f, 1, 19938, 0, 0},
             {60.0f, 1, 3456, 10368, 0},
         })
    {
        const auto j = ticks_of_twenty_pixels(c.wholeNoteWidth);
        EXPECT_EQ(j, c.twentyPixels) << c.wholeNoteWidth;
        EXPECT_EQ(beat_line_spacing(j), c.beats) << c.wholeNoteWidth;
        EXPECT_EQ(snap_line_spacing(c.snapWidth, j), c.snaps) << c.wholeNoteWidth << " " << c.snapWidth;
    }
}

TEST(PianorollGeometry, InsertLength)
{
    struct Case
    {
        MusicalTime snapWidth;
        MusicalTime length;
    };
    for (const auto& c : std::vector<Case>{{1, 1296}, {323, 1296}, {324, 324}, {432, 432}, {648, 648}, {10368, 10368}})
        EXPECT_EQ(insert_length(c.snapWidth), c.length) << c.snapWidth;
}

TEST(PianorollGeometry, NoteZones)
{
    // W = 1296 px per whole note: eight ticks per pixel, so x = position / 8.
    const float w = 1296.0f;
    const auto twenty = note(800, 160, 60); // 20 px wide, x 100 … 120, handles of 5 px
    const auto seven = note(800, 56, 60);   // 7 px: only moved
    const auto eight = note(800, 64, 60);   // 8 px: 2 px handles
    const auto wide = note(800, 800, 60);   // 100 px: handles capped at 6 px
    struct Case
    {
        Note note;
        float mouseX;
        NoteZone zone;
    };
    for (const auto& c : std::vector<Case>{
             {twenty, 100.0f, NoteZone::beginning},
             {twenty, 105.0f, NoteZone::beginning},
             {twenty, 105.5f, NoteZone::whole},
             {twenty, 110.0f, NoteZone::whole},
             {twenty, 114.9f, NoteZone::whole},
             {twenty, 115.0f, NoteZone::end},
             {twenty, 119.0f, NoteZone::end},
             {seven, 100.0f, NoteZone::whole},
             {seven, 106.0f, NoteZone::whole},
             {eight, 102.0f, NoteZone::beginning},
             {eight, 104.0f, NoteZone::whole},
             {eight, 106.0f, NoteZone::end},
             {wide, 106.0f, NoteZone::beginning},
             {wide, 107.0f, NoteZone::whole},
             {wide, 193.0f, NoteZone::whole},
             {wide, 194.0f, NoteZone::end},
         })
        EXPECT_EQ(pick_note_zone(c.note, c.mouseX, w), c.zone) << c.note << " at " << c.mouseX;
}

TEST(PianorollGeometry, HitTestCoversEveryPixelOfTheNoteItsFirstColumnIncluded)
{
    // At W = 130 a note at 1296 is drawn from x = 16, yet pixel 16 stands for tick 1276:
    // a hit test by time alone misses the first column.
    const float w = 130.0f;
    const float h = 15.0f;
    const auto hit = note(1296, 1296, 60);
    const auto next = note(2592, 1296, 60);
    const std::vector<Note> candidates{hit, next};
    const auto rect = note_rect(hit, w, h);
    ASSERT_EQ(rect, (NoteRect{16, 1005, 16, 15}));

    struct Case
    {
        float x;
        float y;
        std::optional<Note> expected;
    };
    for (const auto& c : std::vector<Case>{
             {16.0f, 1005.0f, hit},  // first pixel column, top row
             {16.5f, 1012.0f, hit},
             {31.9f, 1019.9f, hit},  // last pixel
             {32.0f, 1010.0f, next}, // the next note's first column
             {15.9f, 1010.0f, std::nullopt},
             {20.0f, 1004.9f, std::nullopt}, // the row above
             {20.0f, 1021.0f, std::nullopt}, // the row below
         })
        EXPECT_EQ(note_at_pixel(candidates, c.x, c.y, w, h), c.expected) << c.x << ", " << c.y;

    // The search region fetches the candidate of the first column.
    const auto region = hit_search_region(16.0f, 1005.0f, w, h);
    EXPECT_LE(region.start, hit.position + hit.length);
    EXPECT_GE(region.end, hit.position);
    EXPECT_LE(region.lowestPitch, 60);
    EXPECT_GE(region.highestPitch, 60);
}

TEST(PianorollGeometry, HitTestOnRowsOfFractionalHeight)
{
    // With H = 15.5 the row of pitch 126 is drawn from y = 15, which by y alone is pitch 127.
    const auto low = note(0, 2592, 126);
    const std::vector<Note> candidates{low};
    EXPECT_EQ(note_at_pixel(candidates, 3.0f, 15.0f, 130.0f, 15.5f), low);
    EXPECT_EQ(note_at_pixel(candidates, 3.0f, 14.0f, 130.0f, 15.5f), std::nullopt);
}

TEST(PianorollGeometry, HitTestOfANoteTooShortToBeDrawn)
{
    // At W = 20 a 100-tick note is 0 px wide: it is hit where its time lies.
    const auto tiny = note(5184, 100, 60);
    EXPECT_EQ(note_rect(tiny, 20.0f, 15.0f).width, 0);
    EXPECT_EQ(note_at_pixel({tiny}, 10.0f, 1010.0f, 20.0f, 15.0f), tiny);
    EXPECT_EQ(note_at_pixel({tiny}, 12.0f, 1010.0f, 20.0f, 15.0f), std::nullopt);
}

TEST(PianorollGeometry, VelocityAlpha)
{
    struct Case
    {
        float value;
        int alpha;
    };
    for (const auto& c : std::vector<Case>{{-0.5f, 0}, {0.0f, 0}, {0.225f, 57}, {0.5f, 128}, {1.0f, 255}, {1.7f, 255}})
        EXPECT_EQ(velocity_alpha(c.value), c.alpha) << c.value;
}
} // namespace
} // namespace orbelane::music::ui::pianoroll
