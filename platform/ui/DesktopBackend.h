#pragma once

// The desktop behind FindWindow, title-prefix searches, raising and the foreground window: the
// top-level windows this process can reach, in one Z order. One backend per process, chosen on
// first use: the in-process desktop (this process's windows only) or the shared desktop of every
// process of the user (DesktopService.h).
//
// Choice: PLATFORM_DESKTOP=shared or PLATFORM_DESKTOP=process; unset, programs on the real clock
// share the desktop and code on the virtual clock (tests) keeps to its own process, so a test
// never sees the windows of another test run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Message.h"
#include "platform/ui/UiTypes.h"

namespace win
{

struct DesktopWindowInfo
{
    // A local handle, or this process's name for another process's window.
    HWND handle = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0;
    std::string title;
    std::string className;
    bool topmost = false;
    bool visible = false;
    bool iconic = false;
    // The owned pop-up to bring forward with the window (the window itself when it has none).
    HWND lastActivePopup = nullptr;
    // When the window last went to the top of the Z order (DesktopRaiseStamp).
    std::uint64_t raisedAt = 0;
};

// What one process may ask of another's window.
enum class RemoteOp : std::uint16_t
{
    Post = 1,
    Send = 2,
    // SetWindowPos HWND_TOP without moving or sizing.
    Raise = 3,
    Foreground = 4,
    // ShowWindow; the command travels in wParam.
    Show = 5,
};

class DesktopBackend
{
public:
    virtual ~DesktopBackend() = default;

    // Every reachable top-level window, topmost first.
    virtual std::vector<DesktopWindowInfo> TopLevelWindows() = 0;
    // True when hwnd names a window of another process. Never true for a local handle.
    virtual bool IsRemote(HWND hwnd) = 0;
    // The current state of another process's window; nullopt when it (or its process) is gone.
    virtual std::optional<DesktopWindowInfo> Describe(HWND remote) = 0;
    // Carries out op on another process's window. False with the last error set when the window
    // is gone, the peer died or refused, or no answer came in time; *result is 0 then.
    virtual bool Call(HWND remote, RemoteOp op, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* result) = 0;
};

// The backend in use, chosen on first use (see above).
DesktopBackend& Desktop();
// Replaces the backend (the previous one is shut down first). For start-up code and tests.
void SelectDesktop(std::unique_ptr<DesktopBackend> backend);
std::unique_ptr<DesktopBackend> CreateProcessDesktop();

// This process's top-level windows, topmost first.
std::vector<DesktopWindowInfo> LocalDesktopWindows();
// A desktop-wide ordering stamp (the system's monotonic clock: the same in every process); used
// only to interleave the Z orders of processes, never to wait.
std::uint64_t DesktopRaiseStamp();
// Called when a top-level window is created: a process with windows takes part in the desktop.
void NoteTopLevelWindowCreated();

// Shortcuts for the windowing functions that accept another process's window.
inline bool IsRemoteWindow(HWND hwnd)
{
    return hwnd != nullptr && Desktop().IsRemote(hwnd);
}

} // namespace win
