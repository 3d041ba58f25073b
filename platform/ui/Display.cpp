#include "platform/ui/Display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/display/Presenter.h"
#include "platform/sync/Thread.h"
#include "platform/time/Clock.h"
#include "platform/time/Waiting.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowObject.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Png.h"
#include "platform/ui/gdi/Surface.h"

namespace win
{

namespace
{

struct Shown
{
    int sequence = 0;
    std::string title;
    std::shared_ptr<gdi::Surface> surface; // the live surface, or the last picture once closed
    bool closed = false;
};

// Turns one top-level window's display input into the layer's input messages, routed the way
// the system routes them: capture first, then the window under the pointer.
class WindowInput final : public display::InputSink
{
public:
    explicit WindowInput(HWND top) : m_top(top) {}

    void OnMouse(int x, int y, display::MouseButton button, bool down) override;
    void OnMouseMove(int x, int y) override;
    void OnPointerEntered(int x, int y) override;
    void OnPointerLeft() override;
    void OnMouseWheel(int x, int y, int delta) override;
    void OnKey(unsigned int virtualKey, bool down) override;
    void OnModifiers(bool shift, bool control, bool alt) override { SyncModifierKeys(shift, control, alt); }
    void OnChar(unsigned char character) override;
    void OnClose() override;
    void OnDestroyed() override;
    void OnExposed() override;
    void OnMoved(int x, int y) override;
    void OnRestored() override;
    void OnMinimized() override;
    void OnFocusChanged(bool focused) override;
    bool IsActive() const override { return IsWindow(m_top) && GetActiveWindow() == m_top; }

    // Where the display window is, as this side last placed it or heard from the display; a
    // placement the same as this is not sent again, so a move the display reports never
    // travels back to it. Guarded by the display state's mutex.
    RECT placed{};

private:
    WPARAM MouseKeys() const;

    HWND m_top;
    unsigned m_buttons = 0; // MK_ flags of the buttons held
    DWORD m_lastDownTime = 0;
    POINT m_lastDownPoint{};
    int m_lastDownButton = -1;
};

struct PresentedWindow
{
    // The sink outlives the display window that reports to it.
    std::unique_ptr<WindowInput> input;
    std::unique_ptr<display::DisplayWindow> window;
    std::string title;
    bool shown = false;
    bool minimized = false;
    bool onTop = false;
    bool topmost = false;
    bool popup = false;
    // The cursor last shown over the window.
    std::optional<HCURSOR> cursor;
};

struct DisplayState
{
    std::mutex mutex;
    std::unique_ptr<display::Presenter> presenter;
    DWORD presenterThread = 0;
    std::map<DWORD, PresentedWindow> windows;
    std::map<DWORD, Shown> shown;
    int nextSequence = 0;
    // The pop-up whose display window holds the pointer grab, 0 for none.
    DWORD grabbed = 0;
    // The top-level window the pointer is over, 0 for none of the program's, and where on the
    // screen. Stale when what is under the pointer may have changed without it moving (a
    // window appeared or went): the window then hears of a move to where the pointer is, as
    // a real move would tell it, and picks its cursor again.
    DWORD pointerTop = 0;
    POINT pointerAt{};
    bool pointerStale = false;
};

DisplayState& State()
{
    static auto* state = new DisplayState;
    return *state;
}

// Watches the presenter's event descriptor and wakes the message wait when input arrives; the
// input itself is read on the thread that owns the presenter, from its message loop. After one
// wake-up the watcher waits until that thread has pumped, so a readable descriptor cannot spin.
// It sleeps until input comes or it is stopped, so an idle program at a desktop does not wake.
class EventWatcher
{
public:
    EventWatcher(int fd, const display::Presenter& presenter)
        : m_fd(fd), m_stopFd(eventfd(0, EFD_CLOEXEC)), m_presenter(presenter), m_thread([this] { Run(); })
    {
    }
    ~EventWatcher()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_stopFd >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
        }
        m_thread.join();
        if (m_stopFd >= 0)
        {
            close(m_stopFd);
        }
    }
    EventWatcher(const EventWatcher&) = delete;
    EventWatcher& operator=(const EventWatcher&) = delete;

