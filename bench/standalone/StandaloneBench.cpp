// What a user of Tessaro waits for, each until the window has painted the result: the program's
// start with a long song (64 sections, 16 tracks, the argument's notes on each track), opening a
// 12 MB project as File > Open does, and a second start of the program that hands its file to
// the running one. The running program is the application object itself in this process, so its
// start is timed from the application's creation to its first painted window; the second start
// is the real program, timed from its launch.
#include "bench/support/BigSong.h"
#include "model/juce/ProjectFile.h"
#include "standalone/TessaroApplication.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace
{
using namespace orbelane;

constexpr int paintTimeoutMs = 20000;
constexpr juce::int64 largeFileBytes = 12 * 1000 * 1000;

// The program keeps its instance lock and settings in these folders, so that a Tessaro the user
// runs is never met. They must be in place before the first application reads them.
class PrivateFolders
{
public:
    PrivateFolders()
    {
        ::mkdir(root.getChildFile("runtime").getFullPathName().toRawUTF8(), S_IRWXU);
        root.getChildFile("config").createDirectory();
        setenv("XDG_RUNTIME_DIR", root.getChildFile("runtime").getFullPathName().toRawUTF8(), 1);
        setenv("XDG_CONFIG_HOME", root.getChildFile("config").getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateFolders() { root.deleteRecursively(); }

    // A project file as the program saves it: the song and the window's state, with a track
    // current so that the piano roll paints its notes.
    juce::File songFile(const juce::String& name, int notesPerTrack) const
    {
        auto file = root.getChildFile(name + ".tsr");
        music::Project project;
        project.replaceSong(bench::big_song(notesPerTrack));
        juce::PropertySet settings;
        music::StandaloneFileHandling document{project, settings};
        music::ui::TessaroStandalone content{project, document, false};
        content.setSize(900, 600);
        content.editor.currentTrack.set(1u);
        if (save_project_file(project, file.getFullPathName(), content.getUiState()).failed())
            std::abort();
        return file;
    }

    // A file of about the given size: the notes per track are scaled until it is within 2 %.
    juce::File songFileOfSize(const juce::String& name, juce::int64 bytes) const
    {
        auto notesPerTrack = 4096;
        auto file = songFile(name, notesPerTrack);
        for (int trial = 0; trial < 4 && std::abs(file.getSize() - bytes) > bytes / 50; ++trial)
        {
            notesPerTrack = static_cast<int>(notesPerTrack * bytes / file.getSize());
            file = songFile(name, notesPerTrack);
        }
        return file;
    }

private:
    juce::File root = juce::File::createTempFile("tessaro-bench");
};

PrivateFolders& folders()
{
    static PrivateFolders instance;
    return instance;
}

// Lies over the whole window content and paints nothing, so every frame that paints any part of
// the content reaches it last, after everything it covers.
class PaintCounter : public juce::Component
{
public:
    explicit PaintCounter(juce::Component& content) : content(content)
    {
        setInterceptsMouseClicks(false, false);
        setBounds(content.getLocalBounds());
        content.addAndMakeVisible(this);
    }

    ~PaintCounter() override { content.removeChildComponent(this); }

    void paint(juce::Graphics&) override { ++paints; }

    std::atomic<int> paints{0};

private:
    juce::Component& content;
};

bool pump_until(const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + paintTimeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

// The running program, with a paint counter on its window and the number of paints seen when
// its last file was loaded: the file is shown with the first paint after that.
struct RunningProgram
{
    explicit RunningProgram(const juce::String& commandLine)
    {
        application->initialise(commandLine);
        counter = std::make_unique<PaintCounter>(application->mainWindow->content);
        auto restore = application->document.restoreUiState;
        application->document.restoreUiState = [this, restore](const nlohmann::json& uiState) {
            paintsAtLoad = counter->paints.load();
            ++loads;
            restore(uiState);
        };
    }

    ~RunningProgram()
    {
        counter.reset();
        application->shutdown();
    }

    bool shownAfterLoad(int loadsBefore) const { return loads > loadsBefore && counter->paints > paintsAtLoad; }

    std::unique_ptr<TessaroApplication> application = std::make_unique<TessaroApplication>();
    std::unique_ptr<PaintCounter> counter;
    int paintsAtLoad = 0;
    int loads = 0;
};

void BM_StartToFirstPaint(benchmark::State& state)
{
    const auto song = folders().songFile("start", static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto program = std::make_unique<RunningProgram>(song.getFullPathName());
        if (!pump_until([&] { return program->counter->paints > 0; }))
            state.SkipWithError("the window never painted");
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}

void BM_OpenLargeProject(benchmark::State& state)
{
    const auto song = folders().songFileOfSize("large", largeFileBytes);
    RunningProgram program({});
    pump_until([&] { return program.counter->paints > 0; });

    for (auto _ : state)
    {
        const auto loadsBefore = program.loads;
        program.application->document.loadFromAsync(song, true, [](juce::Result) {});
        if (!pump_until([&] { return program.shownAfterLoad(loadsBefore); }))
            state.SkipWithError("the project was never shown");
    }
    state.counters["megabytes"] = static_cast<double>(song.getSize()) / 1.0e6;
}

void BM_SecondStartHandOver(benchmark::State& state)
{
    const juce::File songs[] = {folders().songFile("first", 1000), folders().songFile("second", 1000)};
    RunningProgram program(songs[0].getFullPathName());
    pump_until([&] { return program.counter->paints > 0; });

    int handOvers = 0;
    for (auto _ : state)
    {
        const auto& next = songs[++handOvers % 2];
        const auto loadsBefore = program.loads;
        juce::ChildProcess secondStart;
        if (!secondStart.start(juce::StringArray{TESSARO_APP_FILE, next.getFullPathName()}, 0)
            || !pump_until([&] { return program.shownAfterLoad(loadsBefore); }))
            state.SkipWithError("the second start's file was never shown");

        state.PauseTiming();
        if (!secondStart.waitForProcessToFinish(paintTimeoutMs) || secondStart.getExitCode() != 0
            || program.application->document.getFile() != next)
            state.SkipWithError("the second start did not hand its file over");
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(BM_StartToFirstPaint)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SecondStartHandOver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The application and its window need JUCE's message thread: this one.
int main(int argc, char** argv)
{
    // JUCE ignores X errors (from window-manager state that Xvfb lacks) only in a standalone app,
    // which it recognises by an application factory. None is ever called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
