/*
 * Keeps movable memory blocks and the clipboard in one process-wide, mutex-guarded state.
 * GlobalAlloc makes a zeroed block whose handle is its own address, and GlobalLock and
 * GlobalUnlock count locks on it. SetClipboardData moves a block into the clipboard's format map;
 * from then on GlobalFree refuses it, and the clipboard frees it when the format is replaced or
 * emptied. Clipboard calls other than the queries need OpenClipboard on the same thread first.
 * When the presenter shares a desktop clipboard, CF_TEXT set here is handed to it too, and reads
 * turn to the other program's text once this process no longer owns it.
 */
#include "platform/ui/Clipboard.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/display/Presenter.h"
#include "platform/sync/Thread.h"
#include "platform/ui/Display.h"
#include "platform/ui/Window.h"

namespace win
{

namespace
{

// One allocation, owned by the map in ClipboardState, so erasing its entry frees the bytes.
struct Block
{
    std::vector<unsigned char> bytes;
    // GlobalLock adds one and GlobalUnlock takes one; SetClipboardData resets it to 0.
    int locks = 0;
    // Set once SetClipboardData takes the block; from then on GlobalFree and a second
    // SetClipboardData refuse it.
    bool ownedByClipboard = false;
};

struct ClipboardState
{
    std::mutex mutex;
    // Handles are the blocks' addresses; only those in the map are live, so a stale or made-up
    // handle is refused instead of being dereferenced.
    std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
    bool open = false;
    // Thread and window of the last successful OpenClipboard; while open is set, only this same
    // pair may open again.
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    // Window that last emptied the clipboard. It is cleared when another program takes over the
    // shared clipboard, or when GetClipboardOwner finds it destroyed.
    HWND owner = nullptr;
    // Each format maps to the clipboard-owned block holding its data, one block per format.
    std::map<UINT, HGLOBAL> formats;
    // How many coming GlobalAlloc calls fail before allocation works again.
    int failAllocs = 0;
    bool heldElsewhere = false;
};

ClipboardState& State()
{
    // Allocated once and never freed, so calls made during static destruction still find the state
    // and its mutex.
    static auto* state = new ClipboardState;
    return *state;
}

Block* FindLocked(ClipboardState& state, HGLOBAL memory)
{
    auto it = state.blocks.find(memory);
    return it == state.blocks.end() ? nullptr : it->second.get();
}

// Erasing each format's block frees its bytes. Any handle GetClipboardData gave out then stops
// being live, and later Global* calls on it fail with ERROR_INVALID_HANDLE.
void FreeFormatsLocked(ClipboardState& state)
{
    for (auto& [format, memory] : state.formats)
    {
        state.blocks.erase(memory);
    }
    state.formats.clear();
}

// Only the opening thread counts; another thread is treated as not having the clipboard open even
// while it is open.
bool OpenedByCallerLocked(const ClipboardState& state)
{
    return state.open && state.openThread == GetCurrentThreadId();
}

// A new block, or null (last error set) when memory runs out.
HGLOBAL NewBlockLocked(ClipboardState& state, SIZE_T bytes)
{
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
    // The handle is the block's heap address, which stays unique while the map entry keeps the
    // block alive.
    auto handle = reinterpret_cast<HGLOBAL>(block.get());
    state.blocks.emplace(handle, std::move(block));
    return handle;
}

// The desktop's clipboard when the display has one shared with other programs (X11), else null
// and the clipboard stays the process's own.
display::Presenter* SharedClipboard()
{
    display::Presenter* presenter = GetPresenter();
    return presenter != nullptr && presenter->HasSharedClipboard() ? presenter : nullptr;
}

// Once another program owns the desktop's clipboard, what this process put there is gone.
void ForgetIfTakenOverLocked(ClipboardState& state, display::Presenter* shared)
{
    if (shared != nullptr && !shared->OwnsClipboard())
    {
        FreeFormatsLocked(state);
        state.owner = nullptr;
    }
}

// CF_TEXT's bytes up to their terminator, within the block.
std::string TextOfBlockLocked(ClipboardState& state, HGLOBAL memory)
{
    const Block* block = FindLocked(state, memory);
    if (block == nullptr)
    {
        return {};
    }
    const auto* bytes = reinterpret_cast<const char*>(block->bytes.data());
    // strnlen stops at the block's end, so a block with no terminator yields all its bytes and
    // nothing past them; e.g. the 5 bytes a, b, 0, c, d give "ab".
    return std::string(bytes, ::strnlen(bytes, block->bytes.size()));
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Checked before any allocation: with failAllocs at 2, the next two calls return null and the
    // third allocates.
    if (state.failAllocs > 0)
    {
        --state.failAllocs;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    (void)flags;
    return NewBlockLocked(state, bytes);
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
    // Even a zero-byte block gets a non-null address, so null alone marks failure.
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
        // Reaching zero reports FALSE with NO_ERROR, so callers must read the last error to tell
        // this from a failure. E.g. after two locks, the first unlock gives TRUE, the second FALSE
        // with NO_ERROR, and a third ERROR_NOT_LOCKED.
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
    // Failure returns the handle itself; a block already given to the clipboard stays the
    // clipboard's to free.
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
    // A null owner is allowed; a non-null one must be a live window, checked before the lock is
    // taken.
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
    // The same thread reopening with the same window succeeds again. The same thread with another
    // window, or any other thread, is refused.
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
    // One close ends the open, however many times the same caller opened it.
    state.open = false;
    state.openThread = 0;
    state.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    auto& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (!OpenedByCallerLocked(state))
        {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        FreeFormatsLocked(state);
        // The opener becomes the owner; this is null when OpenClipboard was given no window.
        state.owner = state.openWindow;
    }
    // What this program offered other programs is gone with it.
    if (display::Presenter* shared = SharedClipboard())
    {
        shared->ReleaseClipboard();
    }
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    auto& state = State();
    std::string text;
    {
        std::lock_guard lock(state.mutex);
        if (!OpenedByCallerLocked(state))
        {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        // Data rendered on request (a null handle) is not offered: every caller hands over its bytes.
        Block* block = FindLocked(state, memory);
        // A format of 0, a handle that is not a live block, or one the clipboard already holds is
        // refused, and the caller keeps the memory.
        if (format == 0 || block == nullptr || block->ownedByClipboard)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto it = state.formats.find(format);
        if (it != state.formats.end())
        {
            // Replacing a format frees the block it held before, which cannot be the new block,
            // since clipboard-held blocks were refused above.
            state.blocks.erase(it->second);
            state.formats.erase(it);
        }
        block->ownedByClipboard = true;
        // Outstanding locks are dropped, because the block is now the clipboard's.
        block->locks = 0;
        state.formats[format] = memory;
        if (format != CF_TEXT)
        {
            return memory;
        }
        // Only CF_TEXT goes on to the shared clipboard. Its bytes are copied out under the lock,
        // so the presenter call below works on a string and not on the block.
        text = TextOfBlockLocked(state, memory);
    }
    // Other programs get the text from here on; if another takes the clipboard at the same
    // moment, theirs wins, as it would a moment later.
    if (display::Presenter* shared = SharedClipboard())
    {
        shared->OwnClipboardText(text);
    }
    return memory;
}

HANDLE GetClipboardData(UINT format)
{
    auto& state = State();
    // Queried before the mutex is taken.
    display::Presenter* shared = SharedClipboard();
    {
        std::lock_guard lock(state.mutex);
        if (!OpenedByCallerLocked(state))
        {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        ForgetIfTakenOverLocked(state, shared);
        // The local map answers when there is no shared clipboard, when this process still owns
        // it, or for any format but CF_TEXT. Only CF_TEXT from another program goes further.
        if (shared == nullptr || shared->OwnsClipboard() || format != CF_TEXT)
        {
            auto it = state.formats.find(format);
            if (it == state.formats.end())
            {
                SetLastError(ERROR_NOT_FOUND);
                return nullptr;
            }
            return it->second;
        }
    }
    // Another program's text, asked for without the lock: the answer may take a moment.
    const std::optional<std::string> text = shared->ReadOtherClipboardText();
    // The other program's text replaces every format held here, even if the state changed while
    // the mutex was released.
    std::lock_guard lock(state.mutex);
    if (!text)
    {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    FreeFormatsLocked(state);
    // One byte more than the text, and the block starts zeroed, so the copy leaves a terminator;
    // e.g. "hi" makes the 3 bytes h, i, 0.
    HGLOBAL memory = NewBlockLocked(state, text->size() + 1);
    if (memory == nullptr)
    {
        // NewBlockLocked has already set the last error, and the formats freed above stay gone,
        // leaving the clipboard empty.
        return nullptr;
    }
    Block* block = FindLocked(state, memory);
    std::memcpy(block->bytes.data(), text->data(), text->size());
    block->ownedByClipboard = true;
    state.formats[CF_TEXT] = memory;
    return memory;
}

// Unlike GetClipboardData, this does not need the clipboard open.
BOOL IsClipboardFormatAvailable(UINT format)
{
    auto& state = State();
    display::Presenter* shared = SharedClipboard();
    {
        std::lock_guard lock(state.mutex);
        ForgetIfTakenOverLocked(state, shared);
        if (shared == nullptr || shared->OwnsClipboard())
        {
            return state.formats.count(format) != 0 ? TRUE : FALSE;
        }
    }
    // Another program's clipboard offers text when it hands some over.
    return format == CF_TEXT && shared->ReadOtherClipboardText().has_value() ? TRUE : FALSE;
}

HWND GetOpenClipboardWindow()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Null when the clipboard is closed, and also while it is open with no window.
    return state.open ? state.openWindow : nullptr;
}

HWND GetClipboardOwner()
{
    auto& state = State();
    display::Presenter* shared = SharedClipboard();
    std::lock_guard lock(state.mutex);
    ForgetIfTakenOverLocked(state, shared);
    // An owner destroyed since it emptied the clipboard is forgotten here, so no stale handle is
    // returned.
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

// Also clears both test settings; blocks from GlobalAlloc that never went to the clipboard stay
// allocated.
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
