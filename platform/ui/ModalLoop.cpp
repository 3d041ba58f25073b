/*
 * Runs the modal message loop and keeps a process-wide list of idle hooks. RunModalLoop checks
 * `done` and whether the window or owner is gone before each message, removes one message, and
 * dispatches it unless `preTranslate` takes it. When the queue is empty, it sends WM_ENTERIDLE
 * once, then runs the hooks, and waits only if nothing changed. Hooks sit under a mutex, keyed by
 * increasing tokens. The loop copies them before calling any. A per-thread counter records how
 * deeply loops nest.
 */
#include "platform/ui/ModalLoop.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/Window.h"

namespace win
{
namespace
{

struct Hooks
{
    std::mutex mutex;
    // Tokens only grow, so iterating the map in reverse gives the newest hook first.
    std::map<int, std::shared_ptr<ModalIdleHook>> hooks;
    int next = 1;
};

Hooks& Reg()
{
    static auto* hooks = new Hooks;
    return *hooks;
}

thread_local int t_depth = 0;

// Runs the hooks newest first; false when there is none.
bool RunIdleHooks(HWND window)
{
    // The hooks are copied under the lock and called after it is released, so a hook may add or
    // remove hooks, or open a nested modal loop, without blocking on the mutex.
    std::vector<std::shared_ptr<ModalIdleHook>> hooks;
    {
        auto& reg = Reg();
        std::lock_guard lock(reg.mutex);
        for (auto it = reg.hooks.rbegin(); it != reg.hooks.rend(); ++it)
        {
            hooks.push_back(it->second);
        }
    }
    for (auto& hook : hooks)
    {
        // A hook that answers the box usually destroys it; the remaining hooks are then skipped.
        if (!IsWindow(window))
        {
            break;
        }
        (*hook)(window);
    }
    return !hooks.empty();
}

bool Gone(const ModalLoopOptions& options)
{
    return (options.window && !IsWindow(options.window)) || (options.owner && !IsWindow(options.owner));
}

} // namespace

ModalLoopEnd RunModalLoop(const ModalLoopOptions& options)
{
    ++t_depth;
    // Decrements on every return path, so ModalLoopDepth stays right after any exit.
    struct DepthGuard
    {
        ~DepthGuard() { --t_depth; }
    } guard;
    bool idleSent = false;
    for (;;)
    {
        if (options.done && options.done())
        {
            return ModalLoopEnd::Done;
        }
        if (Gone(options))
        {
            return ModalLoopEnd::WindowDestroyed;
        }
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        {
            if (options.sendEnterIdle && !idleSent && options.owner)
            {
                // Once per idle period, as the system does, so an owner doing idle work in
                // WM_ENTERIDLE is not spun.
                idleSent = true;
                SendMessage(options.owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(options.window));
                continue;
            }
            if (RunIdleHooks(options.window))
            {
                // If a hook ended the loop or queued a message, the loop goes round again, because
                // WaitMessage would block with work pending.
                if ((options.done && options.done()) || Gone(options) ||
                    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD))
                {
                    continue;
                }
            }
            WaitMessage();
            continue;
        }
        idleSent = false;
        if (msg.message == WM_QUIT)
        {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return ModalLoopEnd::Quit;
        }
        if (options.preTranslate && options.preTranslate(msg))
        {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

int AddModalIdleHook(ModalIdleHook hook)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    // The first token is 1. Removing a token twice, or an unknown one, erases nothing.
    int token = reg.next++;
    reg.hooks[token] = std::make_shared<ModalIdleHook>(std::move(hook));
    return token;
}

void RemoveModalIdleHook(int token)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    reg.hooks.erase(token);
}

int ModalLoopDepth() { return t_depth; }

} // namespace win
