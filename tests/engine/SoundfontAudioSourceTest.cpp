#include "SignalMeasures.h"

#include "engine/SoundfontAudioSource.h"
#include "platform/Clock.h"
#include "platform/TempFolder.h"
#include "tests/support/UniqueTempFolder.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orbelane::music
{
namespace
{
using testing::fundamental_hz;
using testing::onset;
using testing::rms;

const juce::String soundfontPath{TESSARO_TEST_SOUNDFONT};
constexpr int a4 = 69;
// Far below hearing.
constexpr double silence = 1.0e-6;

std::unique_ptr<SoundfontAudioSource> loaded_source(double sampleRate, int blockSize = 512)
{
    auto source = std::make_unique<SoundfontAudioSource>();
    EXPECT_TRUE(source->loadSoundfont(soundfontPath));
    source->prepareToPlay(blockSize, sampleRate);
    return source;
}

// Feeds a source consecutive blocks on a timeline of its own: block k stands for the
// milliseconds from k × blockMs to (k + 1) × blockMs after origin.
class BlockTimeline
{
public:
    BlockTimeline(SoundfontAudioSource& source, double sampleRate, int blockSize, int numChannels = 2)
        : source(source), sampleRate(sampleRate), blockSize(blockSize), buffer(numChannels, blockSize)
    {
    }

    // The middle of a sample, counted from the first sample of block 0.
    double timeOfSample(double sample) const { return origin + (sample + 0.5) * 1000.0 / sampleRate; }
    double timeOfSecond(double second) const { return origin + second * 1000.0; }

    // The left channel of the next numBlocks blocks.
    std::vector<float> render(int numBlocks)
    {
        std::vector<float> left;
        for (auto i = 0; i < numBlocks; ++i, ++blocksRendered)
        {
            buffer.clear();
            const auto endMs = origin + (blocksRendered + 1) * (1000.0 / sampleRate * blockSize);
            source.renderNextBlock({&buffer, 0, blockSize}, BlockWindow::endingAt(endMs, blockSize, sampleRate));
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return left;
    }

    std::vector<float> renderSeconds(double seconds)
    {
        return render(static_cast<int>(std::ceil(seconds * sampleRate / blockSize)));
    }

    const juce::AudioBuffer<float>& lastBlock() const { return buffer; }

private:
    SoundfontAudioSource& source;
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    double origin = 1'000'000.0;
    int blocksRendered = 0;
};

std::span<const float> seconds_of(const std::vector<float>& signal, double sampleRate, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * sampleRate);
    const auto last = std::min(signal.size(), static_cast<std::size_t>(to * sampleRate));
    return std::span<const float>{signal}.subspan(first, last - first);
}

// How long FluidSynth on its own takes from a note-on to the first sound of that note,
// rendering at synthRate from a fresh synth.
int fluidsynth_onset_delay(double synthRate, int key)
{
    auto* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", synthRate);
    auto* synth = new_fluid_synth(settings);
    fluid_synth_set_gain(synth, 0.55f);
    fluid_synth_sfload(synth, soundfontPath.toRawUTF8(), 1);
    fluid_synth_noteon(synth, 0, key, 100);
    std::vector<float> left(16384);
    std::vector<float> right(left.size());
    fluid_synth_write_float(synth, static_cast<int>(left.size()), left.data(), 0, 1, right.data(), 0, 1);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return onset(left).value_or(-1);
}

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;

    // Left and right of the seconds from..to as one signal.
    std::vector<float> seconds(double sampleRate, double from, double to) const
    {
        const auto l = seconds_of(left, sampleRate, from, to);
        const auto r = seconds_of(right, sampleRate, from, to);
        std::vector<float> both(l.begin(), l.end());
        both.insert(both.end(), r.begin(), r.end());
        return both;
    }

    Stereo minus(const Stereo& other) const
    {
        Stereo difference{left, right};
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            difference.left[i] -= other.left[i];
            difference.right[i] -= other.right[i];
        }
        return difference;
    }
};