    void Pumped()
    {
        {
            std::lock_guard lock(m_mutex);
            m_waitingForPump = false;
        }
        m_changed.notify_all();
    }

private:
    void Run()
    {
        for (;;)
        {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !m_waitingForPump; });
                if (m_stop)
                {
                    return;
                }
            }
            pollfd entries[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            // Without a stop descriptor the wait is bounded, so stopping never waits long; a
            // retry the display wants comes after a short wait, input or not.
            const bool retry = m_presenter.WantsRetry();
            const int ready = poll(entries, m_stopFd >= 0 ? 2 : 1, m_stopFd >= 0 && !retry ? -1 : RETRY_MS);
            if ((ready > 0 && entries[0].revents != 0) || (ready == 0 && retry))
            {
                {
                    std::lock_guard lock(m_mutex);
                    m_waitingForPump = true;
                }
                {
                    std::lock_guard lock(SignalMutex());
                    g_displayInputPending = true;
                }
                NotifySignal();
            }
        }
    }

    static constexpr int RETRY_MS = 50;

    int m_fd;
    int m_stopFd;
    const display::Presenter& m_presenter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_waitingForPump = false;
    std::thread m_thread;

public:
    static inline bool g_displayInputPending = false; // guarded by SignalMutex
};

// The screen as the presenter last reported it, behind a lock of its own: system metrics are
// read with the window lock held, which the display state's lock may wait for.
struct ScreenState
{
    std::mutex mutex;
    display::ScreenGeometry geometry;
};

ScreenState& Screen()
{
    static auto* screen = new ScreenState;
    return *screen;
}

void NoteScreen(const display::Presenter* presenter)
{
    const display::ScreenGeometry geometry = presenter ? presenter->Screen() : display::ScreenGeometry{};
    std::lock_guard lock(Screen().mutex);
    Screen().geometry = geometry;
}

std::unique_ptr<EventWatcher>& Watcher()
{
    static auto* watcher = new std::unique_ptr<EventWatcher>;
    return *watcher;
}

// Runs on every present, so a meter redrawn each tick pays for it: one look at the window under
// the windows' lock, its title read as a window manager reads it, with no message to its
// procedure, and stored only when it changed.
void RecordShown(HWND hwnd)
{
    std::shared_ptr<gdi::Surface> surface;
    char title[256];
    {
        std::lock_guard lock(WindowsMutex());
        const WindowObject* window = WindowObjectLocked(hwnd);
        if (!window || (window->style & (WS_CHILD | WS_VISIBLE)) != WS_VISIBLE || !window->surface)
        {
            return;
        }
        surface = std::static_pointer_cast<gdi::Surface>(window->surface);
        const std::size_t n = std::min(window->text.size(), sizeof title - 1);
        std::memcpy(title, window->text.data(), n);
        title[n] = '\0';
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto [it, inserted] = state.shown.try_emplace(WindowValue(hwnd));
    if (inserted)
    {
        it->second.sequence = state.nextSequence++;
    }
    if (it->second.title != title)
    {
        it->second.title = title;
    }
    if (it->second.surface != surface)
    {
        it->second.surface = std::move(surface);
    }
}

void PostInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam, POINT screen)
{
    MSG msg{};
    msg.hwnd = target;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.pt = screen;
    msg.time = GetTickCount();
    PostInputMessage(GetWindowThreadProcessId(target, nullptr), msg);
}

// A window disabled while its modal pop-up (a dialog, a message box) runs passes whatever
// activation comes its way on to that pop-up, which comes in front.
void BringModalPopupForward(HWND disabled)
{
    HWND popup = GetLastActivePopup(disabled);
    if (popup != nullptr && popup != disabled && IsWindowEnabled(popup) && IsWindowVisible(popup))
    {
        SetForegroundWindow(popup);
    }
}

LPARAM PackPoint(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

void NotePointer(HWND top, POINT screen, bool stale)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.pointerTop = WindowValue(top);
    state.pointerAt = screen;
    state.pointerStale = stale;
}

// Tells the window under the pointer of a move to where it is, when what is under the pointer
// may have changed since the last real move. Not while a window holds the capture: the mouse is
// that window's then, and a menu or a drag goes by the moves the user makes.
void LookUnderThePointerAgain()
{
    WindowInput* input = nullptr;
    POINT at{};
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.pointerStale)
        {
            return;
        }
        state.pointerStale = false;
        auto it = state.windows.find(state.pointerTop);
        if (it == state.windows.end() || !it->second.shown || it->second.minimized)
        {
            return;
        }
        input = it->second.input.get();
        at = state.pointerAt;
    }
    // The sinks live as long as their windows, which go on this thread only.
    if (GetCapture() == nullptr)
    {
        input->OnMouseMove(at.x, at.y);
    }
}

