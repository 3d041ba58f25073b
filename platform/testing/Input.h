#pragma once

// Input injection for tests: mouse clicks and keys go through the thread's input queue, routed
// as the display routes real input (the window under the point or the capture window, activation
// on a click, the focus window for keys), so handlers see the same messages and GetKeyState sees
// the modifiers held at the moment of the click.
//
// Outside a modal loop the helpers pump the queue themselves (through IsDialogMessage for
// dialogs, as the programs' loops do); inside one (a dialog or message box answerer) they only
// post, and the modal loop delivers.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/Message.h"

namespace win::testing
{

enum Modifiers : unsigned
{
    NoModifiers = 0,
    Shift = 1,
    Ctrl = 2,
    Alt = 4,
};

// Points are in the client coordinates of hwnd.
void Click(HWND hwnd, POINT point, unsigned modifiers = NoModifiers);
void DoubleClick(HWND hwnd, POINT point, unsigned modifiers = NoModifiers);
void RightClick(HWND hwnd, POINT point, unsigned modifiers = NoModifiers);
// At the centre of a window's client area.
void ClickWindow(HWND hwnd, unsigned modifiers = NoModifiers);
// Mouse input at screen points, one event at a time, as a person presses, drags and releases:
// to the capture window, else the window under the point, with the buttons held so far.
enum class MouseButton
{
    Left,
    Right,
};
void MouseDownAt(POINT screen, MouseButton button = MouseButton::Left);
void MouseMoveTo(POINT screen);
void MouseUpAt(POINT screen, MouseButton button = MouseButton::Left);
// A move there, a press and a release, queued together.
void ClickAt(POINT screen, MouseButton button = MouseButton::Left);
// The left button's press, a move and its release, only queued: input that arrives while a
// handler runs, as a drag a window tracks in a loop of its own takes it from the queue.
void QueueMouseDownAt(POINT screen);
void QueueMouseMoveTo(POINT screen);
void QueueMouseUpAt(POINT screen);
// The centre of a rectangle.
POINT CentreOf(const RECT& rect);

// Key down and up for the focus window (the active window when nothing has the focus), with the
// character a keyboard makes for it (Enter, Escape, Tab, Backspace, Space, letters, digits):
// WM_CHAR without Ctrl and Alt, WM_SYSCHAR with Alt alone, a letter's control code with Ctrl alone.
void PressKey(int virtualKey, unsigned modifiers = NoModifiers);
// WM_CHAR for each character, to the focus window.
void TypeText(const std::string& text);
// Delivers what is queued: IsDialogMessage for messages of a dialog, else DispatchMessage.
void PumpInput();

// While it lives, every menu tracking (the menu bar, TrackPopupMenu) walks with the keyboard to
// command, through nested popups, and chooses it; a menu without it is closed.
class MenuCommandChooser
{
public:
    explicit MenuCommandChooser(UINT command);
    ~MenuCommandChooser();
    MenuCommandChooser(const MenuCommandChooser&) = delete;
    MenuCommandChooser& operator=(const MenuCommandChooser&) = delete;
    // Whether a menu was open and the command reached.
    bool Chosen() const { return m_chosen; }

private:
    void Step(const MenuTrackingState& state);
    UINT m_command = 0;
    bool m_chosen = false;
    int m_steps = 0;
};

// A person at an open menu, with the mouse or the keyboard: each time the menu waits for input,
// the next step looks at what it shows and acts (posts input with the helpers above), or answers
// false to wait while time passes (a submenu opening under a resting pointer). Once the steps
// are done, Escape closes whatever is still open, and Done() is false.
class MenuUser
{
public:
    using Step = std::function<bool(const MenuTrackingState&)>;
    explicit MenuUser(std::vector<Step> steps);
    ~MenuUser();
    MenuUser(const MenuUser&) = delete;
    MenuUser& operator=(const MenuUser&) = delete;
    // Every step ran and nothing was left open.
    bool Done() const { return m_next == m_steps.size() && m_leftOpen == 0; }

private:
    void Idle(const MenuTrackingState& state);
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    int m_leftOpen = 0;
};

// The centre of an item of an open popup (level of the state, by position), in screen
// coordinates.
POINT MenuItemCentre(const MenuTrackingState& state, std::size_t level, UINT position);

// Chooses a command of the window's menu bar as a user would with the keyboard (F10, arrows,
// Enter) and delivers the WM_COMMAND posted when the menu has closed. False when the menu bar has
// no enabled item with that command.
bool ChooseMenuCommand(HWND hwnd, UINT command);

} // namespace win::testing
