#include "platform/testing/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/testing/ChildProcess.h"

namespace win::testing
{

XvfbServer::XvfbServer(const std::string& screen)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        return;
    }
    // -displayfd lets the server pick a free display and say which once it is ready.
    const ChildCommand command({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", screen});
    m_pid = fork();
    if (m_pid == 0)
    {
        close(fds[0]);
        // A test that dies without its destructors must not leave its server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execvp(command.Program(), command.Argv());
        _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0)
    {
        close(fds[0]);
        return;
    }
    std::string number;
    pollfd entry{fds[0], POLLIN, 0};
    while (poll(&entry, 1, 5000) > 0)
    {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
        {
            break;
        }
        number.push_back(c);
    }
    close(fds[0]);
    if (!number.empty())
    {
        m_name = ":" + number;
    }
}

bool XvfbServer::StartWindowManager(const std::string& program)
{
    if (m_name.empty() || m_windowManager > 0)
    {
        return false;
    }
    const ChildCommand command({program}, {{"DISPLAY", m_name}});
    m_windowManager = fork();
    if (m_windowManager == 0)
    {
        // Its chatter about a missing session has nothing for the test.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet < 0 || dup2(quiet, STDERR_FILENO) < 0)
        {
            _exit(127);
        }
        execvpe(command.Program(), command.Argv(), command.Envp());
        _exit(127);
    }
    return m_windowManager > 0;
}

XvfbServer::~XvfbServer()
{
    EndOwnChild(m_windowManager, SIGTERM);
    EndOwnChild(m_pid, SIGTERM);
}

} // namespace win::testing
