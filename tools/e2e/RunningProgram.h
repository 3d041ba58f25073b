#pragma once

// A program of this tree started by an end-to-end test: its standard output and errors go to
// files in the test's folder (so a chatty program never blocks on a full pipe), its standard
// input is a pipe the test writes to. Every wait is bounded by real time; the object kills and
// reaps the program if it still runs when the object goes, so a failed assertion leaves no
// process behind.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e
{

// Long enough for a loaded CI machine, short enough that a fault fails instead of hanging.
inline constexpr std::chrono::milliseconds WAIT_LIMIT{20'000};

// Polls condition until it holds or limit has passed; the answer of the last poll.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = WAIT_LIMIT);

class RunningProgram
{
public:
    // name: the files <folder>/<name>.out and .err. env entries replace the test's own; an
    // entry with an empty value is taken out of the program's environment.
    RunningProgram(const std::string& folder, const std::string& name, const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_pid > 0 || m_status.has_value(); }
    pid_t Pid() const { return m_pid; }

    void WriteLine(const std::string& line);
    void CloseInput();

    // Everything written so far.
    std::string Output() const;
    std::string Errors() const;
    // Waits until the output holds text; false after the limit.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = WAIT_LIMIT);

    // The exit code (128 + signal when killed) once the program has ended; nullopt when it still
    // runs after the limit.
    std::optional<int> WaitExit(std::chrono::milliseconds limit = WAIT_LIMIT);
    bool Running();
    // Ends it at once and reaps it.
    void Kill();

private:
    bool Reap(bool block);

    std::string m_outPath;
    std::string m_errPath;
    pid_t m_pid = -1;
    int m_input = -1;
    std::optional<int> m_status;
};

// Starts argv, waits for its end and returns its exit code with what it wrote.
struct FinishedProgram
{
    std::optional<int> status;
    std::string out;
    std::string err;
};
FinishedProgram RunToEnd(const std::string& folder, const std::string& name,
                         const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds limit = WAIT_LIMIT);

// Reaps a process that was re-parented to this one (the test process is a subreaper, so a
// program started by a program it started ends up its child). False when it still runs after
// the limit or is not a child of this process.
std::optional<int> WaitAdoptedExit(pid_t pid, std::chrono::milliseconds limit = WAIT_LIMIT);
// Kills and reaps every process re-parented to this one that the test did not end itself.
void EndAdoptedProcesses(const std::vector<pid_t>& pids);

} // namespace e2e
