// What a user of Tessaro waits for, each until the window has painted the result: the program's
// start with a long song (64 sections, 16 tracks, the argument's notes on each track), opening a
// 12 MB project as File > Open does, and a second start of the program that hands its file to
// the running one; and what the program costs doing nothing with its window open. The running
// program is the application object itself in this process, so its start is timed from the
// application's creation to its first painted window; the second start and the idle program
// are the real program, in processes of their own.
#include "bench/support/BigSong.h"
#include "model/juce/ProjectFile.h"
#include "standalone/TessaroApplication.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
// The real program, started as a user starts it with a file, for as long as this lives; what it
// prints is dropped.
class ProgramProcess
{
public:
    explicit ProgramProcess(const juce::File& song)
    {
        std::string program = TESSARO_APP_FILE;
        std::string path = song.getFullPathName().toStdString();
        char* arguments[] = {program.data(), path.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ProgramProcess()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    // The CPU time of all its threads so far: user and system time from /proc/<pid>/stat.
    double cpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the command name, which is in parentheses and may hold blanks.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        // utime and stime are the 12th and 13th fields after the name.
        for (int i = 0; i < 11; ++i)
            fields >> field;
        double user = 0.0;
        double system = 0.0;
        fields >> user >> system;
        return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid = -1;
};

// Whether a window with this title showed within the timeout, asked of the X server.
bool window_shows(const juce::String& title, int timeoutSeconds)
{
    const auto command = "timeout " + juce::String(timeoutSeconds) + " xdotool search --sync --onlyvisible --name '^"
                         + title + "$' >/dev/null";
    return std::system(command.toRawUTF8()) == 0;
}

// Each iteration is a second of the program idle with its window open, a long song in it: no
// playback, no input, after its start has settled. Counted is the CPU time of all its threads,
// the OpenGL renderer's included, as a share of one core. The program runs in a process of its
// own, with its own message loop, which sleeps until something happens.
void BM_IdleWindow(benchmark::State& state)
{
    constexpr int showTimeoutSeconds = 60;
    constexpr auto settle = std::chrono::seconds(2);
    const ProgramProcess program(folders().songFile("idle", 1000));
    if (!program.started() || !window_shows("idle", showTimeoutSeconds))
    {
        state.SkipWithError("the program's window never showed");
        return;
    }
    std::this_thread::sleep_for(settle);

    const auto cpuBefore = program.cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    state.counters["core_percent"] = 100.0 * (program.cpuSeconds() - cpuBefore) / wall.count();
}
} // namespace

BENCHMARK(BM_StartToFirstPaint)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SecondStartHandOver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_IdleWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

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
