/*
 * Tests of SoundfontInstruments, which loads and unloads SoundFont sources as a Project's song
 * changes its instruments. The fixture builds a scratch SoundFonts folder, changes the song only
 * through the project's command history, and checks the result through withSource callbacks and
 * through the rendered left channel. render and nextBlockMs share blocksRendered, so a note played
 * between renders falls exactly at the start of the next block. Further tests render on one thread
 * while others play notes or change the song, and start child processes of this executable to
 * check where the built-in piano is written.
 */
#include "SignalMeasures.h"

#include "engine/SoundfontInstruments.h"
#include "model/Project.h"
#include "model/TrackCommands.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orbelane::music
{
namespace
{
using testing::fundamental_hz;
using testing::rms;

// Every SoundFont the tests add to the folder is a copy of this file under a name the test picks,
// so names decide the outcome and the content never does.
const juce::File debianSoundfont{TESSARO_TEST_SOUNDFONT};
const std::string piano = "built_in_grand_piano";
constexpr int a4 = 69;
constexpr double sampleRate = 48000.0;
// Each block advances the timeline by 1000 * 480 / 48000 = 10 ms.
constexpr int blockSize = 480; // 10 ms
// FluidSynth's reverb keeps a faint noise floor (around 1e-8) even without any note.
constexpr double silence = 1.0e-6;

// A SoundFonts folder of the test's own.
class ScratchSoundfontFolder
{
public:
    // The Soundfonts folder sits inside a unique temporary folder; the destructor deletes that
    // parent, so files placed beside Soundfonts, such as Outside.sf2 below, are removed too.
    ScratchSoundfontFolder()
    {
        folder.createDirectory();
    }
    ~ScratchSoundfontFolder() { folder.getParentDirectory().deleteRecursively(); }

    void addCopyOfDebianSoundfont(const std::string& name) const
    {
        // ASSERT_TRUE in a void member fails the test but returns only from this function, so the
        // calling test carries on.
        ASSERT_TRUE(debianSoundfont.copyFileTo(folder.getChildFile(name)));
    }
    // An empty file with a .sf2 name is listed like any SoundFont but fails to load.
    void addEmptyFile(const std::string& name) const { ASSERT_TRUE(folder.getChildFile(name).create()); }

    const juce::File& get() const { return folder; }

private:
    juce::File folder = orbelane::testing::unique_temp_folder("tessaro-soundfonts").getChildFile("Soundfonts");
};

class SoundfontInstrumentsTest : public ::testing::Test
{
protected:
    // SoundfontInstruments is never told of changes directly; every expectation below rests on it
    // following the commands applied to this history.
    void apply(CommandHistory::SongCommand command) { project.history.apply(std::move(command), false); }

    // The empty optional addresses the chord track rather than a numbered track.
    void setChordInstrument(const std::string& instrument) { apply(set_instrument{std::nullopt, instrument}); }

    std::uint32_t addTrack(const std::string& instrument)
    {
        Track track;
        track.settings.instrument = instrument;
        apply(add_track{track});
        // The id is read from the local Track, whose copy went into the command; remove_track
        // later takes it cast to int32.
        return track.id;
    }

    // The left channel of the next seconds, block after block on the timeline that starts
    // at origin.
    std::vector<float> render(SoundfontInstruments& instruments, double seconds)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> buffer{2, blockSize};
        // The loop runs until seconds * sampleRate samples are covered, e.g. 0.3 s gives 14400
        // samples, 30 blocks; blocksRendered keeps counting across calls so the timeline never
        // restarts.
        for (auto samples = 0.0; samples < seconds * sampleRate; samples += blockSize, ++blocksRendered)
        {
            // Block n ends at origin + (n + 1) * 10 ms, so the very first block ends at 1,000,010
            // ms.
            const auto endMs = origin + (blocksRendered + 1) * (1000.0 * blockSize / sampleRate);
            instruments.renderNextBlock({&buffer, 0, blockSize}, BlockWindow::endingAt(endMs, blockSize, sampleRate));
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return left;
    }

    // The time at which the next block to render starts.
    double nextBlockMs() const { return origin + blocksRendered * (1000.0 * blockSize / sampleRate); }

    void play(SoundfontInstruments& instruments, const std::string& instrument, int pitch = a4)
    {
        // A note due at nextBlockMs sounds from the first sample of the next render.
        instruments.withSource(instrument,
                               [&](SoundfontAudioSource& source) { source.noteOn(pitch, 100, nextBlockMs()); });
    }

    static bool isLoaded(const SoundfontInstruments& instruments, const std::string& instrument)
    {
        auto found = false;
        // found turns true only if withSource runs the callback, which these tests read as the
        // instrument being loaded.
        instruments.withSource(instrument, [&found](SoundfontAudioSource&) { found = true; });
        return found;
    }

    // Whether a note for instrument sounds, played from the next block on while all else is
    // quiet.
    bool sounds(SoundfontInstruments& instruments, const std::string& instrument)
    {
        play(instruments, instrument);
        // 0.3 s is 30 blocks; the threshold sits above the reverb's noise floor noted at silence.
        return rms(render(instruments, 0.3)) > silence;
    }

    Project project;
    ScratchSoundfontFolder soundfonts;
    // Both render and nextBlockMs count from this origin, so only blocksRendered decides where the
    // next block lies.
    double origin = 1'000'000.0;
    int blocksRendered = 0;
};

TEST(SoundfontFileName, EndsInLowerCaseSf2)
{
    // Only names ending in exactly lower-case ".sf2" count, even ".sf2" alone; an upper-case
    // extension or a trailing suffix rejects the name.
    const std::vector<std::pair<std::string, bool>> cases{
        {"Strings.sf2", true}, {".sf2", true},      {"a.sf2", true},       {"sf2", false},
        {"Strings.SF2", false}, {"Strings.sf2.old", false}, {"", false}, {"direct_midi_out", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(is_soundfont_file_name(name), expected) << name;
}

TEST_F(SoundfontInstrumentsTest, ListsTheBuiltInPianoThenTheFolder)
{
    soundfonts.addEmptyFile("Strings.sf2");
    soundfonts.addEmptyFile("Organ.old.sf2");
    soundfonts.addEmptyFile("Loud.SF2");
    soundfonts.addEmptyFile("notes.txt");
    ASSERT_TRUE(soundfonts.get().getChildFile("Folder.sf2").createDirectory());
    // The directory named Folder.sf2 and notes.txt must be left out; Loud.SF2 is still listed, and
    // inner dots such as Organ.old stay in the shown name.
    SoundfontInstruments instruments{project, soundfonts.get()};

    const std::vector<std::pair<std::string, std::string>> expected{
        {"Grand Piano", piano},
        {"Loud", "Loud.SF2"},
        {"Organ.old", "Organ.old.sf2"},
        {"Strings", "Strings.sf2"},
    };
    EXPECT_EQ(instruments.availableInstruments(), expected);
    EXPECT_TRUE(SoundfontInstruments::isBuiltIn(piano));
    EXPECT_FALSE(SoundfontInstruments::isBuiltIn("Strings.sf2"));
}

TEST_F(SoundfontInstrumentsTest, AFolderThatDoesNotExistListsOnlyTheBuiltIns)
{
    SoundfontInstruments instruments{project, soundfonts.get().getChildFile("missing")};
    // The single entry is the built-in piano.
    EXPECT_EQ(instruments.availableInstruments().size(), 1u);
}

TEST_F(SoundfontInstrumentsTest, LoadsWhatTheSongUsesAndUnloadsWhatItNoLongerUses)
{
    soundfonts.addCopyOfDebianSoundfont("Strings.sf2");
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    // Until the song uses the piano it is not loaded, so a played note stays silent.
    EXPECT_FALSE(sounds(instruments, piano));

    setChordInstrument(piano);
    EXPECT_TRUE(sounds(instruments, piano));
    const auto strings = addTrack("Strings.sf2");
    EXPECT_TRUE(isLoaded(instruments, "Strings.sf2"));

    // Leaving the piano on the chord track unloads it, while the strings track keeps its own
    // instrument loaded.
    setChordInstrument("direct_midi_out");
    EXPECT_FALSE(isLoaded(instruments, piano));
    EXPECT_TRUE(isLoaded(instruments, "Strings.sf2"));

    apply(remove_track{static_cast<std::int32_t>(strings)});
    EXPECT_FALSE(isLoaded(instruments, "Strings.sf2"));
    // Once nothing is loaded, the output drops below the silence threshold.
    EXPECT_LT(rms(render(instruments, 0.1)), silence);
}

TEST_F(SoundfontInstrumentsTest, LoadsWhatTheSongUsesAtConstruction)
{
    setChordInstrument(piano);
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    EXPECT_TRUE(sounds(instruments, piano));
}

TEST_F(SoundfontInstrumentsTest, ASecondTrackOnAnInstrumentKeepsTheLoadedOne)
{
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    setChordInstrument(piano);
    play(instruments, piano);
    render(instruments, 0.2);

    // A reloaded piano would have forgotten the sounding note.
    addTrack(piano);
    const auto after = render(instruments, 0.2);
    // The note started before the track was added must still be audible.
    EXPECT_GT(rms(after), 1e-3);
}

TEST_F(SoundfontInstrumentsTest, AnInstrumentLoadedAfterPrepareRunsAtThePreparedRate)
{
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    setChordInstrument(piano);
    play(instruments, piano);
    const auto sound = render(instruments, 0.5);
    // Samples 14400 to 19200 are 0.3 s to 0.4 s; A4 must come out at 440 Hz within 2 Hz, which a
    // source left at another rate would miss.
    const auto pitch = fundamental_hz(std::span<const float>{sound}.subspan(14400, 4800), sampleRate);
    ASSERT_TRUE(pitch.has_value());
    EXPECT_NEAR(*pitch, 440.0, 2.0);
}

TEST_F(SoundfontInstrumentsTest, TwoInstancesBothLoadTheBuiltInPiano)
{
    Project other;
    other.history.apply(set_instrument{std::nullopt, piano}, false);
    SoundfontInstruments first{other, soundfonts.get()};
    setChordInstrument(piano);
    SoundfontInstruments second{project, soundfonts.get()};
    first.prepare(blockSize, sampleRate);
    second.prepare(blockSize, sampleRate);

    EXPECT_TRUE(sounds(second, piano));
    // sounds(second, ...) advanced the shared timeline by 30 blocks, but first has rendered
    // nothing yet, so its timeline starts again at origin.
    blocksRendered = 0;
    EXPECT_TRUE(sounds(first, piano));
}

TEST_F(SoundfontInstrumentsTest, FindsSoundfontsOnlyByTheirPlainNameInTheFolder)
{
    soundfonts.addCopyOfDebianSoundfont("Strings.sf2");
    soundfonts.addCopyOfDebianSoundfont("Loud.SF2");
    const auto outside = soundfonts.get().getParentDirectory().getChildFile("Outside.sf2");
    ASSERT_TRUE(debianSoundfont.copyFileTo(outside));
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);

    // A path upwards, an absolute path, a "./" prefix, an upper-case extension and the source
    // file's own path must all be refused; stderr is captured only to keep load messages out of
    // the output.
    for (const auto& instrument : {std::string{"../Outside.sf2"}, outside.getFullPathName().toStdString(),
                                   std::string{"./Strings.sf2"}, std::string{"Loud.SF2"},
                                   debianSoundfont.getFullPathName().toStdString()})
    {
        ::testing::internal::CaptureStderr();
        setChordInstrument(instrument);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(isLoaded(instruments, instrument)) << instrument;
    }
}

TEST_F(SoundfontInstrumentsTest, AFailedLoadIsReportedOnceAndLeavesTheInstrumentUnloaded)
{
    soundfonts.addEmptyFile("Broken.sf2");
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);

    for (const auto& instrument : {"Broken.sf2", "Missing.sf2"})
    {
        ::testing::internal::CaptureStderr();
        setChordInstrument(instrument);
        // The report on stderr must name the instrument that failed.
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(instrument), std::string::npos);
        EXPECT_FALSE(isLoaded(instruments, instrument));

        // Not tried again on every change while it stays in use.
        ::testing::internal::CaptureStderr();
        // Adding a track with no instrument changes the song while the failed one is still in use;
        // an empty capture shows no second attempt.
        addTrack("");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(SoundfontInstrumentsTest, AFailedLoadIsTriedAgainWhenTheInstrumentComesBackIntoUse)
{
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    ::testing::internal::CaptureStderr();
    setChordInstrument("Late.sf2");
    ::testing::internal::GetCapturedStderr();

    soundfonts.addCopyOfDebianSoundfont("Late.sf2");
    // Dropping the instrument and setting it again counts as a new use, so the load is retried now
    // that the file exists.
    setChordInstrument("");
    setChordInstrument("Late.sf2");
    EXPECT_TRUE(sounds(instruments, "Late.sf2"));
}

TEST_F(SoundfontInstrumentsTest, NotesOfALoadedInstrumentPassWhileAnotherLoads)
{
    soundfonts.addCopyOfDebianSoundfont("Strings.sf2");
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    setChordInstrument(piano);

    // Loading a SoundFont takes a while; a note sent meanwhile must still be heard.
    std::thread loading{[this] { addTrack("Strings.sf2"); }};
    // The short sleep gives the loading thread a head start; it makes an overlap likely but cannot
    // force one.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    play(instruments, piano);
    loading.join();
    EXPECT_GT(rms(render(instruments, 0.3)), 1e-3);
}

TEST_F(SoundfontInstrumentsTest, MixesAllInstrumentsIntoTheBlock)
{
    soundfonts.addCopyOfDebianSoundfont("Strings.sf2");
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    setChordInstrument(piano);
    addTrack("Strings.sf2");

    play(instruments, piano, a4);
    const auto one = rms(render(instruments, 0.3));
    play(instruments, piano, a4 + 12);
    play(instruments, "Strings.sf2", a4 + 7);
    const auto three = rms(render(instruments, 0.3));
    // Three notes across two instruments must be more than 1.2 times as loud as the single note.
    EXPECT_GT(three, one * 1.2);
}

// The audio thread renders and another thread plays notes while the song adds and removes an
// instrument and swaps the chord track's: blocks keep coming out whole, the notes reach the
// added instrument while it is loaded, and afterwards the loaded instruments are the song's.
TEST_F(SoundfontInstrumentsTest, RendersWhileTheSongChangesItsInstruments)
{
    soundfonts.addCopyOfDebianSoundfont("Strings.sf2");
    SoundfontInstruments instruments{project, soundfonts.get()};
    instruments.prepare(blockSize, sampleRate);
    setChordInstrument(piano);

    // These atomics are the only state the three threads share besides instruments itself.
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<int> stringsNotes{0};
    std::atomic<bool> allFinite{true};
    std::thread audio{[&] {
        juce::AudioBuffer<float> buffer{2, blockSize};
        while (running)
        {
            instruments.renderNextBlock({&buffer, 0, blockSize}, BlockWindow::endingNow(blockSize, sampleRate));
            const std::span<const float> left{buffer.getReadPointer(0), static_cast<std::size_t>(blockSize)};
            // A single non-finite sample in any block clears allFinite for good.
            if (!std::all_of(left.begin(), left.end(), [](float sample) { return std::isfinite(sample); }))
                allFinite = false;
            ++blocks;
        }
    }};
    std::thread notes{[&] {
        // Pitches cycle 0 to 127 for both instruments until running is cleared.
        for (auto pitch = 0; running; pitch = (pitch + 1) % 128)
            for (const auto& instrument : {piano, std::string{"Strings.sf2"}})
            {
                instruments.withSource(instrument, [&](SoundfontAudioSource& source) {
                    source.noteOn(pitch, 90, dueNow);
                    source.noteOff(pitch, dueNow);
                    // stringsNotes counts only callbacks that withSource actually ran, that is,
                    // notes sent while Strings.sf2 was loaded.
                    if (instrument == "Strings.sf2")
                        ++stringsNotes;
                });
            }
    }};
    // Both threads use the added instrument before the song drops it again.
    const auto bothThreadsCameBy = [&] {
        // Counts are taken before waiting so only progress after the track was added counts; both
        // threads get up to 10 s.
        const auto notesBefore = stringsNotes.load();
        const auto blocksBefore = blocks.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (stringsNotes > notesBefore && blocks > blocksBefore)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds{1});
        }
        return false;
    };
    for (auto round = 0; round < 4; ++round)
    {
        const auto track = addTrack("Strings.sf2");
        EXPECT_TRUE(bothThreadsCameBy()) << "round " << round;
        // Rounds 0 and 2 clear the chord instrument and rounds 1 and 3 set the piano, so the piano
        // is loaded at the end.
        setChordInstrument(round % 2 == 0 ? "" : piano);
        apply(remove_track{static_cast<std::int32_t>(track)});
    }
    // The flag stops both loops before the joins, else the joins would wait forever.
    running = false;
    audio.join();
    notes.join();

    EXPECT_TRUE(allFinite);
    EXPECT_FALSE(isLoaded(instruments, "Strings.sf2"));
    EXPECT_TRUE(isLoaded(instruments, piano));
}
// Run by the test below as a process of its own, as a host loading Tessaro Main does.
TEST(SoundfontInstrumentsProcess, DISABLED_LoadsTheBuiltInPiano)
{
    Project project;
    project.history.apply(set_instrument{std::nullopt, "built_in_grand_piano"}, false);
    // An empty folder leaves only the built-in piano; being disabled, this test runs only when a
    // child process asks for it.
    const SoundfontInstruments instruments{project, juce::File{}};
    auto loaded = false;
    instruments.withSource("built_in_grand_piano", [&loaded](SoundfontAudioSource&) { loaded = true; });
    EXPECT_TRUE(loaded);
}

// Sets an environment variable for the processes started while it lives (unset for nullptr).
class ScopedVariable
{
public:
    // name is kept as a pointer and must outlive the object; the tests pass literals.
    ScopedVariable(const char* name, const char* value) : name(name)
    {
        if (const auto* old = std::getenv(name))
            previous = old;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // The earlier value comes back if there was one; otherwise the variable is removed again.
    ~ScopedVariable() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> previous;
};

// Without $XDG_RUNTIME_DIR every process used to leave a folder with a copy of the piano behind.
TEST(SoundfontInstruments, ProcessesLoadingThePianoShareOnePianoFileWrittenOnce)
{
    const auto shared = orbelane::testing::unique_temp_folder("tessaro-shared-temp");
    const ScopedVariable tmpdir{"TMPDIR", shared.getFullPathName().toRawUTF8()};
    // With TMPDIR pointed at the shared folder and XDG_RUNTIME_DIR unset, the piano is expected
    // under TMPDIR.
    const ScopedVariable runtime{"XDG_RUNTIME_DIR", nullptr};
    const auto loadInAnotherProcess = [] {
        juce::ChildProcess child;
        const juce::StringArray command{
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=SoundfontInstrumentsProcess.DISABLED_LoadsTheBuiltInPiano", "--gtest_also_run_disabled_tests"};
        // The child is this same executable filtered down to the disabled test above.
        ASSERT_TRUE(child.start(command));
        const auto output = child.readAllProcessOutput();
        EXPECT_TRUE(child.waitForProcessToFinish(60'000));
        // A non-zero exit code means the child's test failed; its output is printed with the
        // failure.
        EXPECT_EQ(child.getExitCode(), 0u) << output;
    };
    const auto listing = [&shared] {
        juce::StringArray paths;
        // The recursive listing holds files and folders as relative paths, sorted and joined by
        // spaces for one comparison.
        for (const auto& entry : juce::RangedDirectoryIterator(shared, true, "*", juce::File::findFilesAndDirectories))
            paths.add(entry.getFile().getRelativePathFrom(shared));
        paths.sort(false);
        return paths.joinIntoString(" ");
    };
    // For effective user id 1000 this gives "orbelane-1000".
    const auto folder = "orbelane-" + juce::String(static_cast<int>(geteuid()));
    const auto piano = shared.getChildFile(folder).getChildFile("last_used_soundfont.sf2");

    loadInAnotherProcess();
    EXPECT_EQ(listing(), folder + " " + folder + "/last_used_soundfont.sf2");
    const auto written = piano.getLastModificationTime();
    // The pause lets a rewrite by the second process show as a later modification time.
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
    loadInAnotherProcess();

    EXPECT_EQ(listing(), folder + " " + folder + "/last_used_soundfont.sf2");
    // An unchanged listing and modification time show the second process reused the file instead
    // of writing another.
    EXPECT_EQ(piano.getLastModificationTime(), written) << "the second process found the piano there";
    // The ScopedVariables restore TMPDIR and XDG_RUNTIME_DIR only when they go out of scope after
    // this.
    shared.deleteRecursively();
}

} // namespace
} // namespace orbelane::music
