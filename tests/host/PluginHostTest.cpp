/*
 * Exercises PluginHost against the probe instrument, whose sine, note-on beat, editor pixels and
 * accepted layouts are known in advance. The fixture loads the probe from its bundle. Each test
 * then prepares the host and processes a run, reading back a Recording: the audio, MIDI at
 * absolute sample positions, and a timed entry for each block call. Play-head scripts decide where
 * the probe's note lands, and the probe's state bytes choose its beat. The editor tests compare
 * captured pixels with ProbeEditor's constants, while Recording::clockSpanOf is checked on a
 * hand-made recording with no host at all.
 */
#include "tests/host/WindowCapture.h"
#include "tests/host/PluginHost.h"
#include "tests/host/probe/ProbeEditor.h"
#include "tests/host/probe/ProbeProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>

namespace orbelane::test_host
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The module lies in <bundle>/Contents/<architecture>-linux/.
juce::File probe_bundle()
{
    return juce::File(PROBE_PLUGIN_FILE).getParentDirectory().getParentDirectory().getParentDirectory();
}

// Builds the probe's state, the beat as a single double, written the same way
// ProbeProcessor::getStateInformation writes it so the bytes compare equal with pluginState(). The
// stream is a temporary, so it has flushed into bytes before the return.
juce::MemoryBlock beat_state(double beat)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream(bytes, false).writeDouble(beat);
    return bytes;
}

// Sample positions of the probe's note-ons, in the order the recording holds them; all other MIDI
// is left out.
std::vector<juce::int64> note_on_positions(const Recording& recording)
{
    std::vector<juce::int64> positions;
    for (const auto& event : recording.midi)
        if (event.message.isNoteOn() && event.message.getNoteNumber() == ProbeProcessor::noteNumber)
            positions.push_back(event.sample);
    return positions;
}

class PluginHostTest : public ::testing::Test
{
protected:
    // Each test gets its own host, loaded afresh from the probe bundle; the constructor throws
    // when loading fails, as the loading test shows.
    PluginHost host{probe_bundle()};
};

TEST_F(PluginHostTest, DescribesTheLoadedPlugin)
{
    const auto& description = host.description();
    EXPECT_EQ(description.name, "Tessaro Host Probe");
    EXPECT_EQ(description.manufacturerName, "orbelane");
    EXPECT_EQ(description.pluginFormatName, "VST3");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numOutputChannels, 2);
    EXPECT_EQ(host.plugin().getName(), "Tessaro Host Probe");
}

TEST(PluginHostLoading, FailsWithTheReasonForAPathThatHoldsNoPlugin)
{
    // A path under the temp directory that holds no bundle; the error text must carry the file
    // name.
    const auto notABundle = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("missing.vst3");
    try
    {
        PluginHost host(notABundle);
        // Reached only if the constructor returned instead of throwing.
        FAIL() << "loaded a plugin from nothing";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("missing.vst3"), std::string::npos);
    }
}

TEST_F(PluginHostTest, RecordsEveryOutputChannelOfEverySample)
{
    host.prepare(sampleRate, blockSize);
    // Not a whole number of blocks, so the last block is a short one.
    const juce::int64 length = 10 * blockSize + 100;

    const auto recording = host.process(length, no_transport());

    // 10 × 512 + 100 = 5220 samples, every one kept, on both channels of the stereo output.
    ASSERT_EQ(recording.audio.getNumChannels(), 2);
    ASSERT_EQ(recording.audio.getNumSamples(), length);
    // A sine of amplitude 0.25 has an RMS of 0.25 / √2 ≈ 0.177.
    const auto sineRms = ProbeProcessor::sineLevel / std::sqrt(2.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR(recording.audio.getRMSLevel(channel, 0, static_cast<int>(length)), sineRms, 0.01f);
        // The last 100 samples are the short block; at 440 Hz they hold about 0.92 of a cycle, so
        // their RMS strays further from the full-cycle value, hence the looser tolerance.
        EXPECT_NEAR(recording.audio.getRMSLevel(channel, static_cast<int>(length) - 100, 100), sineRms, 0.02f);
    }
}

