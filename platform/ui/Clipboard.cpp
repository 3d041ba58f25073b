#include "platform/ui/Clipboard.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/sync/Thread.h"
#include "platform/ui/Window.h"

namespace win
{

namespace
{

struct Block
{
    std::vector<unsigned char> bytes;
    int locks = 0;
    bool ownedByClipboard = false;
};

struct ClipboardState
{
    std::mutex mutex;
    // Handles are the blocks' addresses; only those in the map are live, so a stale or made-up
    // handle is refused instead of being dereferenced.
    std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> formats;
    int failAllocs = 0;
    bool heldElsewhere = false;
};

ClipboardState& State()
{
    static auto* state = new ClipboardState;
    return *state;
}

Block* FindLocked(ClipboardState& state, HGLOBAL memory)
{
    auto it = state.blocks.find(memory);
    return it == state.blocks.end() ? nullptr : it->second.get();
}

void FreeFormatsLocked(ClipboardState& state)
{
    for (auto& [format, memory] : state.formats)
    {
        state.blocks.erase(memory);
    }
    state.formats.clear();
}

bool OpenedByCallerLocked(const ClipboardState& state)
{
    return state.open && state.openThread == GetCurrentThreadId();
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.failAllocs > 0)
    {
        --state.failAllocs;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
    if (!block)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try
    {
        // Always zeroed: GMEM_ZEROINIT only promises what is given anyway.
        block->bytes.assign(bytes, 0);
    }
    catch (const std::bad_alloc&)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    (void)flags;
    auto handle = reinterpret_cast<HGLOBAL>(block.get());
    state.blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = FindLocked(state, memory);
    if (block == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    // A zero-byte block still has an address to hand out.
    static unsigned char empty = 0;
    return block->bytes.empty() ? &empty : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = FindLocked(state, memory);
    if (block == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks == 0)
    {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    --block->locks;
    if (block->locks == 0)
    {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = FindLocked(state, memory);
    if (block == nullptr || block->ownedByClipboard)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    state.blocks.erase(memory);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Block* block = FindLocked(state, memory);
    if (block == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->bytes.size();
}

BOOL OpenClipboard(HWND owner)
{
    if (owner != nullptr && !IsWindow(owner))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.heldElsewhere)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (state.open && !(state.openThread == GetCurrentThreadId() && state.openWindow == owner))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    state.open = true;
    state.openThread = GetCurrentThreadId();
    state.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenedByCallerLocked(state))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    state.open = false;
    state.openThread = 0;
    state.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenedByCallerLocked(state))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    FreeFormatsLocked(state);
    state.owner = state.openWindow;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenedByCallerLocked(state))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Data rendered on request (a null handle) is not offered: every caller hands over its bytes.
    Block* block = FindLocked(state, memory);
    if (format == 0 || block == nullptr || block->ownedByClipboard)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto it = state.formats.find(format);
    if (it != state.formats.end())
    {
        state.blocks.erase(it->second);
        state.formats.erase(it);
    }
    block->ownedByClipboard = true;
    block->locks = 0;
    state.formats[format] = memory;
    return memory;
}

HANDLE GetClipboardData(UINT format)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenedByCallerLocked(state))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto it = state.formats.find(format);
    if (it == state.formats.end())
    {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.formats.count(format) != 0 ? TRUE : FALSE;
}

HWND GetOpenClipboardWindow()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.open ? state.openWindow : nullptr;
}

HWND GetClipboardOwner()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.owner != nullptr && !IsWindow(state.owner))
    {
        state.owner = nullptr;
    }
    return state.owner;
}

namespace testing
{

void FailNextGlobalAllocs(int count)
{
    std::lock_guard lock(State().mutex);
    State().failAllocs = count;
}

void SetClipboardHeldElsewhere(bool busy)
{
    std::lock_guard lock(State().mutex);
    State().heldElsewhere = busy;
}

void ResetClipboard()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    FreeFormatsLocked(state);
    state.open = false;
    state.openThread = 0;
    state.openWindow = nullptr;
    state.owner = nullptr;
    state.failAllocs = 0;
    state.heldElsewhere = false;
}

} // namespace testing

} // namespace win
