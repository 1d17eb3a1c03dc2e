/*
 * Checks the free functions around SongFrame: zooming either axis by a factor, zooming at the
 * mouse, turning a wheel delta into a factor, converting between pixels and ticks, the content's
 * width, and reading and writing JSON. A default frame has 130 px per whole note, rows 15 px high,
 * x 0, y 900 and a size of 1 by 1, and the cases lean on these values. A whole note is 10368
 * ticks.
 */
#include "views/frame/SongFrame.h"

#include "tests/support/gui/FixtureSongs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbelane::music::ui
{
namespace
{
// Only the width per whole note, x and width are set; pitchHeight and y keep the defaults that the
// horizontal cases compare against.
SongFrame frame_of(float wholeNoteWidth, std::int32_t x, std::int32_t width)
{
    SongFrame frame;
    frame.wholeNoteWidth = wholeNoteWidth;
    frame.x = x;
    frame.width = width;
    return frame;
}

// One horizontal case: the frame before, the factor asked for, and the width and x expected after
// it.
struct HorizontalZoom
{
    SongFrame before;
    float factor;
    float wholeNoteWidth;
    std::int32_t x;
};

TEST(SongFrameZoom, HorizontalZoomClampsTheWidthAndKeepsTheMiddleTimeWithXNeverNegative)
{
    // x moves by the ratio actually applied after clamping the width to 20..1600. Zooming out from
    // 20 applies a ratio of 1, so x stays at 300. Zooming in from 1500 applies 1600 / 1500 about
    // the middle 0.5, which still gives 0. A NaN factor leaves the frame as it was.
    const HorizontalZoom cases[] = {
        {frame_of(1500.0f, 0, 1), zoom_in_factor, 1600.0f, 0},
        {frame_of(21.0f, 0, 1), zoom_out_factor, 20.0f, 0},
        {frame_of(20.0f, 300, 800), zoom_out_factor, 20.0f, 300},
        // The middle 1400 stays at 1400: 1.2 × 1400 − 1400 + 1000.
        {frame_of(130.0f, 1000, 800), zoom_in_factor, 156.0f, 1280},
        // 0.5 × 410 − 410 + 10 would be left of the song's start.
        {frame_of(130.0f, 10, 800), 0.5f, 65.0f, 0},
        {frame_of(130.0f, 10, 800), std::numeric_limits<float>::quiet_NaN(), 130.0f, 10},
    };
    for (const auto& zoom : cases)
    {
        const auto after = zoom_horizontally(zoom.before, zoom.factor);
        EXPECT_FLOAT_EQ(after.wholeNoteWidth, zoom.wholeNoteWidth) << zoom.before.wholeNoteWidth << " × " << zoom.factor;
        EXPECT_EQ(after.x, zoom.x) << zoom.before.wholeNoteWidth << " × " << zoom.factor;
        EXPECT_EQ(after.pitchHeight, zoom.before.pitchHeight);
        EXPECT_EQ(after.y, zoom.before.y);
    }
}

TEST(SongFrameZoom, VerticalZoomClampsRowsBetween7And30AndKeepsTheMiddleRow)
{
    struct Case
    {
        float pitchHeight;
        std::int32_t y;
        float factor;
        float expectedHeight;
        std::int32_t expectedY;
    };
    // Rows are clamped to 7..30 px, and y is moved by the ratio actually applied, about the middle
    // row y + 300. In the last case 10 × 0.5 is clamped to 7, a ratio of 0.7, and 0.7 × 310 − 310
    // + 10 = −83 is clamped to 0.
    const Case cases[] = {
        {15.0f, 900, 3.0f, 30.0f, 2100},   // 2 × 1200 − 1200 + 900
        {15.0f, 900, 0.1f, 7.0f, 260},     // 7/15 × 1200 − 1200 + 900
        {7.0f, 0, 0.5f, 7.0f, 0},
        {10.0f, 10, 0.5f, 7.0f, 0},        // would go above the top row
    };
    for (const auto& zoom : cases)
    {
        SongFrame frame;
        frame.pitchHeight = zoom.pitchHeight;
        frame.y = zoom.y;
        // A height of 600 puts the middle row 300 px below y, which is 1200 for y 900.
        frame.height = 600;
        const auto after = zoom_vertically(frame, zoom.factor);
        EXPECT_FLOAT_EQ(after.pitchHeight, zoom.expectedHeight) << zoom.pitchHeight << " × " << zoom.factor;
        EXPECT_EQ(after.y, zoom.expectedY) << zoom.pitchHeight << " × " << zoom.factor;
        EXPECT_EQ(after.wholeNoteWidth, frame.wholeNoteWidth);
    }
}

juce::MouseEvent mouse_at(juce::Component& component, juce::Point<float> position, juce::ModifierKeys keys)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            keys,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            position,
            now,
            1,
            false};
}