HWND KeyTarget()
{
    HWND focus = GetFocus();
    if (focus == nullptr)
    {
        focus = GetActiveWindow();
    }
    // An open menu reads the keyboard also when no window of its own is active (the
    // notification area's menu of a hidden window): the keys go to the menu's capture.
    if (focus == nullptr && IsMenuTracking())
    {
        focus = GetCapture();
    }
    return focus;
}

WPARAM WindowInput::MouseKeys() const
{
    WPARAM keys = m_buttons;
    keys |= (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? MK_SHIFT : 0;
    keys |= (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? MK_CONTROL : 0;
    return keys;
}

void WindowInput::OnMouse(int x, int y, display::MouseButton button, bool down)
{
    if (!IsWindow(m_top))
    {
        return;
    }
    NotePointer(m_top, POINT{x, y}, false);
    if (!IsWindowEnabled(m_top) && GetCapture() == nullptr)
    {
        // A window disabled for a modal dialog takes no clicks; a press brings the dialog forward.
        if (down)
        {
            BringModalPopupForward(m_top);
        }
        return;
    }
    const POINT screen{x, y};
    HWND target = GetCapture();
    if (target == nullptr)
    {
        target = WindowFromPoint(screen);
    }
    if (target == nullptr || GetAncestor(target, GA_ROOT) != m_top)
    {
        target = GetCapture() ? GetCapture() : m_top;
    }
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static constexpr WPARAM kFlag[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    const int index = static_cast<int>(button);
    const LRESULT hit = GetCapture() ? HTCLIENT : SendMessage(target, WM_NCHITTEST, 0, PackPoint(screen));
    if (down)
    {
        m_buttons |= kFlag[index];
        HWND top = GetAncestor(target, GA_ROOT);
        if (top != nullptr && GetActiveWindow() != top)
        {
            const LRESULT how =
                SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                            MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(kDown[index])));
            if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
            {
                ActivateWindow(top, WA_CLICKACTIVE);
            }
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT)
            {
                return;
            }
        }
    }
    else
    {
        m_buttons &= ~kFlag[index];
    }
    if (hit != HTCLIENT)
    {
        if (button == display::MouseButton::Left)
        {
            PostInput(target, down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, static_cast<WPARAM>(hit),
                      PackPoint(screen), screen);
        }
        else if (!down)
        {
            PostMessage(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), PackPoint(screen));
        }
        return;
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    UINT message = down ? kDown[index] : kUp[index];
    if (down)
    {
        // The display reports presses only; two quick presses close together make a double click
        // for a class that asks for them.
        const DWORD now = GetTickCount();
        const int slack = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        const bool twice = m_lastDownButton == index && now - m_lastDownTime <= 500 &&
                           std::abs(screen.x - m_lastDownPoint.x) <= slack &&
                           std::abs(screen.y - m_lastDownPoint.y) <= slack;
        auto window = FindWindowObject(target);
        const bool dblClks = window && window->windowClass && (window->windowClass->wc.style & CS_DBLCLKS);
        if (twice && dblClks)
        {
            message = kDouble[index];
            m_lastDownButton = -1;
        }
        else
        {
            m_lastDownButton = index;
            m_lastDownTime = now;
            m_lastDownPoint = screen;
        }
    }
    PostInput(target, message, MouseKeys(), PackPoint(client), screen);
    if (!down && button == display::MouseButton::Right)
    {
        PostMessage(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), PackPoint(screen));
    }
}

