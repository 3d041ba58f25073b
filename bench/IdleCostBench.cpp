// What the programs cost on the real clock while nothing happens but the converter link: simhw
// serving the default world, Ondine on it with the analog page on show and the converter answering
// at wire speed, and KIV_CPL idle in the notification area, all real processes (offscreen). Over
// MEASURE_SECONDS each process's CPU time is divided by the wall time, and the converter's log
// gives the poll rate as a share of what the link can carry (each request and its reply, 320 us
// per byte, one after the other, with the converter's reply latency in between).
//
// Built with the programs of its own build (the bench preset: cmake --preset bench, then
// cmake --build --preset bench --target idle_cost_bench), run as build/bench/bench/idle_cost_bench.
// Goals: Ondine <= 1 % of one core, KIV_CPL <= 0.3 %, simhw <= 2 %, poll rate >= 97 % of the bound.
//
// The yardstick: a bare thread of this process that only wakes as often as Ondine's threads must
// (its 16-ms timer, the end of each request on the wire, the link's own looks), measured over the
// same span; beside Ondine's figure, how often its threads were put on a processor. What a
// wake-up costs differs a lot between hosts and over time on a virtual machine; the yardstick
// shows what share of Ondine's figure the host's wake-ups alone take.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "converter_link/SysExProtocol.h"
#include "sim/converter/ConverterConfig.h"
#include "tools/e2e/RunningProgram.h"

namespace
{

constexpr int SETTLE_SECONDS = 4;
// Ondine's wake-ups a second with the converter answering at wire speed: 62.5 timer ticks, the
// end of each of about 41 requests on the wire, and the few looks of the link's thread (the
// replies wait in the ring for the thread that wakes anyway).
constexpr int YARDSTICK_WAKES_PER_SECOND = 108;
constexpr int MEASURE_SECONDS = 15;
constexpr double BYTE_SECONDS = 320e-6;


struct CpuUse
{
    double seconds = 0;          // CPU time, the scheduler's nanosecond counts
    unsigned long long runs = 0; // times a thread was put on a processor
};

// What every thread of a process has used so far.
CpuUse CpuOf(pid_t pid)
{
    CpuUse total;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
    {
        return total;
    }
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
        {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        unsigned long long waited = 0;
        unsigned long long runs = 0;
        if (stat >> ns >> waited >> runs)
        {
            total.seconds += static_cast<double>(ns) / 1e9;
            total.runs += runs;
        }
    }
    closedir(dir);
    return total;
}

// CPU time of a thread that wakes wakesPerSecond times for the given span and does nothing else,
// as a share of the span.
double BareWakeShare(int wakesPerSecond, std::chrono::seconds span)
{
    const auto period = std::chrono::nanoseconds(1'000'000'000 / wakesPerSecond);
    timespec before{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    const auto start = std::chrono::steady_clock::now();
    for (auto next = start + period; next < start + span; next += period)
    {
        std::this_thread::sleep_until(next);
    }
    timespec after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) +
                       static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
    return cpu / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The share of the wire the status requests of the converter's log kept busy over its last
// `seconds`, from the first request in that span to the last: each request with the converter's
// latency and the reply that followed it.
double PollShareOfWire(const std::string& log, double seconds, int& requests)
{
    struct Frame
    {
        double stamp;
        bool request; // else a status reply
        std::size_t size;
    };
    std::vector<Frame> frames;
    std::istringstream lines(log);
    std::string line;
    bool inConverter = false;
    while (std::getline(lines, line))
    {
        if (line.rfind("--- ", 0) == 0)
        {
            inConverter = line.rfind("--- converter", 0) == 0;
            continue;
        }
        double stamp = 0;
        char direction[3] = {};
        int consumed = 0;
        if (!inConverter || std::sscanf(line.c_str(), "[+%lf s] %2s %n", &stamp, direction, &consumed) < 2)
        {
            continue;
        }
        std::vector<win::BYTE> bytes;
        std::istringstream hex(line.substr(static_cast<std::size_t>(consumed)));
        std::string word;
        while (hex >> word && word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])))
        {
            bytes.push_back(static_cast<win::BYTE>(std::stoi(word, nullptr, 16)));
        }
        if (bytes.size() < 8)
        {
            continue;
        }
        const SysExHeader header = DecodeHeader(bytes.data() + FRAME_HEADER_OFFSET);
        if (std::string(direction) == "<-" && header.command == CMD_REQUEST_STATUS)
        {
            frames.push_back({stamp, true, bytes.size()});
        }
        else if (std::string(direction) == "->" && header.command == CMD_STATUS_REPLY)
        {
            frames.push_back({stamp, false, bytes.size()});
        }
    }
    requests = 0;
    if (frames.empty())
    {
        return 0;
    }
    const double from = frames.back().stamp - seconds;
    // The default world's converter answers this long after a request has arrived.
    const double latency = static_cast<double>(sim::ConverterConfig::Ondine16().replyLatency) / 1e6;
    double first = -1;
    double last = -1;
    double busy = 0;
    double pending = 0; // wire time of the last request and its reply, counted at the next one
    for (const Frame& f : frames)
    {
        if (f.stamp < from)
        {
            continue;
        }
        if (f.request)
        {
            if (first < 0)
            {
                first = f.stamp;
            }
            else
            {
                busy += pending;
            }
            last = f.stamp;
            pending = static_cast<double>(f.size) * BYTE_SECONDS + latency;
            ++requests;
        }
        else if (first >= 0)
        {
            pending += static_cast<double>(f.size) * BYTE_SECONDS;
        }
    }
    return last > first ? busy / (last - first) : 0;
}

