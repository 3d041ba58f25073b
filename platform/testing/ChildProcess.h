#pragma once

// Starting and ending a test's helper processes.
//
// A test process has threads (a server, the desktop's), and after a fork the child may only make
// calls that take no lock another thread could have held at that moment: an allocation can hang
// for good (the address sanitizer's allocator does not reset its locks at a fork). So what a
// child executes is made before the fork, and the child only sets up descriptors and execs.
//
// Test processes reap whatever exited under them (they are subreapers of the programs they
// start), so by the time a helper is to be stopped its pid may have been reaped already and
// given to another program, another test's simhw, say: a child is signalled only while it is
// still this process's unreaped child.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace win::testing
{

// A program's arguments and environment, ready for exec: this process's environment with `set`
// put in and `unset` taken out.
class ChildCommand
{
public:
    explicit ChildCommand(std::vector<std::string> args,
                          const std::vector<std::pair<std::string, std::string>>& set = {},
                          const std::vector<std::string>& unset = {})
        : m_args(std::move(args))
    {
        auto named = [](const std::string& entry, const std::string& name)
        { return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '='; };
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text = *entry;
            bool replaced = false;
            for (const auto& [name, value] : set)
            {
                replaced = replaced || named(text, name);
            }
            for (const std::string& name : unset)
            {
                replaced = replaced || named(text, name);
            }
            if (!replaced)
            {
                m_env.push_back(text);
            }
        }
        for (const auto& [name, value] : set)
        {
            m_env.push_back(name + "=" + value);
        }
        for (std::string& arg : m_args)
        {
            m_argv.push_back(arg.data());
        }
        m_argv.push_back(nullptr);
        for (std::string& entry : m_env)
        {
            m_envp.push_back(entry.data());
        }
        m_envp.push_back(nullptr);
    }
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    const char* Program() const { return m_argv[0]; }
    char* const* Argv() const { return m_argv.data(); }
    char* const* Envp() const { return m_envp.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<std::string> m_env;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

// Sends signal to pid and waits for it, when pid is a child of this process that has not been
// reaped; a child that has already ended is only reaped. False when pid names no such child.
inline bool EndOwnChild(pid_t pid, int signal)
{
    if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0)
    {
        return false;
    }
    ::kill(pid, signal);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

} // namespace win::testing
