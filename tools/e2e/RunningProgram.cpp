/*
 * Starts programs with fork and execve, sends their output and errors to files and feeds their
 * input through a pipe, then waits on them by polling. WaitUntil is the one polling loop under
 * every wait. WaitExit and Running poll Reap, which records the exit code once and then drops the
 * pid, so later calls answer from m_status. RunToEnd combines construction, closed input, a
 * bounded wait and Kill. WaitAdoptedExit and EndAdoptedProcesses handle processes that became
 * children of this process without a RunningProgram.
 */
#include "tools/e2e/RunningProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/ChildProcess.h"

// The test process's own environment, which the constructor filters and extends for the child.
extern char** environ;

namespace e2e
{
namespace
{

// Between two looks at another process's state: short, so a test waits little past the event.
constexpr std::chrono::milliseconds POLL_STEP{5};

// Gives an empty string when the file cannot be opened.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Folds waitpid's status into one number: a normal exit gives its code, a death by signal gives
// 128 plus the signal, so SIGKILL (9) gives 137.
int StatusCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        if (condition())
        {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            // One last poll after the deadline, so a condition that came true during the final
            // sleep still counts; a limit of zero thus polls twice.
            return condition();
        }
        std::this_thread::sleep_for(POLL_STEP);
    }
}

RunningProgram::RunningProgram(const std::string& folder, const std::string& name,
                               const std::vector<std::string>& argv,
                               const std::map<std::string, std::string>& env)
    : m_outPath(folder + "/" + name + ".out"), m_errPath(folder + "/" + name + ".err")
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        // A name that env holds is dropped here whatever its new value; an entry without '=' is
        // compared whole.
        if (env.find(entry.substr(0, entry.find('='))) == env.end())
        {
            environment.push_back(entry);
        }
    }
    for (const auto& [key, value] : env)
    {
        // An empty value adds nothing back, so a variable mapped to "" is missing from the child's
        // environment.
        if (!value.empty())
        {
            environment.push_back(key + "=" + value);
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
    {
        // The pointers refer to the caller's argv strings, which stay alive for the whole
        // constructor.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
    {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int input[2];
    // Without a program or a pipe the object stays unstarted: m_pid -1 and no status, so Started()
    // is false.
    if (argv.empty() || ::pipe2(input, O_CLOEXEC) != 0)
    {
        return;
    }
    // O_CLOEXEC keeps these descriptors and the pipe's out of the executed program; only the
    // copies made onto 0, 1 and 2 survive exec.
    const int out = ::open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // No fork unless both files opened; m_pid is then -1.
    m_pid = out >= 0 && err >= 0 ? ::fork() : -1;
    // In the child: exit code 127 reports an execve failure, which WaitExit later returns.
    if (m_pid == 0)
    {
        ::dup2(input[0], 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(input[0]);
    if (out >= 0)
    {
        ::close(out);
    }
    if (err >= 0)
    {
        ::close(err);
    }
    // The read end was closed above, so CloseInput later gives the child end of file on its
    // standard input.
    m_input = input[1];
    // Without a child the write end has no reader, so it is closed at once.
    if (m_pid < 0)
    {
        CloseInput();
    }
}

// Input closed first, then the program is killed and reaped if it has not yet ended.
RunningProgram::~RunningProgram()
{
    CloseInput();
    Kill();
}

void RunningProgram::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (m_input >= 0)
    {
        // A program that has ended reads nothing more; SIGPIPE is ignored by the test main.
        [[maybe_unused]] ssize_t n = ::write(m_input, text.data(), text.size());
    }
}

void RunningProgram::CloseInput()
{
    if (m_input >= 0)
    {
        ::close(m_input);
        m_input = -1;
    }
}

std::string RunningProgram::Output() const
{
    return ReadWhole(m_outPath);
}

std::string RunningProgram::Errors() const
{
    return ReadWhole(m_errPath);
}

bool RunningProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds limit)
{
    return WaitUntil([&] { return Output().find(text) != std::string::npos; }, limit);
}

// Tells whether the program's end is recorded. waitpid is retried when a signal interrupts it.
// Once it succeeds, or fails for another reason (status -1), m_pid becomes -1, so no pid is waited
// on twice and later calls only report m_status.
bool RunningProgram::Reap(bool block)
{
    if (m_pid <= 0)
    {
        return m_status.has_value();
    }
    int status = 0;
    pid_t r = 0;
    do
    {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == m_pid)
    {
        m_status = StatusCode(status);
        m_pid = -1;
        return true;
    }
    if (r < 0)
    {
        m_status = -1;
        m_pid = -1;
        return true;
    }
    return false;
}

std::optional<int> RunningProgram::WaitExit(std::chrono::milliseconds limit)
{
    WaitUntil([this] { return Reap(false); }, limit);
    return m_status;
}

bool RunningProgram::Running()
{
    // The m_pid test makes an object that never started answer false as well.
    return !Reap(false) && m_pid > 0;
}

void RunningProgram::Kill()
{
    // SIGKILL then a blocking reap, so no zombie stays; a program that has already ended is only
    // reaped.
    if (m_pid > 0 && !Reap(false))
    {
        ::kill(m_pid, SIGKILL);
        Reap(true);
    }
}

FinishedProgram RunToEnd(const std::string& folder, const std::string& name,
                         const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds limit)
{
    RunningProgram program(folder, name, argv, env);
    // A program that reads its input sees end of file at once instead of waiting for lines.
    program.CloseInput();
    FinishedProgram finished;
    finished.status = program.WaitExit(limit);
    // Ends a program still running after the limit; its status then stays nullopt.
    program.Kill();
    finished.out = program.Output();
    finished.err = program.Errors();
    return finished;
}

std::optional<int> WaitAdoptedExit(pid_t pid, std::chrono::milliseconds limit)
{
    std::optional<int> code;
    WaitUntil(
        [&]
        {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid)
            {
                code = StatusCode(status);
                return true;
            }
            // Not (or no longer) a child of this process: gone when it cannot be signalled.
            if (r < 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            {
                code = -1;
                return true;
            }
            // A live process that is not a child of this process keeps the poll going until the
            // limit, which leaves code empty.
            return false;
        },
        limit);
    return code;
}

void EndAdoptedProcesses(const std::vector<pid_t>& pids)
{
    // Each listed pid is ended first; the loop below then reaps children that have already ended,
    // stopping at the first that still runs or when none is left.
    for (pid_t pid : pids)
    {
        win::testing::EndOwnChild(pid, SIGKILL);
    }
    // Whatever else ended up with this process as its parent.
    while (::waitpid(-1, nullptr, WNOHANG) > 0)
    {
    }
}

} // namespace e2e
