#pragma once

// Ending a test's helper processes. Test processes reap whatever exited under them (they are
// subreapers of the programs they start), so by the time a helper is to be stopped its pid may
// have been reaped already and given to another program, another test's simhw, say: a child is
// signalled only while it is still this process's unreaped child.

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace win::testing
{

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
