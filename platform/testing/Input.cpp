/*
 * Simulates mouse, keyboard and menu input for tests by posting the messages a display would
 * produce to the current thread's input queue. Mouse helpers pick the target as the display does
 * (the capture, else the window under the point), ask WM_NCHITTEST and WM_MOUSEACTIVATE, and post
 * client or non-client messages; key helpers post modifier, key and character messages to the
 * focus. Most posting helpers then pump at once, unless a modal loop or menu tracking is running
 * and pumps the queue itself. g_buttonsHeld carries held buttons between MouseAt calls. The menu
 * helpers install a menu idle hook that answers each idle state of menu tracking with keystrokes.
 */
#include "platform/testing/Input.h"

#include <vector>

#include "platform/base/Handles.h"
#include "platform/sync/Thread.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowObject.h"

namespace win::testing
{
namespace
{

// Queues the message on the current thread's input queue with the given screen point; nothing is
// handled until the queue is pumped.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT screen = {})
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.pt = screen;
    PostInputMessage(GetCurrentThreadId(), msg);
}

// Keys go to the focus window, else the active window, else the capture while a menu is tracking;
// the result can be null.
HWND KeyTarget()
{
    HWND focus = GetFocus();
    if (focus == nullptr)
    {
        focus = GetActiveWindow();
    }
    // As the display does: an open menu takes the keys also when no window is active.
    if (focus == nullptr && IsMenuTracking())
    {
        focus = GetCapture();
    }
    return focus;
}

// Posts one key message per modifier in modifiers; when Alt is among them, every modifier uses the
// system-key messages.
void ModifierKeys(unsigned modifiers, bool down)
{
    HWND target = KeyTarget();
    const std::pair<unsigned, int> keys[] = {{Ctrl, VK_CONTROL}, {Shift, VK_SHIFT}, {Alt, VK_MENU}};
    for (const auto& [flag, vk] : keys)
    {
        if (modifiers & flag)
        {
            UINT message = (modifiers & Alt) ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
            Post(target, message, static_cast<WPARAM>(vk), down ? 1 : static_cast<LPARAM>(0xC0000001u));
        }
    }
}

WPARAM MouseKeys(unsigned modifiers, WPARAM buttons)
{
    // Alt has no mouse key flag, so only Shift and Ctrl are added to the button flags.
    return buttons | ((modifiers & Shift) ? MK_SHIFT : 0) | ((modifiers & Ctrl) ? MK_CONTROL : 0);
}

// Each coordinate is cast to a 16-bit word, so a negative one such as -1 is packed as 0xFFFF.
LPARAM PackPoint(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

void DeliverUnlessModal()
{
    // A modal loop or menu tracking pumps the queue itself, so input is left queued for it.
    if (ModalLoopDepth() == 0 && !IsMenuTracking())
    {
        PumpInput();
    }
}

// One mouse button's down and up (twice with a double click), routed as the display routes them.
void MouseClick(HWND hwnd, POINT point, unsigned modifiers, bool right, bool twice)
{
    POINT screen = point;
    ClientToScreen(hwnd, &screen);
    // The target is the capture, else the window under the point, else hwnd itself.
    HWND target = GetCapture();
    if (target == nullptr)
    {
        target = WindowFromPoint(screen);
    }
    if (target == nullptr)
    {
        target = hwnd;
    }
    // With the capture set everything is the capture window's client input, as on the display.
    LRESULT hit = GetCapture() ? HTCLIENT : SendMessage(target, WM_NCHITTEST, 0, PackPoint(screen));
    UINT downMessage = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    HWND top = GetAncestor(target, GA_ROOT);
    bool eat = false;
    // Clicking a window whose root is not active asks WM_MOUSEACTIVATE; an EAT answer suppresses
    // the button messages but not the modifier keys.
    if (top && GetActiveWindow() != top)
    {
        LRESULT how = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                  MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(downMessage)));
        if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
        {
            ActivateWindow(top, WA_CLICKACTIVE);
        }
        eat = how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT;
    }
    ModifierKeys(modifiers, true);
    if (!eat)
    {
        if (hit != HTCLIENT)
        {
            // A right click outside the client area posts no button messages.
            if (!right)
            {
                Post(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), PackPoint(screen), screen);
                Post(target, WM_NCLBUTTONUP, static_cast<WPARAM>(hit), PackPoint(screen), screen);
            }
        }
        else
        {
            POINT client = screen;
            ScreenToClient(target, &client);
            WPARAM button = right ? MK_RBUTTON : MK_LBUTTON;
            UINT upMessage = right ? WM_RBUTTONUP : WM_LBUTTONUP;
            UINT dblMessage = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
            auto window = FindWindowObject(target);
            // dblClks is false when the window or its class is unknown.
            bool dblClks = window && window->windowClass && (window->windowClass->wc.style & CS_DBLCLKS);
            Post(target, WM_MOUSEMOVE, MouseKeys(modifiers, 0), PackPoint(client), screen);
            Post(target, downMessage, MouseKeys(modifiers, button), PackPoint(client), screen);
            Post(target, upMessage, MouseKeys(modifiers, 0), PackPoint(client), screen);
            if (twice)
            {
                // Without CS_DBLCLKS the second press is a plain one, as the system sends it.
                Post(target, dblClks ? dblMessage : downMessage, MouseKeys(modifiers, button), PackPoint(client), screen);
                Post(target, upMessage, MouseKeys(modifiers, 0), PackPoint(client), screen);
            }
            if (right)
            {
                // DefWindowProc's answer to a right button release.
                MSG msg{};
                msg.hwnd = target;
                msg.message = WM_CONTEXTMENU;
                msg.wParam = reinterpret_cast<WPARAM>(target);
                msg.lParam = PackPoint(screen);
                // WM_CONTEXTMENU goes to the ordinary queue, with the target as wParam and the
                // screen point as lParam.
                PostMessage(target, WM_CONTEXTMENU, msg.wParam, msg.lParam);
            }
        }
    }
    ModifierKeys(modifiers, false);
    DeliverUnlessModal();
}

