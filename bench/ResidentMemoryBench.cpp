// Resident memory of long runs on the real clock, with real processes: simhw serving the default
// world, an Ondine polling the converter through it (PLATFORM_WORLD=simhw), and an Ondine with the
// world in its own process. Each runs offscreen with runtime and state folders of the run's own.
// After a warm-up (the simulators' logs filling to their bound, the first poll rounds), the
// resident size of each is sampled every ten seconds; the goal is growth below 50 KB.
//
//   resident_memory_bench [--warm-up=SECONDS] [--measure=SECONDS] [benchmark flags]
//
// The defaults are the goal's: 60 s of warm-up and 600 s of measurement. The counters give, per
// process, the resident size after the warm-up and its growth by the end and at its highest, in
// KB, and the converter frames simhw's converter logged per second (Ondine kept polling).

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/e2e/RunningProgram.h"

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

int g_warmUpSeconds = 60;
int g_measureSeconds = 600;
constexpr int SAMPLE_SECONDS = 10;
constexpr long GOAL_KB = 50;

// The run chooses the world and the folders: the caller's own PLATFORM_ choices are taken out of
// the programs' environment (an empty value takes an entry out).
std::map<std::string, std::string> RunEnvironment(std::map<std::string, std::string> env)
{
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name.rfind("PLATFORM_", 0) == 0)
        {
            env.emplace(name, "");
        }
    }
    return env;
}

// VmRSS in KB, or -1 once the program is gone.
long ResidentKb(e2e::RunningProgram& program)
{
    if (!program.Running())
    {
        return -1;
    }
    std::ifstream status("/proc/" + std::to_string(program.Pid()) + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
        {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

bool WaitFor(const std::string& path, int seconds)
{
    return e2e::WaitUntil([&] { return std::filesystem::exists(path); }, std::chrono::seconds(seconds));
}

// Every frame simhw's converter logged: those kept plus those its heading says were dropped.
long ConverterFrames(const std::string& runtime)
{
    const std::string command = "PLATFORM_RUNTIME_DIR='" + runtime + "' '" SIMHW_PROGRAM "' log";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return -1;
    }
    long frames = 0;
    bool inConverter = false;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        const std::string line = buffer;
        if (line.rfind("--- ", 0) == 0)
        {
            inConverter = line.rfind("--- converter", 0) == 0;
            if (const std::size_t at = line.find("entries; "); inConverter && at != std::string::npos)
            {
                frames += std::strtol(line.c_str() + at + 9, nullptr, 10);
            }
        }
        else if (inConverter)
        {
            ++frames;
        }
    }
    ::pclose(pipe);
    return frames;
}

struct Watched
{
    const char* name;
    e2e::RunningProgram* program;
    long start = -1;
    long highest = -1;
    long end = -1;
};

void BM_ResidentMemoryWhileOndinePolls(benchmark::State& state)
{
    char pattern[] = "/tmp/ondine-memory-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string root = pattern;
    for (const char* folder : {"/shared-run", "/shared-state", "/own-run", "/own-state"})
    {
        ::mkdir((root + folder).c_str(), 0700);
    }
    const std::string sharedRun = root + "/shared-run";
    for (auto _ : state)
    {
        e2e::RunningProgram simhw(
            root, "simhw", {SIMHW_PROGRAM, "start", "--foreground"},
            RunEnvironment({{"PLATFORM_RUNTIME_DIR", sharedRun}, {"PLATFORM_STATE_DIR", root + "/shared-state"}}));
        if (!WaitFor(sharedRun + "/simhw.sock", 10))
        {
            state.SkipWithError("simhw did not start");
            break;
        }
        e2e::RunningProgram shared(root, "ondine-simhw", {ONDINE_PROGRAM, "--snapshot", root + "/shared.png"},
                                   RunEnvironment({{"PLATFORM_WORLD", "simhw"},
                                                   {"PLATFORM_DISPLAY", "offscreen"},
                                                   {"PLATFORM_RUNTIME_DIR", sharedRun},
                                                   {"PLATFORM_STATE_DIR", root + "/shared-state"}}));
        e2e::RunningProgram own(root, "ondine-own", {ONDINE_PROGRAM, "--snapshot", root + "/own.png"},
                                RunEnvironment({{"PLATFORM_DISPLAY", "offscreen"},
                                                {"PLATFORM_RUNTIME_DIR", root + "/own-run"},
                                                {"PLATFORM_STATE_DIR", root + "/own-state"}}));
        // The pictures are taken once the windows are up and polling.
        if (!WaitFor(root + "/shared.png", 30) || !WaitFor(root + "/own.png", 30))
        {
            state.SkipWithError("Ondine did not start");
            break;
        }
        std::vector<Watched> watched = {
            {"simhw", &simhw}, {"ondine_simhw", &shared}, {"ondine_in_process", &own}};

        std::this_thread::sleep_for(std::chrono::seconds(g_warmUpSeconds));
        const long framesBefore = ConverterFrames(sharedRun);
        for (Watched& w : watched)
        {
            w.start = w.highest = ResidentKb(*w.program);
        }
        const auto started = Clock::now();
        for (int passed = 0; passed < g_measureSeconds;)
        {
            const int step = std::min(SAMPLE_SECONDS, g_measureSeconds - passed);
            std::this_thread::sleep_for(std::chrono::seconds(step));
            passed += step;
            for (Watched& w : watched)
            {
                w.end = ResidentKb(*w.program);
                w.highest = std::max(w.highest, w.end);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const long framesAfter = ConverterFrames(sharedRun);

        bool allRan = true;
        bool goalMet = true;
        for (Watched& w : watched)
        {
            allRan = allRan && w.program->Running() && w.end >= 0;
            goalMet = goalMet && w.end - w.start < GOAL_KB && w.highest - w.start < GOAL_KB;
            const std::string name = w.name;
            state.counters[name + "_kb"] = static_cast<double>(w.start);
            state.counters[name + "_growth_kb"] = static_cast<double>(w.end - w.start);
            state.counters[name + "_peak_growth_kb"] = static_cast<double>(w.highest - w.start);
        }
        state.counters["frames_per_s"] = framesBefore >= 0 && framesAfter >= 0 && seconds > 0
                                             ? static_cast<double>(framesAfter - framesBefore) / seconds
                                             : -1;
        state.counters["goal_met"] = goalMet ? 1 : 0;
        if (!allRan)
        {
            static const std::string why = "a program ended during the run; see " + root;
            state.SkipWithError(why.c_str());
            return;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_ResidentMemoryWhileOndinePolls)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Takes --warm-up=N and --measure=N off the command line; the rest is Google Benchmark's.
bool TakeSeconds(const char* arg, const char* flag, int& seconds)
{
    const std::size_t length = std::strlen(flag);
    if (std::strncmp(arg, flag, length) != 0)
    {
        return false;
    }
    seconds = std::max(0, std::atoi(arg + length));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        if (!TakeSeconds(argv[i], "--warm-up=", g_warmUpSeconds) &&
            !TakeSeconds(argv[i], "--measure=", g_measureSeconds))
        {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