// FluidSynth on its own, set up as the source sets it up but with its own effects on or off,
// playing the keys from noteOnSample to noteOffSample. Not in real time: its effects allocate.
Stereo fluidsynth_notes(bool effects, double sampleRate, const std::vector<int>& keys, std::pair<int, int> noteSamples,
                        int numSamples)
{
    const auto [noteOnSample, noteOffSample] = noteSamples;
    auto* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings, "synth.reverb.active", effects ? 1 : 0);
    fluid_settings_setint(settings, "synth.chorus.active", effects ? 1 : 0);
    auto* synth = new_fluid_synth(settings);
    fluid_synth_set_gain(synth, 0.55f);
    fluid_synth_sfload(synth, soundfontPath.toRawUTF8(), 1);
    Stereo sound{std::vector<float>(static_cast<std::size_t>(numSamples)),
                 std::vector<float>(static_cast<std::size_t>(numSamples))};
    auto renderUntil = [&, rendered = 0](int sample) mutable {
        fluid_synth_write_float(synth, sample - rendered, sound.left.data(), rendered, 1, sound.right.data(), rendered,
                                1);
        rendered = sample;
    };
    renderUntil(noteOnSample);
    for (const auto key : keys)
        fluid_synth_noteon(synth, 0, key, 100);
    renderUntil(noteOffSample);
    for (const auto key : keys)
        fluid_synth_noteoff(synth, 0, key);
    renderUntil(numSamples);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return sound;
}

class SoundfontPitch : public ::testing::TestWithParam<double>
{
};

TEST_P(SoundfontPitch, PlaysA4At440Hz)
{
    const auto sampleRate = GetParam();
    const auto source = loaded_source(sampleRate);
    BlockTimeline timeline{*source, sampleRate, 512};
    source->noteOn(a4, 100, timeline.timeOfSample(0));

    const auto sound = timeline.renderSeconds(0.5);
    const auto pitch = fundamental_hz(seconds_of(sound, sampleRate, 0.3, 0.4), sampleRate);
    ASSERT_TRUE(pitch.has_value());
    EXPECT_NEAR(*pitch, 440.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, SoundfontPitch, ::testing::Values(44100.0, 48000.0, 96000.0, 176400.0, 192000.0));

class SoundfontTiming : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate = std::get<0>(GetParam());
    int blockSize = std::get<1>(GetParam());
    // FluidSynth runs at no more than 96 kHz; above, every one of its samples is several of ours.
    int rateDivider = static_cast<int>(std::ceil(sampleRate / 96000.0));
};

// FluidSynth starts a note at the next of its own 64-sample steps; the placement has to
// be exact beyond that.
TEST_P(SoundfontTiming, StartsEachNoteAtItsTimeStamp)
{
    const auto ownDelay = fluidsynth_onset_delay(sampleRate / rateDivider, a4) * rateDivider;
    ASSERT_GT(ownDelay, 0);
    const auto grid = 64 * rateDivider;
    const auto resamplerDelay = 4 * rateDivider;

    for (const auto position : {blockSize + 0, blockSize + blockSize / 3, 2 * blockSize - 1, 5 * blockSize / 2})
    {
        SCOPED_TRACE("note at sample " + std::to_string(position));
        const auto source = loaded_source(sampleRate, blockSize);
        BlockTimeline timeline{*source, sampleRate, blockSize};
        source->noteOn(a4, 100, timeline.timeOfSample(position));

        const auto sound = timeline.render((position + ownDelay + grid + resamplerDelay) / blockSize + 2);
        const auto heard = onset(sound);
        ASSERT_TRUE(heard.has_value());
        const auto lateBy = *heard - (position + 1) - ownDelay;
        EXPECT_GE(lateBy, -rateDivider);
        EXPECT_LT(lateBy, grid + resamplerDelay);
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, SoundfontTiming,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                                            ::testing::Values(64, 250, 1024)));

struct ReverbTailCase
{
    const char* name;
    std::vector<int> keys;
    int noteOffSample; // the note-on is at sample 64
};

void PrintTo(const ReverbTailCase& tailCase, std::ostream* out)
{
    *out << tailCase.name;
}

class SoundfontReverbTail : public ::testing::TestWithParam<ReverbTailCase>
{
};