// Buttons held down across MouseAt calls, so a move during a drag carries them. A Down adds its
// flag before posting and an Up clears it, so the down message includes its button and the up
// message does not.
WPARAM g_buttonsHeld = 0;

// The order matters, because the values index kNonClient in MouseAt.
enum class MouseEvent
{
    Move,
    Down,
    Up,
};

// One mouse event routed as the display routes it.
void MouseAt(POINT screen, MouseEvent event, MouseButton button, bool deliver = true)
{
    const bool right = button == MouseButton::Right;
    const WPARAM flag = right ? MK_RBUTTON : MK_LBUTTON;
    HWND target = GetCapture();
    if (target == nullptr)
    {
        target = WindowFromPoint(screen);
    }
    // With no window under the point, the event is dropped without changing g_buttonsHeld.
    if (target == nullptr)
    {
        return;
    }
    LRESULT hit = GetCapture() ? HTCLIENT : SendMessage(target, WM_NCHITTEST, 0, PackPoint(screen));
    if (event == MouseEvent::Down)
    {
        g_buttonsHeld |= flag;
        HWND top = GetAncestor(target, GA_ROOT);
        // Activation is asked only when no window has the capture. Unlike in MouseClick, the
        // answer never suppresses the button message.
        if (top && GetActiveWindow() != top && GetCapture() == nullptr)
        {
            LRESULT how = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                      MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN)));
            if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
            {
                ActivateWindow(top, WA_CLICKACTIVE);
            }
        }
    }
    else if (event == MouseEvent::Up)
    {
        g_buttonsHeld &= ~flag;
    }
    if (hit != HTCLIENT)
    {
        static constexpr UINT kNonClient[] = {WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP};
        // Outside the client area, a right button posts nothing on Down and WM_CONTEXTMENU on Up.
        if (event == MouseEvent::Move || !right)
        {
            Post(target, kNonClient[static_cast<int>(event)], static_cast<WPARAM>(hit), PackPoint(screen), screen);
        }
        else if (event == MouseEvent::Up)
        {
            PostMessage(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), PackPoint(screen));
        }
    }
    else
    {
        POINT client = screen;
        ScreenToClient(target, &client);
        UINT message = WM_MOUSEMOVE;
        if (event != MouseEvent::Move)
        {
            message = event == MouseEvent::Down ? (right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN)
                                                : (right ? WM_RBUTTONUP : WM_LBUTTONUP);
        }
        Post(target, message, g_buttonsHeld, PackPoint(client), screen);
        if (event == MouseEvent::Up && right)
        {
            PostMessage(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), PackPoint(screen));
        }
    }
    if (deliver)
    {
        DeliverUnlessModal();
    }
}

