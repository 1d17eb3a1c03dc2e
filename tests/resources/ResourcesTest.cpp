/*
 * Tests the embedded resources. names() must list exactly the expected set, and get() must throw
 * std::out_of_range with the unknown name in its message. The icons must parse as drawables that
 * draw only in a colour put in place of black, and the logo must have a toolbar-sized bounds. Both
 * fonts must have glyphs for the editor's characters, the icon licence must be there, and the
 * piano SoundFont must load into FluidSynth and make sound. The icons and fonts sets feed both the
 * listing check and the per-item loops, so a new icon or font needs its name added to one of them.
 */
#include "resources/Resources.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace orbelane::resources
{
namespace
{
const std::set<std::string> icons = {
    "alignverticalspacing_svg", "download_svg", "drag_svg", "evplug_svg", "framealtempty_svg",
    "gitfork_svg", "headset_svg", "homesimple_svg", "link_svg", "minus_svg", "morehoriz_svg",
    "musicdoublenote_svg", "navarrowleft_svg", "navarrowright_svg", "pause_svg", "playfilled_svg",
    "plus_svg", "repeat_svg", "settings_svg", "skipprev_svg", "soundhigh_svg", "viewgrid_svg",
};
const std::set<std::string> fonts = {"gotham_light_otf", "lsansuni_ttf"};

// Turns a resource's bytes into a std::string of the same length, so text searches can run on it.
std::string text_of(std::string_view name)
{
    const auto bytes = get(name);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::unique_ptr<juce::Drawable> drawable_of(std::string_view name)
{
    const auto bytes = get(name);
    return juce::Drawable::createFromImageData(bytes.data(), bytes.size());
}

// Draws the drawable into a 24 x 24 image the way icon buttons do, pure black recoloured.
juce::Image draw_recoloured(juce::Drawable& drawable, juce::Colour colour)
{
    // Only pure black is replaced. Any other colour in an icon stays as it is, and drawn_only_in
    // then rejects it.
    drawable.replaceColour(juce::Colours::black, colour);
    // The last argument clears the image to transparent, so pixels the drawable does not touch
    // have alpha 0.
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    juce::Graphics g(image);
    // Scales the drawable to fit the 24 x 24 image and centres it.
    drawable.drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

// Whether something is drawn and everything drawn is of colour's hue (edges are partly transparent).
bool drawn_only_in(const juce::Image& image, juce::Colour colour)
{
    bool drawn = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            // Fully transparent pixels are background, not drawing.
            if (pixel.getAlpha() == 0)
                continue;
            // Taking colour's alpha for the pixel compares only the RGB, so a partly transparent
            // edge pixel passes when its RGB matches. For example, red at alpha 128 becomes opaque
            // red and equals colour.
            if (pixel.withAlpha(colour.getAlpha()) != colour)
                return false;
            drawn = true;
        }
    // An image with no visible pixel fails, because drawn stays false.
    return drawn;
}

TEST(Resources, NamesEveryEmbeddedResource)
{
    // The three resources that belong to neither set.
    std::set<std::string> expected = {"logo_svg", "Piano_sf2", "iconoir_license"};
    expected.insert(icons.begin(), icons.end());
    expected.insert(fonts.begin(), fonts.end());

    const auto listed = names();

    // Comparing as sets makes the order of names() irrelevant.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
}

TEST(Resources, RefusesUnknownNamesWithTheNameInTheMessage)
{
    // The empty name, a name without its suffix, the wrong case, a trailing space and an unlisted
    // name. Each must fail, so lookup is exact.
    for (const auto* name : {"", "plus", "plus_SVG", "Piano_sf2 ", "no_such_svg"})
    {
        SCOPED_TRACE(name);
        try
        {
            get(name);
            FAIL() << "found a resource";
        }
        catch (const std::out_of_range& error)
        {
            // The message must contain "named " directly followed by the name, for example "named
            // plus_SVG".
            EXPECT_NE(std::string(error.what()).find(std::string("named ") + name), std::string::npos);
        }
    }
}

TEST(Resources, IconsAreDrawablesWhoseBlackIconButtonsCanRecolour)
{
    for (const auto& name : icons)
    {
        SCOPED_TRACE(name);
        // An icon that uses currentColor would not be drawn in black, and replaceColour could not
        // recolour it.
        EXPECT_EQ(text_of(name).find("currentColor"), std::string::npos);
        const auto drawable = drawable_of(name);
        ASSERT_NE(drawable, nullptr);

        const auto image = draw_recoloured(*drawable, juce::Colours::red);

        EXPECT_TRUE(drawn_only_in(image, juce::Colours::red));
    }
}

TEST(Resources, LogoIsAWordMarkOfTheToolbarsSize)
{
    const auto logo = drawable_of("logo_svg");
    ASSERT_NE(logo, nullptr);

    const auto bounds = logo->getDrawableBounds();

    EXPECT_NEAR(bounds.getWidth(), 119.0f, 4.0f);
    EXPECT_NEAR(bounds.getHeight(), 26.0f, 4.0f);
}

TEST(Resources, FontsAreTypefacesWithTheMusicSignsTheEditorDraws)
{
    for (const auto& name : fonts)
    {
        SCOPED_TRACE(name);
        const auto bytes = get(name);
        const auto typeface = juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
        ASSERT_NE(typeface, nullptr);

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // The test expects exactly four glyphs from this text.
        typeface->getGlyphPositions(juce::String::fromUTF8("A\xce\x94\xe2\x99\xad\xe2\x99\xaf"), glyphs, offsets);

        ASSERT_EQ(glyphs.size(), 4);
        // Glyph index 0 is what a typeface gives for a character it lacks.
        EXPECT_FALSE(glyphs.contains(0)) << "a glyph is missing";
    }
}

TEST(Resources, IconLicenceIsShipped)
{
    // The licence text must contain its permission grant.
    EXPECT_NE(text_of("iconoir_license").find("Permission is hereby granted"), std::string::npos);
}

// A FluidSynth synthesiser with the built-in piano loaded from a file, as the instruments load it.
class PianoSynth
{
public:
    static constexpr int sampleRate = 44100;

    // Writes the SoundFont to a temporary .sf2 file, because fluid_synth_sfload loads from a path.
    PianoSynth()
    {
        const auto bytes = get("Piano_sf2");
        soundfont.getFile().replaceWithData(bytes.data(), bytes.size());
        fluid_settings_setnum(settings.get(), "synth.sample-rate", sampleRate);
        // The last argument 1 asks FluidSynth to reset presets. fontId stays FLUID_FAILED when
        // loading fails, and loaded() reports that.
        fontId = fluid_synth_sfload(synth.get(), soundfont.getFile().getFullPathName().toRawUTF8(), 1);
    }

    bool loaded() const { return fontId != FLUID_FAILED; }

    // The RMS level of both channels over seconds of sound after a middle C is struck.
    float rms_after_middle_c(double seconds)
    {
        // Channel 0, key 60, velocity 100.
        fluid_synth_noteon(synth.get(), 0, 60, 100);
        // For example, 0.5 seconds at 44100 Hz gives 22050 frames.
        juce::AudioBuffer<float> out(2, static_cast<int>(seconds * sampleRate));
        // The left side goes to channel 0 and the right to channel 1, each starting at offset 0
        // with stride 1.
        fluid_synth_write_float(synth.get(), out.getNumSamples(), out.getWritePointer(0), 0, 1,
                                out.getWritePointer(1), 0, 1);
        // The louder channel is taken, so sound on either side counts.
        return std::max(out.getRMSLevel(0, 0, out.getNumSamples()), out.getRMSLevel(1, 0, out.getNumSamples()));
    }

private:
    juce::TemporaryFile soundfont{".sf2"};
    // Declared before synth, so the synth is made from these settings and is deleted before them.
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings{new_fluid_settings(),
                                                                                 &delete_fluid_settings};
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth{new_fluid_synth(settings.get()),
                                                                        &delete_fluid_synth};
    int fontId = FLUID_FAILED;
};

TEST(Resources, PianoIsASoundFontThatSounds)
{
    PianoSynth piano;
    ASSERT_TRUE(piano.loaded());

    // The level must exceed 0.001 RMS over half a second after the note is struck.
    EXPECT_GT(piano.rms_after_middle_c(0.5), 0.001f);
}
} // namespace
} // namespace orbelane::resources