TEST_F(PluginHostTest, DeliversMidiAtAbsoluteSamplePositionsFollowingThePlayHead)
{
    struct Case
    {
        const char* what;
        PlayHeadScript transport;
        double noteBeat;
        std::optional<juce::int64> expected;
    };
    // At 48 kHz and 120 bpm a beat is 24000 samples, so beat 2.5 is transport sample 60000, met
    // 48000 samples into a run that starts at 12000; at 90 bpm a beat is 32000 samples. A run from
    // 48000 (beat 2) is already past beat 1, and a stopped or absent transport gives no note.
    const Case cases[] = {
        {"playing from the start", steady_transport(true, 120.0, 0), 2.5, 60000},
        {"playing from a later position", steady_transport(true, 120.0, 12000), 2.5, 48000},
        {"another tempo", steady_transport(true, 90.0, 0), 1.0, 32000},
        {"first sample", steady_transport(true, 120.0, 0), 0.0, 0},
        {"beat already passed", steady_transport(true, 120.0, 48000), 1.0, std::nullopt},
        {"stopped", steady_transport(false, 120.0, 0), 2.5, std::nullopt},
        {"no play head position", no_transport(), 2.5, std::nullopt},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        // The same host carries over from case to case, so each case sets its beat and prepares
        // again.
        host.setPluginState(beat_state(testCase.noteBeat));
        host.prepare(sampleRate, blockSize);

        // 96000 samples are two seconds, four beats at 120 bpm.
        const auto recording = host.process(96000, testCase.transport);

        // An absent expectation means no note-on at all, not a note at sample 0.
        const auto expected = testCase.expected ? std::vector<juce::int64>{*testCase.expected} : std::vector<juce::int64>{};
        EXPECT_EQ(note_on_positions(recording), expected);
    }
}

// Block k is called no earlier than the clock reaches the end of block k − 1; a loaded machine
// may call it later, never sooner.
TEST_F(PluginHostTest, PacesARealTimeRunByTheClockAndRecordsEachCall)
{
    host.prepare(sampleRate, blockSize);
    const auto started = std::chrono::steady_clock::now();

    // 12000 samples at 48 kHz are 250 ms of audio, the least steady time the paced run may take.
    const auto recording = host.process(12000, steady_transport(true, 120.0), Pacing::realTime);

    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    EXPECT_EQ(recording.audio.getNumSamples(), 12000);
    // 12000 / 512 = 23.4, so 23 full blocks and a 24th of 12000 − 23 × 512 = 224 samples.
    ASSERT_EQ(recording.calls.size(), 24u);
    // Call times are measured from the first call, which stands for sample 0; block 10 starts at
    // sample 5120 and so may not be called before 106.67 ms, less the 1 ms allowance.
    const auto& first = recording.calls.front();
    for (std::size_t i = 0; i < recording.calls.size(); ++i)
    {
        const auto& call = recording.calls[i];
        EXPECT_EQ(call.start, static_cast<juce::int64>(i) * blockSize) << i;
        EXPECT_EQ(call.length, i + 1 < recording.calls.size() ? blockSize : 12000 - 23 * blockSize) << i;
        EXPECT_LE(call.calledMs, call.returnedMs) << i;
        // A millisecond for the wall clock's steps against the steady one that paces.
        EXPECT_GE(call.calledMs - first.calledMs, static_cast<double>(call.start) * 1000.0 / sampleRate - 1.0) << i;
    }
}

// At 1000 samples per second a sample lasts a millisecond; blocks of 10 samples.
TEST(RecordingClockSpans, HoldEveryMomentASampleMayStandForGivenWhenItsBlockWasCalled)
{
    // With 1 ms samples, the first block was read between 100 and 101 ms and the second between
    // 115 and 117 ms; sample 5 is 5 samples before its block's end, giving 100 − 6 = 94 and 101 −
    // 3 = 98.
    Recording recording;
    recording.sampleRate = 1000.0;
    recording.calls = {{0, 10, 100.0, 101.0}, {10, 10, 115.0, 117.0}};
    constexpr auto before = -std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        juce::int64 sample;
        ClockSpan expected;
    };
    // Sample 10 alone would start at 115 − 11 = 104, but as a block's first sample it also covers
    // events due since one sample before the first call, so 100 − 1 = 99.
    const Case cases[] = {
        {"inside the first block", 5, {94.0, 98.0}},
        {"the last sample of a block", 9, {98.0, 102.0}},
        {"the first sample of the run: any time before", 0, {before, 93.0}},
        {"the first sample of a later block: from the earlier call", 10, {99.0, 109.0}},
        {"inside a later block", 15, {109.0, 114.0}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        const auto span = recording.clockSpanOf(testCase.sample);
        EXPECT_EQ(span.earliestMs, testCase.expected.earliestMs);
        EXPECT_EQ(span.latestMs, testCase.expected.latestMs);
    }
    // Sample 20 lies past the last block, which ends at sample 19.
    EXPECT_THROW(recording.clockSpanOf(20), std::out_of_range);
    // Subtracting spans gives the widest and narrowest gap: 109 − 98 = 11 and 114 − 94 = 20.
    const auto gap = recording.clockSpanOf(15) - recording.clockSpanOf(5);
    EXPECT_EQ(gap.earliestMs, 11.0);
    EXPECT_EQ(gap.latestMs, 20.0);
}

