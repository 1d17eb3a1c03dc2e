/*
 * Writes a tiny SoundFont whose only preset sits at the given program, loads it twice while
 * standard error is captured, then plays a note. A font with a preset at bank 0, program 0 must
 * load silently and sound. A font without one must still load, stay silent, and print exactly one
 * line naming both the file and "bank 0, program 0".
 */
#include "engine/SoundfontAudioSource.h"
#include "tests/engine/TinySoundfont.h"
#include "tests/support/UniqueTempFolder.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

namespace orbelane::music
{
namespace
{
using orbelane::testing::lines_containing;

// Plays key 60 at velocity 100, then sums the squared RMS of channel 0 over 20 blocks of 512
// samples (about 0.23 s at 44.1 kHz). Every block is the same length, so the root of the mean is
// the RMS over all 10240 samples.
float rms_of_a_note(SoundfontAudioSource& source)
{
    source.prepareToPlay(512, 44100.0);
    source.noteOn(60, 100, dueNow);
    juce::AudioBuffer<float> buffer(2, 512);
    double sum = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        source.getNextAudioBlock({&buffer, 0, buffer.getNumSamples()});
        sum += std::pow(buffer.getRMSLevel(0, 0, buffer.getNumSamples()), 2.0);
    }
    return static_cast<float>(std::sqrt(sum / 20.0));
}

struct PresetCase
{
    const char* name;
    int program;
    // Expected count of stderr lines holding the file's path, and also of lines holding "bank 0,
    // program 0": 0 with the preset, 1 without it, despite two loads.
    int linesNamingTheFile;
    bool sounds;
};

// gtest hook that prints the case's name instead of the struct's raw bytes in failure messages.
void PrintTo(const PresetCase& presetCase, std::ostream* out)
{
    *out << presetCase.name;
}

class SoundfontPreset : public ::testing::TestWithParam<PresetCase>
{
};

// A note plays the preset at bank 0, program 0: a SoundFont without one loads and stays
// silent, and the user learns why, once.
TEST_P(SoundfontPreset, AFontWithoutBankZeroProgramZeroIsNamedOnceOnStandardError)
{
    const auto folder = orbelane::testing::unique_temp_folder("tiny-soundfont");
    const auto file = folder.getChildFile("Tiny Strings.sf2");
    testing::write_tiny_soundfont(file, GetParam().program);
    SoundfontAudioSource source;

    ::testing::internal::CaptureStderr();
    const auto loaded = source.loadSoundfont(file.getFullPathName());
    // A second load of the same file, captured too, so a count of 1 proves the warning is not
    // repeated.
    source.loadSoundfont(file.getFullPathName());
    const auto said = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(loaded);
    EXPECT_EQ(lines_containing(said, file.getFullPathName().toStdString()), GetParam().linesNamingTheFile) << said;
    EXPECT_EQ(lines_containing(said, "bank 0, program 0"), GetParam().linesNamingTheFile) << said;
    EXPECT_EQ(rms_of_a_note(source) > 1e-3f, GetParam().sounds);
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P(Programs, SoundfontPreset,
                         ::testing::Values(PresetCase{"ProgramZero", 0, 0, true}, PresetCase{"ProgramOne", 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace orbelane::music