void BM_IdleCostOnTheRealClock(benchmark::State& state)
{
    char folder[] = "/tmp/idle-cost-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = folder;
    const std::string runtime = dir + "/run";
    const std::string stateDir = dir + "/state";
    mkdir(runtime.c_str(), 0700);
    mkdir(stateDir.c_str(), 0700);
    const std::map<std::string, std::string> env = {{"PLATFORM_WORLD", "simhw"},
                                                    {"PLATFORM_RUNTIME_DIR", runtime},
                                                    {"PLATFORM_STATE_DIR", stateDir},
                                                    {"PLATFORM_DISPLAY", "offscreen"}};
    const std::string simhw = SIMHW_PROGRAM;

    for (auto _ : state)
    {
        e2e::RunningProgram server(dir, "simhw", {simhw, "start", "--foreground"}, env);
        if (!e2e::WaitUntil([&] { return std::filesystem::exists(runtime + "/simhw.sock"); }))
        {
            state.SkipWithError("simhw did not start");
            break;
        }
        e2e::RunningProgram ondine(dir, "ondine", {ONDINE_PROGRAM, "--snapshot", dir + "/ondine.png"}, env);
        e2e::RunningProgram panel(dir, "kiv_cpl", {KIV_CPL_PROGRAM}, env);
        std::this_thread::sleep_for(std::chrono::seconds(SETTLE_SECONDS));

        const pid_t pids[] = {ondine.Pid(), panel.Pid(), server.Pid()};
        CpuUse before[3];
        for (int k = 0; k < 3; ++k)
        {
            before[k] = CpuOf(pids[k]);
        }
        const auto start = std::chrono::steady_clock::now();
        const double yardstick = BareWakeShare(YARDSTICK_WAKES_PER_SECOND, std::chrono::seconds(MEASURE_SECONDS));
        double share[3];
        double runsPerSecond[3];
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int k = 0; k < 3; ++k)
        {
            const CpuUse after = CpuOf(pids[k]);
            share[k] = (after.seconds - before[k].seconds) / wall;
            runsPerSecond[k] = static_cast<double>(after.runs - before[k].runs) / wall;
        }
        int requests = 0;
        const double wireShare =
            PollShareOfWire(e2e::RunToEnd(dir, "simhw-log", {simhw, "log"}, env).out, MEASURE_SECONDS - 1, requests);

        ondine.Kill();
        panel.Kill();
        e2e::RunToEnd(dir, "simhw-stop", {simhw, "stop"}, env);
        server.WaitExit(std::chrono::seconds(5));

        state.counters["ondine_cpu_pct"] = 100 * share[0];
        state.counters["kiv_cpl_cpu_pct"] = 100 * share[1];
        state.counters["simhw_cpu_pct"] = 100 * share[2];
        state.counters["poll_pct_of_wire_bound"] = 100 * wireShare;
        state.counters["requests_logged"] = requests;
        state.counters["bare_wakes_cpu_pct"] = 100 * yardstick;
        state.counters["ondine_runs_per_s"] = runsPerSecond[0];
        std::printf(
            "Ondine %.2f %% of one core (goal <= 1; its threads ran %.0f times a second), "
            "KIV_CPL %.2f %% (goal <= 0.3), simhw %.2f %% (goal <= 2), poll rate %.1f %% of the wire "
            "bound (goal >= 97, %d requests); yardstick: a bare thread waking %d times a second %.2f %%\n",
            100 * share[0], runsPerSecond[0], 100 * share[1], 100 * share[2], 100 * wireShare, requests,
            YARDSTICK_WAKES_PER_SECOND, 100 * yardstick);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

BENCHMARK(BM_IdleCostOnTheRealClock)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

