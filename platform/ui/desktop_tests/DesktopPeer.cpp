// A program with one titled top-level window for the desktop tests: it reports on standard output
// what reaches its window from other processes, and ends when the window closes or its time is up.
//
//   desktop_test_peer TITLE [iconic] [popup] [die-on-close] [lifetime=MS]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/ui/Geometry.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"

using namespace win;

namespace
{

// Set by the die-on-close option and read when WM_CLOSE arrives.
bool g_dieOnClose = false;

// Flushing after each line lets a process reading the pipe see it at once; it also puts "close"
// out before _exit, which skips stdio flushing.
void Report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        Report("close");
        if (g_dieOnClose)
        {
            // A peer that dies while another process waits for its answer.
            ::_exit(3);
        }
        // Falling through to DefWindowProc lets the close go on with default handling.
        break;
    case WM_COMMAND:
        Report("command " + std::to_string(LOWORD(wParam)));
        return 0;
    case WM_APP + 1:
        Report("app1");
        return 0;
    case WM_DESTROY:
        // The quit message ends the GetMessage loop in main, which then reports "exit".
        PostQuitMessage(0);
        return 0;
    // The only timer is the lifetime timer that main sets with id 1.
    case WM_TIMER:
        Report("lifetime over");
        PostQuitMessage(1);
        return 0;
    default:
        // Messages from WM_USER up to 0xC000 that have no case of their own are reported by
        // number, and still go on to DefWindowProc.
        if (message >= WM_USER && message < 0xC000)
        {
            char text[32];
            std::snprintf(text, sizeof text, "message 0x%04X", message);
            Report(text);
        }
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s TITLE [iconic] [popup] [die-on-close] [lifetime=MS]\n", argv[0]);
        return 2;
    }
    bool iconic = false;
    bool popup = false;
    UINT lifetimeMs = 5000;
    // Options after the title may come in any order; any unknown option is ignored.
    for (int i = 2; i < argc; ++i)
    {
        std::string option = argv[i];
        if (option == "iconic")
        {
            iconic = true;
        }
        else if (option == "popup")
        {
            popup = true;
        }
        else if (option == "die-on-close")
        {
            g_dieOnClose = true;
        }
        else if (option.rfind("lifetime=", 0) == 0)
        {
            // The offset 9 skips the nine characters of "lifetime="; text that is not digits
            // parses as 0.
            lifetimeMs = static_cast<UINT>(std::strtoul(option.c_str() + 9, nullptr, 10));
        }
    }

    WNDCLASS wc;
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "DesktopTestPeer";
    RegisterClass(&wc);
    HWND main = CreateWindowEx(0, "DesktopTestPeer", argv[1], WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    if (main == nullptr)
    {
        return 2;
    }
    ShowWindow(main, iconic ? SW_MINIMIZE : SW_SHOW);
    if (popup)
    {
        std::string title = std::string(argv[1]) + " popup";
        // The popup is owned by the main window and uses the same class, so PeerProc reports its
        // messages too.
        HWND dialog = CreateWindowEx(0, "DesktopTestPeer", title.c_str(), WS_POPUP | WS_CAPTION, 20, 20, 100,
                                     50, main, nullptr, nullptr, nullptr);
        ShowWindow(dialog, SW_SHOW);
    }
    // Without a lifetime option the peer ends itself after 5000 ms.
    SetTimer(main, 1, lifetimeMs, nullptr);
    // "ready" is printed only once the windows exist, so a test can start sending messages after
    // reading it.
    Report("ready");

    MSG msg;
    // The loop stops when GetMessage returns 0 for the quit message, or -1 on failure.
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
    {
        DispatchMessage(&msg);
    }
    Report("exit");
    return 0;
}
