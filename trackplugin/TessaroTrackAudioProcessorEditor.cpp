/*
 * Draws the window of one Tessaro Track instance from what its processor holds, polling on a timer
 * because nothing here is told when the assignment or the link changes. Each paint reads the
 * assigned track name and, when it is not empty, shows it with the link state; otherwise it shows
 * the id's first characters and help text chosen by the plugin format. All text uses one typeface
 * that is loaded once and shared by every open editor through a shared resource pointer.
 */
#include "trackplugin/TessaroTrackAudioProcessorEditor.h"

#include "resources/Resources.h"
#include "trackplugin/TessaroTrackAudioProcessor.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff213577;
constexpr int margin = 10;
constexpr float smallTextHeight = 14.0f;
constexpr float largeTextHeight = 20.0f;

void draw_fitted(juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                 int maximumLines)
{
    g.setFont(font);
    g.drawFittedText(text, area, juce::Justification::centred, maximumLines);
}
} // namespace

// Loaded by the first editor and released with the last, while JUCE still counts its objects:
// a typeface that outlived the plugin would leave its glyphs behind at every unload.
struct TessaroTrackAudioProcessorEditor::SharedTypeface
{
    // Runs once for each shared instance, reading the embedded font resource and turning its bytes
    // into a typeface.
    const juce::Typeface::Ptr typeface = [] {
        const auto font = orbelane::resources::get("gotham_light_otf");
        return juce::Typeface::createSystemTypefaceFor(font.data(), font.size());
    }();
};

TessaroTrackAudioProcessorEditor::TessaroTrackAudioProcessorEditor(TessaroTrackAudioProcessor& processor)
    : juce::AudioProcessorEditor(processor), trackProcessor(processor)
{
    setSize(editorWidth, editorHeight);
    setResizable(false, false);
    // The timer is the only way this editor notices a new assignment or a dropped link, since it
    // subscribes to nothing on the processor.
    startTimer(repaintIntervalMs);
}

TessaroTrackAudioProcessorEditor::~TessaroTrackAudioProcessorEditor()
{
    // Stopped here so no repaint is queued while the rest of the editor is being destroyed.
    stopTimer();
}

void TessaroTrackAudioProcessorEditor::timerCallback()
{
    repaint();
}

void TessaroTrackAudioProcessorEditor::resized() {}

void TessaroTrackAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
    g.setColour(juce::Colours::white);
    g.setFont(textFont(smallTextHeight));
    // An empty name is the processor's sign that it plays no track, so it selects the unassigned
    // view.
    if (const auto trackName = trackProcessor.assignedTrackName.get(); !trackName.empty())
        paintAssigned(g, juce::String::fromUTF8(trackName.c_str()), trackProcessor.connection().isConnected());
    else
        paintUnassigned(g);
}

void TessaroTrackAudioProcessorEditor::paintAssigned(juce::Graphics& g, const juce::String& trackName, bool linked)
{
    const auto w = getWidth();
    const auto h = getHeight();
    draw_fitted(g, textFont(smallTextHeight), "Assigned to Tessaro Track ", {margin, margin, w - 2 * margin, 30}, 1);
    // With the link up the name takes all the space below the heading, from y 40 to 10 px above
    // the bottom.
    if (linked)
    {
        draw_fitted(g, textFont(largeTextHeight), trackName, {margin, 40, w - 2 * margin, h - 50}, 1);
        return;
    }
    // The assignment is kept for when Tessaro Main comes back; meanwhile no note arrives.
    draw_fitted(g, textFont(largeTextHeight), trackName, {margin, 40, w - 2 * margin, h - 80}, 1);
    draw_fitted(g, textFont(smallTextHeight), linkDownText, {margin, h - 40, w - 2 * margin, 30}, 1);
}

void TessaroTrackAudioProcessorEditor::paintUnassigned(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto id = trackProcessor.connection().instanceIdValue();
    draw_fitted(g, textFont(largeTextHeight), idLine(id), {margin, margin, w - 2 * margin, 40}, 1);
    // Up to six lines, so the longer help text wraps inside the area instead of being shrunk onto
    // one line.
    draw_fitted(g, textFont(smallTextHeight), helpText(trackProcessor.wrapperType), {margin, 50, w - 2 * margin, h - 60},
                6);
}

juce::Font TessaroTrackAudioProcessorEditor::textFont(float height) const
{
    // A new font is built on each call, but every one of them shares the single typeface.
    return juce::Font(sharedTypeface->typeface).withHeight(height);
}

juce::String TessaroTrackAudioProcessorEditor::idLine(const juce::Uuid& id)
{
    // The first four characters of the dashed form are the first four hex digits, the same short
    // id that the output menu shows.
    return "ID: " + id.toDashedString().substring(0, 4);
}

juce::String TessaroTrackAudioProcessorEditor::helpText(juce::AudioProcessor::WrapperType wrapperType)
{
    const juce::String notConnected = "This instance is currently not connected to Tessaro's Main Plugin.\n";
    // Both Audio Unit formats get the text about automatic connection, and every other format gets
    // the text about the auto-connect output.
    if (wrapperType == juce::AudioProcessor::wrapperType_AudioUnit
        || wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3)
        return notConnected + "You can either add a new track within Tessaro Main"
               + " so it will be connected automatically"
               + " or select above ID as output for an already existing track.";
    return notConnected + "You can either add a new track within Tessaro Main and set it's output to auto-connect"
           + " or select above ID as output of an already existing track.";
}