// Returns the character a key produces, or 0 for none. Letters are lower case unless shifted ('A'
// gives 'a'), digits count only when unshifted, and other keys give nothing.
char CharOfKey(int vk, bool shift)
{
    switch (vk)
    {
    case VK_RETURN:
        return '\r';
    case VK_ESCAPE:
        return 0x1B;
    case VK_TAB:
        return '\t';
    case VK_BACK:
        return '\b';
    case VK_SPACE:
        return ' ';
    default:
        break;
    }
    if (vk >= 'A' && vk <= 'Z')
    {
        return static_cast<char>(shift ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9' && !shift)
    {
        return static_cast<char>(vk);
    }
    return 0;
}

} // namespace

void Click(HWND hwnd, POINT point, unsigned modifiers) { MouseClick(hwnd, point, modifiers, false, false); }

void DoubleClick(HWND hwnd, POINT point, unsigned modifiers) { MouseClick(hwnd, point, modifiers, false, true); }

void RightClick(HWND hwnd, POINT point, unsigned modifiers) { MouseClick(hwnd, point, modifiers, true, false); }

void MouseDownAt(POINT screen, MouseButton button) { MouseAt(screen, MouseEvent::Down, button); }
void MouseMoveTo(POINT screen) { MouseAt(screen, MouseEvent::Move, MouseButton::Left); }
void MouseUpAt(POINT screen, MouseButton button) { MouseAt(screen, MouseEvent::Up, button); }

void ClickAt(POINT screen, MouseButton button)
{
    // All three queued before any is handled, as a quick click reaches the queue.
    MouseAt(screen, MouseEvent::Move, button, false);
    MouseAt(screen, MouseEvent::Down, button, false);
    MouseAt(screen, MouseEvent::Up, button);
}

// The Queue forms post without delivering, for tests that pump themselves.
void QueueMouseDownAt(POINT screen) { MouseAt(screen, MouseEvent::Down, MouseButton::Left, false); }
void QueueMouseMoveTo(POINT screen) { MouseAt(screen, MouseEvent::Move, MouseButton::Left, false); }
void QueueMouseUpAt(POINT screen) { MouseAt(screen, MouseEvent::Up, MouseButton::Left, false); }

// Integer midpoint: left 0 and right 5 give 2.
POINT CentreOf(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

void ClickWindow(HWND hwnd, unsigned modifiers)
{
    RECT r;
    GetClientRect(hwnd, &r);
    // GetClientRect gives a rect at 0,0, so half its right and bottom is the client centre.
    Click(hwnd, POINT{r.right / 2, r.bottom / 2}, modifiers);
}

void PressKey(int virtualKey, unsigned modifiers)
{
    ModifierKeys(modifiers, true);
    HWND target = KeyTarget();
    // Alt and F10 are system keys themselves, as the display reports them.
    bool alt = (modifiers & Alt) != 0 || virtualKey == VK_MENU || virtualKey == VK_F10;
    Post(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
    // Ctrl suppresses the character message, except that Ctrl with a letter and without Alt sends
    // the letter's control code: Ctrl+C gives 3.
    if (!(modifiers & Ctrl))
    {
        // With Alt held the character is a system character, as the display reports it.
        if (char ch = CharOfKey(virtualKey, (modifiers & Shift) != 0))
        {
            Post(target, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)),
                 alt ? 0x20000001 : 1);
        }
    }
    else if ((modifiers & (Ctrl | Alt)) == Ctrl && virtualKey >= 'A' && virtualKey <= 'Z')
    {
        // Control with a letter makes the letter's control code, as the desktop's keyboard does.
        Post(target, WM_CHAR, static_cast<WPARAM>(virtualKey - 'A' + 1), 1);
    }
    Post(target, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xC0000001u));
    ModifierKeys(modifiers, false);
    DeliverUnlessModal();
}

void TypeText(const std::string& text)
{
    HWND target = KeyTarget();
    for (char ch : text)
    {
        // Each byte is posted as a WM_CHAR of its own, with no key messages, so a multibyte
        // character arrives as several messages.
        Post(target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 1);
    }
    DeliverUnlessModal();
}

