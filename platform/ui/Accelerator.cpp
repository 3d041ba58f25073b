/*
 * Keeps accelerator tables in one process-wide registry and turns key messages into WM_COMMAND
 * through them. Each table is a copy of the caller's entries, stored under a counter value that is
 * cast to HACCEL and serves as its handle. Create, Destroy, Copy and Translate each look the
 * handle up under the registry's mutex. TranslateAccelerator releases that lock before sending any
 * message, so a handler that creates or destroys tables does not block on the lock.
 */
#include "platform/ui/Accelerator.h"

#include <map>
#include <mutex>

#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"

namespace win
{
namespace
{

struct Tables
{
    std::mutex mutex;
    std::map<std::uintptr_t, std::vector<ACCEL>> tables;
    // Counting starts at 1 so no handle is null, which CreateAcceleratorTable keeps for failure;
    // values only grow, so a destroyed handle's value is not handed out again.
    std::uintptr_t next = 1;
};

Tables& Reg()
{
    // Allocated and never deleted, so the registry stays usable even from code that runs during
    // static destruction.
    static auto* tables = new Tables;
    return *tables;
}

// The high bit of GetKeyState's result is set while the key is held.
bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Virtual-key entries match only key-down messages and need Shift, Ctrl and Alt held exactly as
// the flags say; for example {FVIRTKEY | FCONTROL, 'S'} fails while Shift is also down.
bool Matches(const ACCEL& entry, const MSG& msg)
{
    bool alt = Down(VK_MENU);
    if (entry.fVirt & FVIRTKEY)
    {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        {
            return false;
        }
        if (entry.key != static_cast<WORD>(msg.wParam))
        {
            return false;
        }
        return ((entry.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) &&
               ((entry.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) && ((entry.fVirt & FALT) != 0) == alt;
    }
    // Character entries match the translated character; Shift and Ctrl are part of the code.
    if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR)
    {
        return false;
    }
    return entry.key == static_cast<WORD>(msg.wParam) && ((entry.fVirt & FALT) != 0) == alt;
}

} // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (entries == nullptr || count <= 0)
    {
        return nullptr;
    }
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    std::uintptr_t value = reg.next++;
    reg.tables[value].assign(entries, entries + count);
    return reinterpret_cast<HACCEL>(value);
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    return reg.tables.erase(reinterpret_cast<std::uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    auto it = reg.tables.find(reinterpret_cast<std::uintptr_t>(table));
    if (it == reg.tables.end())
    {
        return 0;
    }
    int total = static_cast<int>(it->second.size());
    if (entries == nullptr)
    {
        return total;
    }
    // A null buffer returns the full count; otherwise at most count entries are copied, and an
    // unknown handle gives 0.
    int n = std::min(total, count);
    for (int i = 0; i < n; ++i)
    {
        entries[i] = it->second[static_cast<std::size_t>(i)];
    }
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg)
{
    if (msg == nullptr || !IsWindow(hwnd))
    {
        return 0;
    }
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR &&
        msg->message != WM_SYSCHAR)
    {
        return 0;
    }
    std::optional<WORD> command;
    {
        auto& reg = Reg();
        std::lock_guard lock(reg.mutex);
        auto it = reg.tables.find(reinterpret_cast<std::uintptr_t>(table));
        if (it == reg.tables.end())
        {
            return 0;
        }
        // The first matching entry wins, so a later duplicate key never fires.
        for (const ACCEL& entry : it->second)
        {
            if (Matches(entry, *msg))
            {
                command = entry.cmd;
                break;
            }
        }
    }
    if (!command)
    {
        return 0;
    }
    if (HMENU menu = GetMenu(hwnd))
    {
        // The owner brings its menu up to date first, so a command it has just disabled is not
        // sent.
        SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        UINT state = GetMenuState(menu, *command, MF_BYCOMMAND);
        // A state of -1 means the command has no menu item, which does not block it; a greyed or
        // disabled item is swallowed, returning 1 with no WM_COMMAND.
        if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) != 0)
        {
            return 1;
        }
    }
    if (!IsWindowEnabled(hwnd))
    {
        return 1;
    }
    // A high word of 1 in wParam marks the command as coming from an accelerator, not a menu.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(*command, 1), 0);
    return 1;
}

} // namespace win
