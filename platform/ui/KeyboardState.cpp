/*
 * Tracks key state at two levels: a per-thread array of down and toggle bits, updated as the
 * thread retrieves input messages, and a process-wide atomic array of physical key states set by
 * the display or injection. Generic modifier keys and their left and right variants are kept in
 * step. A per-thread flag records an Alt press with no other key since, for the menu bar.
 */
#include "platform/ui/KeyboardState.h"

#include "platform/ui/Cursor.h"

#include <array>
#include <atomic>
#include <cstring>
#include <utility>

namespace win
{

namespace
{

// Per-thread state; bit 0x80 means down and bit 0x01 is the toggle.
thread_local std::array<BYTE, 256> t_keys{};
thread_local bool t_altAlone = false;
// Shared by all threads, hence atomics rather than a lock.
std::array<std::atomic<bool>, 256> g_async{};

void SetKey(int vk, bool down)
{
    // Key 0 and values above 255 are ignored.
    if (vk <= 0 || vk > 255)
    {
        return;
    }
    BYTE& state = t_keys[static_cast<std::size_t>(vk)];
    // Toggles only on the transition from up to down, so repeated key-down messages for a held key
    // do not flip it again.
    if (down && !(state & 0x80))
    {
        state ^= 0x01; // each press toggles
    }
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

// The generic modifier follows its left and right keys, and each of them the generic one.
void SetKeyWithSides(int vk, bool down)
{
    // A generic key mirrors onto its left side only; either side mirrors onto the generic key.
    SetKey(vk, down);
    switch (vk)
    {
    case VK_SHIFT:
        SetKey(VK_LSHIFT, down);
        break;
    case VK_CONTROL:
        SetKey(VK_LCONTROL, down);
        break;
    case VK_MENU:
        SetKey(VK_LMENU, down);
        break;
    case VK_LSHIFT:
    case VK_RSHIFT:
        SetKey(VK_SHIFT, down);
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        SetKey(VK_CONTROL, down);
        break;
    case VK_LMENU:
    case VK_RMENU:
        SetKey(VK_MENU, down);
        break;
    default:
        break;
    }
}

} // namespace

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255)
    {
        return 0;
    }
    BYTE state = t_keys[static_cast<std::size_t>(virtualKey)];
    // A key that is down and toggled gives 0x8001, a negative SHORT.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255)
    {
        return 0;
    }
    return static_cast<SHORT>(g_async[static_cast<std::size_t>(virtualKey)].load() ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state)
{
    if (state == nullptr)
    {
        return FALSE;
    }
    std::memcpy(state, t_keys.data(), t_keys.size());
    return TRUE;
}

void SetAsyncKeyDown(int virtualKey, bool down)
{
    if (virtualKey > 0 && virtualKey <= 255)
    {
        g_async[static_cast<std::size_t>(virtualKey)].store(down);
    }
}

void SyncModifierKeys(bool shift, bool control, bool alt)
{
    const std::pair<int, bool> held[] = {{VK_SHIFT, shift}, {VK_CONTROL, control}, {VK_MENU, alt}};
    for (const auto& [vk, down] : held)
    {
        // Only a change from the physical state already recorded is acted on.
        if (g_async[static_cast<std::size_t>(vk)].load() != down)
        {
            g_async[static_cast<std::size_t>(vk)].store(down);
            SetKeyWithSides(vk, down);
            // The generic key cannot tell which side was held, so a release clears the right side
            // as well.
            if (!down)
            {
                // Whichever side it was.
                SetKey(vk == VK_SHIFT ? VK_RSHIFT : vk == VK_CONTROL ? VK_RCONTROL : VK_RMENU, false);
            }
        }
    }
}

void NoteInputMessageRetrieved(const MSG& msg)
{
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCLBUTTONUP))
    {
        // Mouse messages also bring the cursor position up to the message's point.
        NoteCursorFromInput(msg.pt);
    }
    switch (msg.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Alt held down repeats; any other key spoils it as a menu key.
        if (msg.wParam != static_cast<WPARAM>(VK_MENU) || !(static_cast<DWORD_PTR>(msg.lParam) & 0x40000000))
        {
            // A first Alt press (repeat bit clear) sets the flag, any other key clears it, and a
            // repeated Alt leaves it as it was.
            t_altAlone = msg.wParam == static_cast<WPARAM>(VK_MENU);
        }
        SetKeyWithSides(static_cast<int>(msg.wParam), true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        SetKeyWithSides(static_cast<int>(msg.wParam), false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Only the left and right buttons are tracked; a double click counts as a press.
        SetKey(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        SetKey(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        SetKey(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        SetKey(VK_RBUTTON, false);
        break;
    default:
        break;
    }
}

bool AltPressedAlone() { return t_altAlone; }

void ForgetAltPressedAlone() { t_altAlone = false; }

} // namespace win