void PumpInput()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
    {
        // WM_QUIT is put back with PostQuitMessage and pumping stops, leaving the quit for another
        // loop to take.
        if (msg.message == WM_QUIT)
        {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // Messages for a window whose root has a dialog template go to IsDialogMessage first; a
        // message it handles is not dispatched again.
        if (root && GetDialogTemplate(root) && IsDialogMessage(root, &msg))
        {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

namespace
{

// Positions leading from menu to command (nested popups searched), or empty.
bool PathTo(HMENU menu, UINT command, std::vector<int>& path)
{
    // Searches depth first: each submenu's position is pushed, then popped again if the command is
    // not under it. A grayed or disabled match ends the search of that level with false. Example:
    // the command as item 1 of the popup at bar position 2 gives {2, 1}.
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
    {
        if (HMENU sub = GetSubMenu(menu, i))
        {
            path.push_back(i);
            if (PathTo(sub, command, path))
            {
                return true;
            }
            path.pop_back();
        }
        else if (GetMenuItemID(menu, i) == command)
        {
            UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            if (state & (MF_GRAYED | MF_DISABLED))
            {
                return false;
            }
            path.push_back(i);
            return true;
        }
    }
    return false;
}


} // namespace

MenuCommandChooser::MenuCommandChooser(UINT command) : m_command(command)
{
    // The hook is installed for the chooser's lifetime and runs Step at each idle of menu
    // tracking.
    SetMenuIdleHook([this](const MenuTrackingState& state) { Step(state); });
}

MenuCommandChooser::~MenuCommandChooser() { SetMenuIdleHook(nullptr); }

void MenuCommandChooser::Step(const MenuTrackingState& state)
{
    if (state.levels.empty())
    {
        return;
    }
    HWND target = state.owner;
    auto key = [target](int vk) {
        Post(target, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
        Post(target, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
    };
    std::vector<int> path;
    // A guard against walking forever (an item the keyboard cannot reach).
    if (++m_steps > 200 || !PathTo(state.levels[0].menu, m_command, path))
    {
        key(VK_ESCAPE);
        return;
    }
    std::size_t deepest = state.levels.size() - 1;
    for (std::size_t level = 0; level <= deepest; ++level)
    {
        // Walks the open levels, comparing each highlight with the path. Example for path {2, 1}
        // on a menu bar: while the bar highlights 0, Right is sent; at 2, Enter opens the popup;
        // then Down is sent until the popup highlights 1.
        if (level >= path.size() || state.levels[level].highlight != path[level])
        {
            if (level < deepest)
            {
                key(VK_ESCAPE); // close the popup opened on the wrong item
            }
            else
            {
                key(state.menuBar && level == 0 ? VK_RIGHT : VK_DOWN);
            }
            return;
        }
    }
    // All levels match and the deepest open level is the command's own, so the Enter below chooses
    // it.
    if (deepest + 1 == path.size())
    {
        m_chosen = true;
    }
    // On the item: Enter opens a popup or chooses the command.
    key(VK_RETURN);
}

MenuUser::MenuUser(std::vector<Step> steps) : m_steps(std::move(steps))
{
    SetMenuIdleHook([this](const MenuTrackingState& state) { Idle(state); });
}

MenuUser::~MenuUser() { SetMenuIdleHook(nullptr); }

void MenuUser::Idle(const MenuTrackingState& state)
{
    // Steps run in order, one call per idle; a step returning false is tried again at the next
    // idle.
    if (m_next < m_steps.size())
    {
        if (m_steps[m_next](state))
        {
            ++m_next;
        }
        return;
    }
    // With every step done, each further idle counts as the menu left open and presses Escape.
    ++m_leftOpen;
    PressKey(VK_ESCAPE);
}

POINT MenuItemCentre(const MenuTrackingState& state, std::size_t level, UINT position)
{
    RECT r{};
    // An out-of-range level leaves the rect empty, giving the point {0, 0}.
    if (level < state.levels.size())
    {
        GetMenuItemRect(state.owner, state.levels[level].menu, position, &r);
    }
    return CentreOf(r);
}

bool ChooseMenuCommand(HWND hwnd, UINT command)
{
    HMENU bar = GetMenu(hwnd);
    std::vector<int> path;
    // The path is checked before tracking starts, so an absent or disabled command returns false
    // without opening the menu.
    if (bar == nullptr || !PathTo(bar, command, path))
    {
        return false;
    }
    // The chooser comes first so that its hook is installed before tracking begins; the hook is
    // removed when the function returns.
    MenuCommandChooser chooser(command);
    TrackMenuBarFromKeyboard(hwnd, 0);
    PumpInput();
    return chooser.Chosen();
}

} // namespace win::testing
