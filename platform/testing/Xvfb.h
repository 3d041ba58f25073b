#pragma once

// A private X server for tests that show windows on a real X11 display: Xvfb on a display
// number of its own choosing, stopped when the object goes away.

#include <string>
#include <sys/types.h>

namespace win::testing
{

class XvfbServer
{
public:
    // screen: Xvfb's screen geometry, "WIDTHxHEIGHTxDEPTH".
    explicit XvfbServer(const std::string& screen = "800x600x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N" once the server is ready; empty when none could be started (Xvfb missing).
    const std::string& Name() const { return m_name; }

    // Starts a window manager (a Debian one, openbox by default) on the server; it is stopped
    // before the server. False when it cannot be started. Wait for it with
    // WaitForWindowManager (XDesktop.h).
    bool StartWindowManager(const std::string& program = "openbox");

private:
    pid_t m_pid = -1;
    pid_t m_windowManager = -1;
    std::string m_name;
};

} // namespace win::testing