TEST_F(PluginHostTest, PreparesTheBusLayoutAskedFor)
{
    // The probe accepts only a mono or stereo main output with no inputs, so mono must work and
    // 5.1 must be refused with an exception.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    host.prepare(sampleRate, blockSize, mono);

    EXPECT_EQ(host.process(blockSize, no_transport()).audio.getNumChannels(), 1);

    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add(juce::AudioChannelSet::create5point1());
    EXPECT_THROW(host.prepare(sampleRate, blockSize, surround), std::runtime_error);
}

TEST_F(PluginHostTest, GivesThePluginsOwnStateAndRestoresAHostSavedState)
{
    // pluginState() is the probe's own bytes, while state() is the host's saved form; restoring it
    // over a later beat must bring beat 3 back.
    host.setPluginState(beat_state(3.0));
    EXPECT_EQ(host.pluginState(), beat_state(3.0));
    const auto saved = host.state();

    host.setPluginState(beat_state(1.0));
    host.setState(saved);

    EXPECT_EQ(host.pluginState(), beat_state(3.0));
    host.prepare(sampleRate, blockSize);
    // Beat 3 at 120 bpm and 48 kHz is 3 × 24000 = 72000 samples.
    EXPECT_EQ(note_on_positions(host.process(96000, steady_transport(true, 120.0))),
              std::vector<juce::int64>{72000});
}

// Checks the 160 × 100 size, the field colour five pixels in from two opposite corners, white at
// the square's centre and top-left corner, and the field colour one pixel left of it, so a shifted
// or scaled picture fails. A failing ASSERT here ends only this helper.
void expect_probe_editor(const juce::Image& image)
{
    ASSERT_EQ(image.getWidth(), ProbeEditor::width);
    ASSERT_EQ(image.getHeight(), ProbeEditor::height);
    const auto square = ProbeEditor::square;
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), ProbeEditor::fieldColour);
    EXPECT_EQ(image.getPixelAt(ProbeEditor::width - 5, ProbeEditor::height - 5).getARGB(), ProbeEditor::fieldColour);
    EXPECT_EQ(image.getPixelAt(square.getCentreX(), square.getCentreY()), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(square.getX(), square.getY()), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(square.getX() - 1, square.getY()).getARGB(), ProbeEditor::fieldColour);
}

TEST_F(PluginHostTest, SnapshotsTheEditorToAPng)
{
    const auto png = juce::File::createTempFile(".png");
    ASSERT_TRUE(save_png(host.snapshotEditor(), png));

    const auto loaded = juce::ImageFileFormat::loadFrom(png);
    // Deleted before the checks, so a failing check leaves no file behind.
    png.deleteFile();

    expect_probe_editor(loaded);
}

// Tests run side by side on one X display; a window of another one may lie on top.
TEST_F(PluginHostTest, SnapshotsTheEditorUnderAnotherWindow)
{
    // A first snapshot comes before the cover exists; the second must show the same pixels
    // although the red window, twice the editor's size at the desktop's top-left corner, is
    // brought to the front without taking focus.
    host.snapshotEditor();
    struct RedWindow : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::red); }
    } cover;
    cover.setBounds(0, 0, 2 * ProbeEditor::width, 2 * ProbeEditor::height);
    cover.addToDesktop(0);
    cover.setVisible(true);
    cover.toFront(false);

    expect_probe_editor(host.snapshotEditor());
}
} // namespace
} // namespace orbelane::test_host