// The effects run outside FluidSynth, so their sound is measured against FluidSynth's own: a
// short piano chord, with the dry sound taken away. A single note would not do: a reverb's
// response to a few harmonics depends on where they fall among its resonances, which differ
// between any two reverbs by several dB; six notes spread over three octaves even that out.
TEST_P(SoundfontReverbTail, IsAsLoudAsFluidSynthsOwnReverbThroughoutTheTail)
{
    const auto sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // On FluidSynth's 64-sample grid, so that FluidSynth alone plays them at the same samples.
    constexpr int noteOnSample = 64;
    const auto& [name, keys, noteOffSample] = GetParam();
    const auto numSamples = static_cast<int>(1.6 * sampleRate) / blockSize * blockSize;

    const auto source = loaded_source(sampleRate, blockSize);
    Stereo ours;
    juce::AudioBuffer<float> buffer{2, blockSize};
    const auto origin = 1'000'000.0;
    const auto timeOfSample = [&](double sample) { return origin + sample * 1000.0 / sampleRate; };
    // The source starts a note a sample after its time and ends it a sample before.
    for (const auto key : keys)
    {
        source->noteOn(key, 100, timeOfSample(noteOnSample - 0.5));
        source->noteOff(key, timeOfSample(noteOffSample + 1.5));
    }
    for (auto start = 0; start < numSamples; start += blockSize)
    {
        buffer.clear();
        source->renderNextBlock({&buffer, 0, blockSize},
                                BlockWindow::endingAt(origin + (start + blockSize) * 1000.0 / sampleRate, blockSize,
                                                      sampleRate));
        ours.left.insert(ours.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        ours.right.insert(ours.right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + blockSize);
    }
    const auto dry = fluidsynth_notes(false, sampleRate, keys, {noteOnSample, noteOffSample}, numSamples);
    const auto reference = fluidsynth_notes(true, sampleRate, keys, {noteOnSample, noteOffSample}, numSamples);

    const auto decibels = [&](const Stereo& sound, double from, double to) {
        return juce::Decibels::gainToDecibels(rms(sound.seconds(sampleRate, from, to)), -200.0);
    };
    const auto noteOff = noteOffSample / sampleRate;
    EXPECT_LT(decibels(dry, noteOff + 0.6, noteOff + 0.8), decibels(reference, noteOff + 0.6, noteOff + 0.8) - 10.0)
        << "the tail cannot tell a dry piano";
    // While the chord sounds and in every tenth of a second of the tail, until it has fallen by
    // 50 dB: within 2 dB. A reverb that builds up, decays or ends otherwise lands well outside.
    const auto ourEffects = ours.minus(dry);
    const auto referenceEffects = reference.minus(dry);
    std::vector<std::pair<double, double>> windows{{0.06, noteOff}};
    for (auto from = noteOff; from < noteOff + 0.75; from += 0.1)
        windows.emplace_back(from, from + 0.1);
    for (const auto& [from, to] : windows)
    {
        SCOPED_TRACE(::testing::Message() << from << " s to " << to << " s");
        EXPECT_NEAR(decibels(ourEffects, from, to), decibels(referenceEffects, from, to), 2.0);
    }
    // The dry sound is FluidSynth's, sample for sample, until the reverb's first echo.
    EXPECT_LT(rms(ourEffects.seconds(sampleRate, 0.0, 0.05)), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(
    PianoChords, SoundfontReverbTail,
    ::testing::Values(ReverbTailCase{"SixteenthNoteC", {48, 55, 60, 64, 67, 72}, 64 + 93 * 64},
                      ReverbTailCase{"DottedEighthNoteF", {41, 53, 57, 60, 65, 69}, 64 + 225 * 64}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(SoundfontAudioSource, ReadsTheEffectSendsOfTheSoundfontFromFluidSynth)
{
    SoundfontAudioSource source;
    EXPECT_EQ(source.effectSends().reverb, 0.0f);
    ASSERT_TRUE(source.loadSoundfont(soundfontPath));
    // The piano's zones send 7 % to the reverb and nothing to the chorus; their pan of 0.4 %
    // puts 0.7027 + 0.7116 of the signal into left and right.
    EXPECT_NEAR(source.effectSends().reverb, 0.07 / (0.7027 + 0.7116), 1e-4);
    EXPECT_EQ(source.effectSends().chorus, 0.0f);
    const auto missing = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("missing", ".sf2")
                             .getFullPathName();
    EXPECT_FALSE(source.loadSoundfont(missing));
    EXPECT_EQ(source.effectSends().reverb, 0.0f);
}

TEST(SoundfontAudioSource, ANoteOffSilencesItsVoice)
{
    const auto sampleRate = 48000.0;
    const auto held = loaded_source(sampleRate);
    const auto released = loaded_source(sampleRate);
    BlockTimeline heldTimeline{*held, sampleRate, 512};
    BlockTimeline releasedTimeline{*released, sampleRate, 512};
    held->noteOn(a4, 100, heldTimeline.timeOfSecond(0.0));
    released->noteOn(a4, 100, releasedTimeline.timeOfSecond(0.0));
    released->noteOff(a4, releasedTimeline.timeOfSecond(0.3));

    const auto heldSound = heldTimeline.renderSeconds(1.5);
    const auto releasedSound = releasedTimeline.renderSeconds(1.5);
    EXPECT_EQ(rms(seconds_of(releasedSound, sampleRate, 0.1, 0.29)), rms(seconds_of(heldSound, sampleRate, 0.1, 0.29)));
    const auto heldLevel = rms(seconds_of(heldSound, sampleRate, 1.3, 1.5));
    const auto releasedLevel = rms(seconds_of(releasedSound, sampleRate, 1.3, 1.5));
    EXPECT_GT(heldLevel, 1e-3);
    EXPECT_LT(releasedLevel, heldLevel / 100.0);
}

// Every track on one SoundFont plays on one FluidSynth channel, where a note-off ends every
// voice of its key: a sixteenth-note E3 of one track beside a held E3 of another must not end
// the held one, and the last note-off still ends the key.
TEST(SoundfontAudioSource, ANoteSoundsOnWhenAnotherNoteOfItsKeyEnds)
{
    constexpr int e3 = 52;
    const auto sampleRate = 48000.0;
    const auto shared = loaded_source(sampleRate);
    const auto alone = loaded_source(sampleRate);
    BlockTimeline sharedTimeline{*shared, sampleRate, 512};
    BlockTimeline aloneTimeline{*alone, sampleRate, 512};
    shared->noteOn(e3, 100, sharedTimeline.timeOfSecond(0.0));
    alone->noteOn(e3, 100, aloneTimeline.timeOfSecond(0.0));
    shared->noteOn(e3, 100, sharedTimeline.timeOfSecond(0.5));
    shared->noteOff(e3, sharedTimeline.timeOfSecond(0.625));
    shared->noteOff(e3, sharedTimeline.timeOfSecond(1.2));

    const auto sharedSound = sharedTimeline.renderSeconds(2.4);
    const auto aloneSound = aloneTimeline.renderSeconds(2.4);
    const auto aloneLevel = rms(seconds_of(aloneSound, sampleRate, 0.8, 1.1));
    EXPECT_GT(aloneLevel, 1e-3);
    EXPECT_GT(rms(seconds_of(sharedSound, sampleRate, 0.8, 1.1)), aloneLevel / 2.0) << "the held note was cut";
    EXPECT_LT(rms(seconds_of(sharedSound, sampleRate, 2.2, 2.4)), aloneLevel / 100.0) << "the last note-off ends it";
}

class SoundfontResetKind : public ::testing::TestWithParam<std::string>
{
};

// A reset ends every note on the synth, and a prepare starts the audio anew: the notes that
// held a key before no longer do, and the next note of that key ends with its own note-off.
TEST_P(SoundfontResetKind, ForgetsTheNotesThatHeldAKey)
{
    constexpr int e3 = 52;
    const auto sampleRate = 48000.0;
    const auto source = loaded_source(sampleRate);
    BlockTimeline timeline{*source, sampleRate, 512};
    // Two notes hold the key without sounding: note-ons too late to play. A voice of the old
    // SoundFont would have FluidSynth free it later on a timer thread of its own.
    source->noteOn(e3, 100, timeline.timeOfSecond(-10.0));
    source->noteOn(e3, 100, timeline.timeOfSecond(-10.0));
    timeline.renderSeconds(0.2);

    const auto folder = orbelane::testing::unique_temp_folder("reloaded-soundfont");
    if (GetParam() == "release")
    {
        source->releaseResources();
        source->prepareToPlay(512, sampleRate);
    }
    else if (GetParam() == "prepare")
        source->prepareToPlay(512, sampleRate);
    else
    {
        const auto other = folder.getChildFile("other.sf2");
        ASSERT_TRUE(juce::File{soundfontPath}.copyFileTo(other));
        ASSERT_TRUE(source->loadSoundfont(other.getFullPathName()));
    }
    folder.deleteRecursively();

    source->noteOn(e3, 100, timeline.timeOfSecond(0.3));
    source->noteOff(e3, timeline.timeOfSecond(0.5));
    const auto after = timeline.renderSeconds(1.6);
    EXPECT_GT(rms(seconds_of(after, sampleRate, 0.15, 0.25)), 1e-3);
    EXPECT_LT(rms(seconds_of(after, sampleRate, 1.3, 1.4)), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(ReleasePrepareAndReload, SoundfontResetKind,
                         ::testing::Values("release", "prepare", "reload"));

TEST(SoundfontAudioSource, ANoteOffTooLateToPlayStillEndsItsNote)
{
    const auto sampleRate = 48000.0;
    const auto source = loaded_source(sampleRate);
    BlockTimeline timeline{*source, sampleRate, 512};
    source->noteOn(a4, 100, timeline.timeOfSecond(0.0));
    timeline.renderSeconds(0.5);
    source->noteOff(a4, timeline.timeOfSecond(-10.0));

    const auto after = timeline.renderSeconds(1.5);
    EXPECT_LT(rms(seconds_of(after, sampleRate, 1.3, 1.5)), silence);
}

TEST(SoundfontAudioSource, ANoteOnTooLateToPlayIsDropped)
{
    const auto sampleRate = 48000.0;
    const auto source = loaded_source(sampleRate);
    BlockTimeline timeline{*source, sampleRate, 512};
    timeline.renderSeconds(1.0);
    source->noteOn(a4, 100, timeline.timeOfSecond(0.5));
    EXPECT_LT(rms(timeline.renderSeconds(0.5)), silence);
}

TEST(SoundfontAudioSource, ANoteDueNowSoundsInTheNextBlock)
{
    double clock = 5'000'000.0;
    const platform::ScopedClockOverride override{[&clock] { return clock; }};
    const auto sampleRate = 48000.0;
    const auto source = loaded_source(sampleRate);
    source->noteOn(a4, 100, dueNow);

    juce::AudioBuffer<float> buffer{2, 48000};
    clock += 1000.0;
    source->renderNextBlock({&buffer, 0, buffer.getNumSamples()}, BlockWindow::endingNow(48000, sampleRate));
    EXPECT_GT(rms({buffer.getReadPointer(0), 48000}), 1e-3);
}

TEST(SoundfontAudioSource, IgnoresKeysOutOfRangeAndNoteOnsWithoutVelocity)
{
    const auto sampleRate = 44100.0;
    const auto source = loaded_source(sampleRate);
    BlockTimeline timeline{*source, sampleRate, 512};
    for (const auto& [key, velocity] : {std::pair{-1, 100}, {128, 100}, {a4 + 256, 100}, {a4, 0}, {a4, -20}})
        source->noteOn(key, velocity, timeline.timeOfSecond(0.0));
    EXPECT_LT(rms(timeline.renderSeconds(0.3)), silence);
}

TEST(SoundfontAudioSource, LimitsVelocitiesTo127)
{
    const auto sampleRate = 44100.0;
    const auto levelOf = [sampleRate](int velocity) {
        const auto source = loaded_source(sampleRate);
        BlockTimeline timeline{*source, sampleRate, 512};
        source->noteOn(a4, velocity, timeline.timeOfSecond(0.0));
        return rms(timeline.renderSeconds(0.3));
    };
    const auto loudest = levelOf(127);
    EXPECT_GT(loudest, 1e-3);
    EXPECT_EQ(levelOf(1000), loudest);
}

TEST(SoundfontAudioSource, RendersIntoTheRequestedRegionOnly)
{
    double clock = 5'000'000.0;
    const platform::ScopedClockOverride override{[&clock] { return clock; }};
    const auto sampleRate = 44100.0;
    const auto source = loaded_source(sampleRate);
    source->noteOn(a4, 100, dueNow);
    clock += 40.0; // the region is 46 ms long: the note starts early in it
    juce::AudioBuffer<float> buffer{2, 4096};
    for (auto channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 7.0f, buffer.getNumSamples());

    source->getNextAudioBlock({&buffer, 1000, 2048});

    for (auto channel = 0; channel < 2; ++channel)
    {
        const auto* samples = buffer.getReadPointer(channel);
        EXPECT_EQ(samples[999], 7.0f);
        EXPECT_EQ(samples[3048], 7.0f);
        EXPECT_LT(std::abs(samples[1000]), 1.0f);
        EXPECT_GT(rms({samples + 1000, 2048}), 1e-4);
        EXPECT_LT(rms({samples + 1000, 2048}), 1.0);
    }
}

TEST(SoundfontAudioSource, AOneChannelBufferGetsTheSound)
{
    const auto sampleRate = 44100.0;
    const auto source = loaded_source(sampleRate);
    BlockTimeline timeline{*source, sampleRate, 512, 1};
    source->noteOn(a4, 100, timeline.timeOfSecond(0.0));
    EXPECT_GT(rms(timeline.renderSeconds(0.3)), 1e-3);
}

TEST(SoundfontAudioSource, StaysSilentUntilPreparedWithASampleRate)
{
    SoundfontAudioSource source;
    ASSERT_TRUE(source.loadSoundfont(soundfontPath));
    source.prepareToPlay(0, 0.0);
    source.noteOn(a4, 100, dueNow);
    juce::AudioBuffer<float> buffer{2, 512};
    buffer.clear();
    source.renderNextBlock({&buffer, 0, 512}, BlockWindow::endingNow(512, 44100.0));
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f); // not even FluidSynth's noise floor
}

TEST(SoundfontAudioSource, ReleasingResourcesEndsEveryNote)
{
    const auto sampleRate = 44100.0;
    const auto source = loaded_source(sampleRate);
    BlockTimeline timeline{*source, sampleRate, 512};
    source->noteOn(a4, 100, timeline.timeOfSecond(0.0));
    source->noteOn(a4 + 4, 100, timeline.timeOfSecond(0.0));
    timeline.renderSeconds(0.2);
    source->releaseResources();
    const auto after = timeline.renderSeconds(1.5);
    EXPECT_LT(rms(seconds_of(after, sampleRate, 1.3, 1.5)), silence);
}

TEST(SoundfontAudioSource, LoadsAPathOnlyOnce)
{
    SoundfontAudioSource source;
    EXPECT_TRUE(source.loadSoundfont(soundfontPath));
    EXPECT_FALSE(source.loadSoundfont(soundfontPath));
}

TEST(SoundfontAudioSource, AFileThatCannotBeLoadedLeavesItSilent)
{
    const auto missing = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("missing", ".sf2")
                             .getFullPathName();
    SoundfontAudioSource source;
    EXPECT_FALSE(source.loadSoundfont(missing));
    EXPECT_FALSE(source.loadSoundfont(missing));
    source.prepareToPlay(512, 44100.0);
    BlockTimeline timeline{source, 44100.0, 512};
    source.noteOn(a4, 100, timeline.timeOfSecond(0.0));
    EXPECT_LT(rms(timeline.renderSeconds(0.2)), silence);
}

TEST(SoundfontAudioSource, LoadsSoundfontBytesThroughAPrivateTemporaryFile)
{
    // A runtime folder of its own: the empty load below deletes the piano file that the other
    // cases, running as parallel processes, load from the user's shared one.
    const auto runtime = orbelane::testing::unique_temp_folder("runtime");
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1), 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(juce::File{soundfontPath}.loadFileAsData(bytes));
    const auto file = platform::temp_folder().getChildFile("last_used_soundfont.sf2");

    SoundfontAudioSource source;
    EXPECT_TRUE(source.loadSoundfont({static_cast<const std::byte*>(bytes.getData()), bytes.getSize()}));
    EXPECT_EQ(file.getSize(), static_cast<juce::int64>(bytes.getSize()));
    source.prepareToPlay(512, 44100.0);
    BlockTimeline timeline{source, 44100.0, 512};
    source.noteOn(a4, 100, timeline.timeOfSecond(0.0));
    EXPECT_GT(rms(timeline.renderSeconds(0.3)), 1e-3);

    SoundfontAudioSource empty;
    EXPECT_FALSE(empty.loadSoundfont(std::span<const std::byte>{}));
    EXPECT_FALSE(file.exists());
    unsetenv("XDG_RUNTIME_DIR");
    runtime.deleteRecursively();
}

TEST(SoundfontAudioSource, ALaterLoadReplacesTheSoundfont)
{
    const auto sampleRate = 44100.0;
    const auto source = loaded_source(sampleRate);
    const auto folder = orbelane::testing::unique_temp_folder("other-soundfont");
    const auto other = folder.getChildFile("other.sf2");
    ASSERT_TRUE(juce::File{soundfontPath}.copyFileTo(other));
    EXPECT_TRUE(source->loadSoundfont(other.getFullPathName()));
    folder.deleteRecursively();

    BlockTimeline timeline{*source, sampleRate, 512};
    source->noteOn(a4, 100, timeline.timeOfSecond(0.0));
    EXPECT_GT(rms(timeline.renderSeconds(0.3)), 1e-3);
}
} // namespace
} // namespace orbelane::music