void WindowInput::OnMouseMove(int x, int y)
{
    if (!IsWindow(m_top))
    {
        return;
    }
    const POINT screen{x, y};
    NotePointer(m_top, screen, false);
    if (!IsWindowEnabled(m_top) && GetCapture() == nullptr)
    {
        // A window disabled for a modal dialog hears no mouse; over it the pointer is the arrow.
        MSG over{};
        over.hwnd = m_top;
        over.message = WM_NCMOUSEMOVE;
        over.wParam = static_cast<WPARAM>(HTERROR);
        over.pt = screen;
        SetCursorForMouseInput(over);
        return;
    }
    HWND target = GetCapture();
    if (target == nullptr)
    {
        target = WindowFromPoint(screen);
        if (target == nullptr || GetAncestor(target, GA_ROOT) != m_top)
        {
            target = m_top;
        }
        if (const LRESULT hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(screen)); hit != HTCLIENT)
        {
            PostInput(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PackPoint(screen), screen);
            return;
        }
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    PostInput(target, WM_MOUSEMOVE, MouseKeys(), PackPoint(client), screen);
}

void WindowInput::OnPointerEntered(int x, int y)
{
    // A move that brought the pointer here follows and makes this no news.
    NotePointer(m_top, POINT{x, y}, true);
}

void WindowInput::OnPointerLeft()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.pointerTop == WindowValue(m_top))
    {
        state.pointerTop = 0;
    }
}

void WindowInput::OnMouseWheel(int x, int y, int delta)
{
    if (!IsWindow(m_top))
    {
        return;
    }
    // The wheel goes to the focus, with the pointer's screen position.
    const POINT screen{x, y};
    HWND target = KeyTarget();
    if (target == nullptr)
    {
        target = m_top;
    }
    const WPARAM wParam =
        MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(static_cast<SHORT>(delta)));
    PostInput(target, WM_MOUSEWHEEL, wParam, PackPoint(screen), screen);
}

