/*
 * Keeps one desktop-wide cursor position in atomics that input and SetCursorPos update. Per
 * thread, it also keeps the top-level window that its last mouse message went to. For each mouse
 * message with no capture set, it sends WM_SETCURSOR to the message's window, which picks the
 * cursor.
 */
#include "platform/ui/Cursor.h"

#include <atomic>

#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Window.h"

namespace win
{
namespace
{

// One cursor for the whole desktop, read from any thread.
std::atomic<LONG> g_x{0};
std::atomic<LONG> g_y{0};

thread_local HWND t_pointerTop = nullptr;

} // namespace

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
    {
        return FALSE;
    }
    point->x = g_x.load();
    point->y = g_y.load();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    g_x.store(x);
    g_y.store(y);
    return TRUE;
}

void NoteCursorFromInput(POINT screenPoint)
{
    g_x.store(screenPoint.x);
    g_y.store(screenPoint.y);
}

void SetCursorForMouseInput(const MSG& msg)
{
    const bool client = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
    const bool nonClient = msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCLBUTTONUP;
    // Wheel messages and messages for windows already destroyed change neither the pointer window
    // nor the cursor.
    if ((!client && !nonClient) || msg.message == WM_MOUSEWHEEL || !IsWindow(msg.hwnd))
    {
        return;
    }
    // Recorded before the capture check, so the pointer's window follows input even during
    // capture.
    t_pointerTop = GetAncestor(msg.hwnd, GA_ROOT);
    if (GetCapture() != nullptr)
    {
        return;
    }
    // Non-client messages carry their hit-test code.
    const WORD hit = client ? static_cast<WORD>(HTCLIENT) : static_cast<WORD>(msg.wParam);
    SendMessage(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                MAKELPARAM(hit, static_cast<WORD>(msg.message)));
}

HWND PointerTopLevelWindow()
{
    return IsWindow(t_pointerTop) ? t_pointerTop : nullptr;
}

} // namespace win