// Without a modifier the pinch scales the whole-note width about the mouse's x; with Alt it scales
// the rows about the mouse's y and leaves the other axis alone. The defaults 130 and 15, doubled,
// give 260 and 30.
TEST(SongFrameZoom, PinchZoomsWholeNotesAtTheMouseOrRowsWithAlt)
{
    juce::Component view;
    SongFrame frame;
    frame.x = 100;
    frame.y = 900;

    const auto horizontal = zoom_at_mouse(frame, mouse_at(view, {200.0f, 50.0f}, {}), 2.0f);
    EXPECT_FLOAT_EQ(horizontal.wholeNoteWidth, 260.0f);
    EXPECT_EQ(horizontal.x, 300); // 2 × 200 − 200 + 100
    EXPECT_EQ(horizontal.y, 900);

    const auto vertical = zoom_at_mouse(frame, mouse_at(view, {200.0f, 50.0f}, juce::ModifierKeys::altModifier), 2.0f);
    EXPECT_FLOAT_EQ(vertical.pitchHeight, 30.0f);
    EXPECT_EQ(vertical.y, 950); // 2 × 50 − 50 + 900
    EXPECT_EQ(vertical.x, 100);
    EXPECT_EQ(vertical.wholeNoteWidth, 130.0f);
}

TEST(SongFrameZoom, WheelFactorTakesAtLeastOneStepAndRoundsHalfToEven)
{
    const auto smallestNormal = std::numeric_limits<float>::min();
    struct Case
    {
        float delta;
        float factor;
    };
    // The delta times 224 gives the number of 0.0015 steps, rounded half to even, with at least
    // one step for any normal nonzero delta: 0.001 × 224 = 0.224 still makes one step. A positive
    // delta zooms out and a negative one zooms in; zero, subnormal and NaN deltas give 1.
    const Case cases[] = {
        {0.0f, 1.0f},
        {-0.0f, 1.0f},
        {smallestNormal / 2.0f, 1.0f}, // below the smallest normal float: no turn
        {smallestNormal, 1.0f - 0.0015f},
        {0.001f, 0.9985f},
        {-0.001f, 1.0015f},
        {1.0f / 32.0f, 1.0f - 7.0f * 0.0015f},
        {1.0f / 64.0f, 1.0f - 4.0f * 0.0015f},  // 3.5 rounds to 4
        {5.0f / 448.0f, 1.0f - 2.0f * 0.0015f}, // 2.5 rounds to 2
        {-1.0f / 64.0f, 1.0f + 4.0f * 0.0015f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const auto& wheel : cases)
        EXPECT_FLOAT_EQ(wheel_zoom_factor(wheel.delta), wheel.factor) << "delta " << wheel.delta;
}

// At 130 px per 10368-tick whole note, one pixel is 79.75 ticks: 65 px is half a whole note, 5184
// ticks, and 2592 ticks, a quarter note, is 32.5 px.
TEST(SongFrame, PixelsAndTimesConvertAtTheWholeNoteWidth)
{
    SongFrame frame;
    EXPECT_EQ(time_at_x(frame, 65.0f), MusicalTime{5184});
    EXPECT_EQ(time_at_x(frame, -1.0f), MusicalTime{-79}); // truncated towards zero
    EXPECT_EQ(time_at_x(frame, 1.0f), MusicalTime{79});
    EXPECT_DOUBLE_EQ(x_at_time(frame, MusicalTime{2592}), 32.5);
}

// The width is the song's length plus one whole note, counted in whole-note widths. The empty song
// gives 130, the sketch 8 × 130 = 1040, and at 20.5 px the sketch gives 8 × 20.5 = 164.
TEST(SongFrame, ContentWidthIsTheSongPlusOneWholeNote)
{
    SongFrame frame;
    EXPECT_EQ(content_width(*gui_test::fixture_project("empty"), frame), 130);
    const auto sketch = gui_test::fixture_project("sketch"); // 7 whole notes long
    EXPECT_EQ(content_width(*sketch, frame), 1040);
    frame.wholeNoteWidth = 20.5f;
    EXPECT_EQ(content_width(*sketch, frame), 164);
}

TEST(SongFrameJson, WritesSixKeysAndReadsThemBack)
{
    // The aggregate's fields come in the order wholeNoteWidth, pitchHeight, x, y, width, height,
    // as the JSON below shows.
    const SongFrame frame{412.5f, 22.0f, 310, 1200, 640, 480};
    const nlohmann::json json = frame;
    EXPECT_EQ(json, nlohmann::json::parse(R"({"_wholeNoteWidth": 412.5, "_pitchHeight": 22.0, "_x": 310,
                                              "_y": 1200, "_width": 640, "_height": 480})"));
    EXPECT_EQ(json.get<SongFrame>(), frame);
}

TEST(SongFrameJson, ValuesOutsideTheirRangesAreClamped)
{
    struct Case
    {
        const char* json;
        SongFrame expected;
    };
    // Each field is clamped to its range: 20..1600 px per whole note, 7..30 px rows, x and y at
    // least 0 with x at most the int32 maximum, and width and height at least 1. Fractions are
    // truncated (12.9 to 12, 3.99 to 3) and booleans are read as 1 or 0, so true becomes a height
    // of 1 and false an x of 0.
    const Case cases[] = {
        {R"({"_wholeNoteWidth": 0, "_pitchHeight": 1, "_x": -5, "_y": -1, "_width": 0, "_height": -3})",
         {20.0f, 7.0f, 0, 0, 1, 1}},
        {R"({"_wholeNoteWidth": 1e9, "_pitchHeight": 99, "_x": 1e12, "_y": 12.9, "_width": 3.99, "_height": true})",
         {1600.0f, 30.0f, std::numeric_limits<std::int32_t>::max(), 12, 3, 1}},
        {R"({"_wholeNoteWidth": -1e300, "_pitchHeight": 15, "_x": false, "_y": 900, "_width": 1, "_height": 1})",
         {20.0f, 15.0f, 0, 900, 1, 1}},
    };
    for (const auto& read : cases)
        EXPECT_EQ(nlohmann::json::parse(read.json).get<SongFrame>(), read.expected) << read.json;
}

TEST(SongFrameJson, AFailedReadKeepsTheValuesReadBeforeIt)
{
    struct Case
    {
        nlohmann::json json;
        int errorId; // of the library's error, or 0 for std::out_of_range of our own
        SongFrame expected;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The frame takes each value as it is read, so a throw keeps the earlier ones. A missing
    // _pitchHeight gives the library's key-not-found error 403 after the width took 300. A string
    // gives its type error 302. A NaN x gives the code's own std::out_of_range after the pitch
    // height took 10. A null value gives type error 304 before anything is read.
    const Case cases[] = {
        {{{"_wholeNoteWidth", 300.0}, {"_x", 5}}, 403, {300.0f, 15.0f, 0, 900, 1, 1}},
        {{{"_wholeNoteWidth", 300.0}, {"_pitchHeight", "big"}}, 302, {300.0f, 15.0f, 0, 900, 1, 1}},
        {{{"_wholeNoteWidth", 300.0}, {"_pitchHeight", 10.0}, {"_x", nan}}, 0, {300.0f, 10.0f, 0, 900, 1, 1}},
        {{{"_wholeNoteWidth", nlohmann::json::array()}}, 302, {130.0f, 15.0f, 0, 900, 1, 1}},
        {nlohmann::json{}, 304, {130.0f, 15.0f, 0, 900, 1, 1}}, // not an object
    };
    for (const auto& read : cases)
    {
        // A default frame, so every field left unread keeps its default value.
        SongFrame frame;
        try
        {
            from_json(read.json, frame);
            ADD_FAILURE() << "read " << read.json.dump();
        }
        catch (const nlohmann::json::exception& error)
        {
            EXPECT_EQ(error.id, read.errorId) << read.json.dump();
        }
        catch (const std::out_of_range&)
        {
            EXPECT_EQ(read.errorId, 0) << read.json.dump();
        }
        // This check runs whichever exception was caught, and also when none was thrown.
        EXPECT_EQ(frame, read.expected) << read.json.dump();
    }
}
} // namespace
} // namespace orbelane::music::ui