void WindowInput::OnKey(unsigned int virtualKey, bool down)
{
    const int vk = static_cast<int>(virtualKey);
    const bool wasDown = (GetAsyncKeyState(vk) & 0x8000) != 0;
    SetAsyncKeyDown(vk, down);
    HWND target = KeyTarget();
    if (target == nullptr)
    {
        return;
    }
    const bool alt = vk == VK_MENU ? wasDown || down : (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    // Alt without Control makes system keys, as on the system; F10 is one too.
    const bool system = (alt && !ctrl) || vk == VK_F10;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1;
    if (alt)
    {
        lParam |= 0x20000000;
    }
    if (down && wasDown)
    {
        lParam |= 0x40000000;
    }
    if (!down)
    {
        lParam |= static_cast<LPARAM>(0xC0000000u);
    }
    POINT none{};
    PostInput(target, message, static_cast<WPARAM>(vk), lParam, none);
}

void WindowInput::OnChar(unsigned char character)
{
    HWND target = KeyTarget();
    if (target == nullptr)
    {
        return;
    }
    const bool alt = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    if (ctrl && !alt)
    {
        // Control with a letter is the letter's control code.
        if (character >= 'a' && character <= 'z')
        {
            character = static_cast<unsigned char>(character - 'a' + 1);
        }
        else if (character >= 'A' && character <= 'Z')
        {
            character = static_cast<unsigned char>(character - 'A' + 1);
        }
    }
    POINT none{};
    PostInput(target, alt && !ctrl ? WM_SYSCHAR : WM_CHAR, character, alt ? 0x20000001 : 1, none);
}

void WindowInput::OnClose()
{
    // A window disabled for its modal dialog or message box cannot be closed: the request does
    // nothing, so the dialog's work is neither cut off nor lost with the program.
    if (IsWindow(m_top) && IsWindowEnabled(m_top))
    {
        PostMessage(m_top, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

void WindowInput::OnDestroyed()
{
    if (!IsWindow(m_top))
    {
        return;
    }
    {
        // Off the screen now: a showing makes the display window anew.
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (auto it = state.windows.find(WindowValue(m_top)); it != state.windows.end())
        {
            it->second.shown = false;
        }
    }
    // Closed as by the close box. A window the program keeps (a panel whose only way out is a
    // button of its own) comes back on the screen, or nobody could reach it any more.
    auto close = std::make_shared<SentMessage>();
    close->msg.hwnd = m_top;
    close->msg.message = WM_SYSCOMMAND;
    close->msg.wParam = SC_CLOSE;
    close->msg.time = GetTickCount();
    close->action = [top = m_top]
    {
        SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        NotifyWindowPlacement(top);
        return LRESULT{0};
    };
    QueueSentMessage(close);
}

void WindowInput::OnExposed()
{
    if (IsWindow(m_top))
    {
        PresentWindow(m_top);
    }
}

void WindowInput::OnMoved(int x, int y)
{
    RECT rect{};
    if (!IsWindow(m_top) || IsIconic(m_top) || !GetWindowRect(m_top, &rect))
    {
        return;
    }
    {
        std::lock_guard lock(State().mutex);
        placed = RECT{x, y, x + rects::Width(rect), y + rects::Height(rect)};
    }
    if (rect.left != x || rect.top != y)
    {
        // The window's own position follows, with the messages a move sends (WM_MOVE and
        // WM_WINDOWPOSCHANGED), so what the program saves or places beside it is true.
        SetWindowPos(m_top, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void WindowInput::OnRestored()
{
    if (IsWindow(m_top) && IsIconic(m_top))
    {
        PostMessage(m_top, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

void WindowInput::OnMinimized()
{
    // The window becomes minimised here too, as its own minimise box makes it; the display
    // knows already and asks nothing again.
    if (IsWindow(m_top) && !IsIconic(m_top))
    {
        PostMessage(m_top, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
}

void WindowInput::OnFocusChanged(bool focused)
{
    if (!IsWindow(m_top))
    {
        return;
    }
    if (!focused)
    {
        // Another program's window (or none) has the desktop's keyboard: the program is no
        // longer in the foreground, and its active window says so (an inactive caption).
        if (GetActiveWindow() == m_top)
        {
            ActivateWindow(nullptr, WA_ACTIVE);
        }
        return;
    }
    // Only a program without an active window takes its activation from the desktop: one that
    // has one chose it itself, possibly after the desktop's report was sent.
    if (GetActiveWindow() != nullptr)
    {
        return;
    }
    if (!IsWindowEnabled(m_top))
    {
        BringModalPopupForward(m_top);
        return;
    }
    // As on activation by the system: the window's own handlers (a dialog's, a frame's view)
    // say where the keyboard goes inside.
    ActivateWindow(m_top, WA_ACTIVE);
}

// Pop-ups (menus, drop-down lists, tooltips: no caption, a pop-up or a tool window) are shown
// as they are placed; every other top-level window is the program's own, with its caption drawn.
bool IsDisplayPopup(DWORD style, DWORD exStyle)
{
    return (style & WS_CAPTION) != WS_CAPTION && ((style & WS_POPUP) || (exStyle & WS_EX_TOOLWINDOW));
}

// The program's icon on the desktop: the window class's icon, else the program's main icon
// (resource 128 of its main module, the frame's resource by the framework's numbering).
void FillIcon(HWND hwnd, display::DisplayWindowSpec& spec)
{
    HICON icon = nullptr;
    if (auto window = FindWindowObject(hwnd); window && window->windowClass)
    {
        icon = window->windowClass->wc.hIcon;
    }
    if (icon == nullptr)
    {
        icon = LoadIcon(nullptr, MAKEINTRESOURCE(128));
    }
    const display::IconPicture picture = IconPictureOf(icon);
    const gdi::Surface& color = picture.color;
    const gdi::Surface& mask = picture.mask;
    if (!color.Empty() && color.Width() == mask.Width() && color.Height() == mask.Height())
    {
        spec.iconWidth = color.Width();
        spec.iconHeight = color.Height();
        spec.iconPixels.reserve(static_cast<std::size_t>(spec.iconWidth) * spec.iconHeight);
        for (int y = 0; y < spec.iconHeight; ++y)
        {
            for (int x = 0; x < spec.iconWidth; ++x)
            {
                const bool transparent = (mask.At(x, y) & 0xFFFFFF) != 0;
                spec.iconPixels.push_back(transparent ? 0u : (0xFF000000u | (color.At(x, y) & 0xFFFFFF)));
            }
        }
    }
}

display::DisplayWindowSpec DisplaySpecOf(HWND hwnd, const char* title, const RECT& rect)
{
    display::DisplayWindowSpec spec;
    spec.titleCp1252 = title;
    spec.x = rect.left;
    spec.y = rect.top;
    spec.width = rects::Width(rect);
    spec.height = rects::Height(rect);
    spec.popup = IsDisplayPopup(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)),
                                static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE)));
    if (!spec.popup)
    {
        FillIcon(hwnd, spec);
        std::lock_guard lock(WindowsMutex());
        const WindowObject* window = WindowObjectLocked(hwnd);
        spec.placeLeftToDesktop = window != nullptr && !window->placeChosen;
    }
    return spec;
}

} // namespace

void DeliverDisplayKey(unsigned int virtualKey, bool down)
{
    // Keys go where the thread's keyboard input goes, whichever window they were typed on.
    WindowInput(nullptr).OnKey(virtualKey, down);
}

void DeliverDisplayChar(unsigned char character)
{
    WindowInput(nullptr).OnChar(character);
}

void SetPresenter(std::unique_ptr<display::Presenter> presenter)
{
    // The old presenter's watcher stops before the presenter it watches goes away.
    Watcher().reset();
    std::unique_ptr<display::Presenter> old;
    std::map<DWORD, PresentedWindow> oldWindows;
    int fd = -1;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        oldWindows.swap(state.windows);
        old = std::move(state.presenter);
        state.presenter = std::move(presenter);
        state.presenterThread = GetCurrentThreadId();
        fd = state.presenter ? state.presenter->EventFd() : -1;
    }
    oldWindows.clear();
    old.reset();
    NoteScreen(GetPresenter());
    {
        std::lock_guard lock(SignalMutex());
        EventWatcher::g_displayInputPending = false;
    }
    if (fd >= 0)
    {
        Watcher() = std::make_unique<EventWatcher>(fd, *GetPresenter());
    }
    // Windows already shown appear on the new display too.
    std::vector<HWND> shown;
    {
        std::lock_guard lock(State().mutex);
        for (const auto& [value, entry] : State().shown)
        {
            if (!entry.closed)
            {
                shown.push_back(WindowFromValue(value));
            }
        }
    }
    for (HWND hwnd : shown)
    {
        if (IsWindow(hwnd))
        {
            NotifyWindowPlacement(hwnd);
            PresentWindow(hwnd);
        }
    }
}

display::Presenter* GetPresenter()
{
    std::lock_guard lock(State().mutex);
    return State().presenter.get();
}

bool DisplayIsOffscreen()
{
    std::lock_guard lock(State().mutex);
    return State().presenter && std::strcmp(State().presenter->Name(), "offscreen") == 0;
}

bool DisplayInputPendingLocked()
{
    return EventWatcher::g_displayInputPending;
}

int PumpDisplayEvents()
{
    display::Presenter* presenter = nullptr;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        // The display connection belongs to the thread that installed it.
        if (!state.presenter || state.presenterThread != GetCurrentThreadId())
        {
            return 0;
        }
        presenter = state.presenter.get();
    }
    {
        std::lock_guard lock(SignalMutex());
        EventWatcher::g_displayInputPending = false;
    }
    // The sinks post messages and present windows, which take the state lock themselves.
    int delivered = presenter->PumpEvents();
    if (presenter->EventsLeft())
    {
        // Read already, so the descriptor tells nobody: the next wait looks again at once.
        std::lock_guard lock(SignalMutex());
        EventWatcher::g_displayInputPending = true;
    }
    NoteScreen(presenter);
    LookUnderThePointerAgain();
    if (Watcher())
    {
        Watcher()->Pumped();
    }
    return delivered;
}

int DisplayScreenWidth()
{
    std::lock_guard lock(Screen().mutex);
    return Screen().geometry.width;
}

int DisplayScreenHeight()
{
    std::lock_guard lock(Screen().mutex);
    return Screen().geometry.height;
}

RECT DisplayWorkArea()
{
    std::lock_guard lock(Screen().mutex);
    return Screen().geometry.workArea;
}

void PresentWindow(HWND hwnd, const RECT* dirty)
{
    if (HWND top = GetAncestor(hwnd, GA_ROOT))
    {
        PresentTopLevelWindow(top, dirty);
    }
}

void PresentTopLevelWindow(HWND top, const RECT* dirty) { PresentTopLevelWindow(top, dirty, dirty != nullptr ? 1 : 0); }

void PresentTopLevelWindow(HWND top, const RECT* dirty, std::size_t count)
{
    RecordShown(top);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.presenter)
    {
        return;
    }
    auto it = state.windows.find(WindowValue(top));
    if (it == state.windows.end())
    {
        return;
    }
    if (auto surface = GetWindowSurface(top))
    {
        if (count == 0)
        {
            it->second.window->Present(*surface);
        }
        else
        {
            it->second.window->PresentParts(*surface, dirty, count);
        }
    }
}

namespace
{

// Only a shown pop-up holding the presenter thread's capture grabs the pointer: an ordinary
// window's capture keeps the pointer of the rest of the desktop to itself as on Windows, where
// only a held button carries the mouse outside the window.
void UpdatePointerGrabLocked(DisplayState& state)
{
    if (!state.presenter || GetCurrentThreadId() != state.presenterThread)
    {
        return;
    }
    DWORD wanted = 0;
    if (HWND capture = GetCapture(); capture != nullptr)
    {
        HWND top = GetAncestor(capture, GA_ROOT);
        auto it = state.windows.find(WindowValue(top));
        if (it != state.windows.end() && it->second.shown && it->second.popup)
        {
            wanted = WindowValue(top);
        }
    }
    if (wanted == state.grabbed)
    {
        return;
    }
    if (auto it = state.windows.find(state.grabbed); it != state.windows.end())
    {
        it->second.window->GrabPointer(false);
    }
    state.grabbed = wanted;
    if (wanted != 0)
    {
        state.windows.at(wanted).window->GrabPointer(true);
    }
}

} // namespace

void NotifyWindowPlacement(HWND hwnd)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    if (style & WS_CHILD)
    {
        return;
    }
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
    {
        return;
    }
    bool visible = IsWindowVisible(hwnd) != FALSE;
    const bool minimized = (style & WS_MINIMIZE) != 0;
    const bool topmost = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (visible)
    {
        RecordShown(hwnd);
    }
    char title[256];
    GetWindowText(hwnd, title, sizeof title);
    // Raised on the display when it comes to the top of the program's windows.
    const bool onTop = visible && GetTopWindow(nullptr) == hwnd;
    auto& state = State();
    bool known = false;
    {
        std::lock_guard lock(state.mutex);
        known = state.windows.find(WindowValue(hwnd)) != state.windows.end();
        if (!state.presenter || (!visible && !known))
        {
            return;
        }
    }
    // Gathered outside the lock, once: the icon comes through the windowing layer.
    display::DisplayWindowSpec spec;
    HWND ownerTop = nullptr;
    if (!known)
    {
        spec = DisplaySpecOf(hwnd, title, rect);
        if (HWND owner = GetWindow(hwnd, GW_OWNER))
        {
            ownerTop = GetAncestor(owner, GA_ROOT);
            spec.modal = !IsWindowEnabled(ownerTop);
        }
    }
    std::lock_guard lock(state.mutex);
    if (!state.presenter)
    {
        return;
    }
    auto it = state.windows.find(WindowValue(hwnd));
    if (it == state.windows.end())
    {
        if (!visible || known)
        {
            return;
        }
        if (auto owner = state.windows.find(WindowValue(ownerTop)); owner != state.windows.end())
        {
            spec.owner = owner->second.window.get();
        }
        PresentedWindow presented;
        presented.input = std::make_unique<WindowInput>(hwnd);
        presented.window = state.presenter->CreateDisplayWindow(spec, presented.input.get());
        if (!presented.window)
        {
            return;
        }
        presented.input->placed = rect;
        presented.popup = spec.popup;
        presented.title = title;
        it = state.windows.emplace(WindowValue(hwnd), std::move(presented)).first;
    }
    PresentedWindow& presented = it->second;
    if (presented.title != title)
    {
        presented.title = title;
        presented.window->SetTitle(title);
    }
    // Pop-ups are above everything anyway.
    if (presented.topmost != topmost && !presented.popup)
    {
        presented.topmost = topmost;
        presented.window->SetTopmost(topmost);
    }
    if (visible && minimized)
    {
        // The minimised rectangle is the layer's bookkeeping; the display keeps the real place.
        if (!presented.minimized)
        {
            presented.minimized = true;
            presented.window->Minimize();
        }
        return;
    }
    if (!rects::Equal(presented.input->placed, rect))
    {
        presented.input->placed = rect;
        presented.window->SetPlacement(rect.left, rect.top, rects::Width(rect), rects::Height(rect));
    }
    if (visible != presented.shown || presented.minimized)
    {
        // A dialog, say, appearing or going may change what is under a still pointer.
        state.pointerStale = state.pointerStale || (state.pointerTop != 0 && !presented.popup);
        presented.shown = visible;
        presented.minimized = false;
        presented.window->Show(visible);
    }
    else if (onTop && !presented.onTop)
    {
        presented.window->Raise();
    }
    presented.onTop = onTop;
    // A pop-up takes its capture before it is shown, and the grab needs it on the screen.
    UpdatePointerGrabLocked(state);
}

namespace
{

// Asks the display window of a top-level window that is on the screen, not minimised and no pop-up.
void AskShownWindow(HWND top, void (display::DisplayWindow::*ask)())
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.windows.find(WindowValue(top));
    if (it != state.windows.end() && it->second.shown && !it->second.minimized && !it->second.popup)
    {
        (it->second.window.get()->*ask)();
    }
}

} // namespace

void BringTopLevelWindowForward(HWND top)
{
    AskShownWindow(top, &display::DisplayWindow::BringForward);
}

display::IconPicture IconPictureOf(HICON icon, POINT* hotSpot)
{
    display::IconPicture picture;
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
    {
        return picture;
    }
    if (hotSpot != nullptr)
    {
        *hotSpot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
    }
    if (auto color = gdi::SurfaceOfBitmap(info.hbmColor))
    {
        picture.color = *color;
    }
    if (auto mask = gdi::SurfaceOfBitmap(info.hbmMask))
    {
        picture.mask = *mask;
    }
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return picture;
}

void ShowCursorOnDisplay(HCURSOR cursor)
{
    HWND top = PointerTopLevelWindow();
    if (top == nullptr)
    {
        return;
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.windows.find(WindowValue(top));
    if (it == state.windows.end() || it->second.cursor == cursor)
    {
        return;
    }
    it->second.cursor = cursor;
    // A thread that has set no cursor shows the arrow.
    display::PointerShape shape;
    shape.key = reinterpret_cast<std::uintptr_t>(cursor);
    shape.standardId = cursor == nullptr ? 32512 : SystemCursorId(cursor);
    if (shape.standardId == 0)
    {
        POINT hot{};
        shape.picture = IconPictureOf(cursor, &hot);
        shape.hotX = static_cast<int>(hot.x);
        shape.hotY = static_cast<int>(hot.y);
    }
    it->second.window->SetPointerShape(shape);
}

void HandKeyboardTo(HWND top)
{
    AskShownWindow(top, &display::DisplayWindow::TakeKeyboardBack);
}

void NoteCaptureChanged()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    UpdatePointerGrabLocked(state);
}

void NoteTopLevelWindowClosing(HWND hwnd)
{
    auto surface = GetWindowSurface(hwnd);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.windows.erase(WindowValue(hwnd));
    if (state.grabbed == WindowValue(hwnd))
    {
        state.grabbed = 0; // the display lets go of a grab when its window goes
    }
    auto it = state.shown.find(WindowValue(hwnd));
    if (it == state.shown.end())
    {
        return;
    }
    // Keep the last picture for the snapshots at the end of the run, the window being gone by
    // then; without snapshots nothing of a closed window stays, however many a long run opens.
    if (surface && display::SnapshotFolder())
    {
        it->second.surface = std::make_shared<gdi::Surface>(*surface);
        it->second.closed = true;
    }
    else
    {
        state.shown.erase(it);
    }
}

int WriteWindowSnapshots(const std::string& folder)
{
    std::vector<Shown> shown;
    {
        std::lock_guard lock(State().mutex);
        for (auto& [value, entry] : State().shown)
        {
            shown.push_back(entry);
        }
    }
    int written = 0;
    for (const Shown& entry : shown)
    {
        std::string name;
        for (char c : entry.title)
        {
            bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
            name.push_back(keep ? c : '_');
        }
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", entry.sequence);
        if (entry.surface && !entry.surface->Empty() &&
            gdi::WritePngFile(*entry.surface, folder + "/" + prefix + name + ".png"))
        {
            ++written;
        }
    }
    return written;
}

int WriteSnapshotsIfRequested()
{
    const std::optional<std::string> folder = display::SnapshotFolder();
    return folder ? WriteWindowSnapshots(*folder) : 0;
}

namespace
{

// Snapshots at process exit, also when the program never calls the hook itself.
struct SnapshotAtExit
{
    ~SnapshotAtExit() { WriteSnapshotsIfRequested(); }
};
SnapshotAtExit g_snapshotAtExit;

} // namespace

} // namespace win
