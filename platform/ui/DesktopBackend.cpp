/*
 * Picks the process's desktop backend once, on first use, and keeps it in an atomic pointer that
 * is read without a lock afterwards. SelectDesktop swaps it under the same choice mutex. The
 * in-process backend lists this process's top-level windows through LocalDesktopWindows and
 * refuses every remote call. DesktopRaiseStamp hands out increasing stamps that order raises.
 */
#include "platform/ui/DesktopBackend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <unistd.h>

#include "platform/base/LastError.h"
#include "platform/time/Clock.h"
#include "platform/ui/DesktopService.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

// This process's windows only: every handle is local, so nothing is ever remote.
class ProcessDesktop final : public DesktopBackend
{
public:
    std::vector<DesktopWindowInfo> TopLevelWindows() override { return LocalDesktopWindows(); }
    bool IsRemote(HWND) override { return false; }
    std::optional<DesktopWindowInfo> Describe(HWND) override { return std::nullopt; }
    // No handle is remote here, so every call fails with the result zeroed.
    bool Call(HWND, RemoteOp, UINT, WPARAM, LPARAM, LRESULT* result) override
    {
        if (result)
        {
            *result = 0;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
};

std::mutex& ChoiceMutex()
{
    // Never freed, so Desktop() can still lock it during static destruction.
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Owned here; left to the process's end rather than destroyed by static destruction, which could
// run while another thread still asks the desktop.
std::atomic<DesktopBackend*> g_backend{nullptr};

std::unique_ptr<DesktopBackend> ChooseBackend()
{
    const char* choice = std::getenv("PLATFORM_DESKTOP");
    // By default the real clock gets the shared desktop and the virtual clock the process's own;
    // an unknown value is reported and the default kept.
    bool shared = !GetClock().IsVirtual();
    if (choice != nullptr && *choice != '\0')
    {
        if (std::strcmp(choice, "shared") == 0)
        {
            shared = true;
        }
        else if (std::strcmp(choice, "process") == 0)
        {
            shared = false;
        }
        else
        {
            std::cerr << "PLATFORM_DESKTOP: unknown desktop \"" << choice << "\"\n";
        }
    }
    if (shared)
    {
        if (auto backend = CreateSharedDesktop())
        {
            return backend;
        }
        std::cerr << "desktop: the shared desktop is not available; windows of other processes stay unseen\n";
    }
    return CreateProcessDesktop();
}

} // namespace

DesktopBackend& Desktop()
{
    // Lock-free fast path: this acquire load pairs with the release store below, so a backend seen
    // here is fully built.
    if (DesktopBackend* backend = g_backend.load(std::memory_order_acquire))
    {
        return *backend;
    }
    std::lock_guard lock(ChoiceMutex());
    // Checked again under the mutex, so two threads racing on first use build only one backend.
    if (DesktopBackend* backend = g_backend.load())
    {
        return *backend;
    }
    DesktopBackend* backend = ChooseBackend().release();
    g_backend.store(backend, std::memory_order_release);
    return *backend;
}

void SelectDesktop(std::unique_ptr<DesktopBackend> backend)
{
    std::lock_guard lock(ChoiceMutex());
    // The old backend is destroyed before the new one is published.
    delete g_backend.exchange(nullptr);
    g_backend.store(backend.release(), std::memory_order_release);
}

std::unique_ptr<DesktopBackend> CreateProcessDesktop()
{
    return std::make_unique<ProcessDesktop>();
}

std::vector<DesktopWindowInfo> LocalDesktopWindows()
{
    auto tops = TopLevelWindows();
    std::vector<DesktopWindowInfo> result;
    result.reserve(tops.size());
    DWORD pid = static_cast<DWORD>(::getpid());
    // The window objects' fields are read under the windows mutex; the list itself was taken
    // before the mutex was locked.
    std::lock_guard lock(WindowsMutex());
    for (const auto& window : tops)
    {
        DesktopWindowInfo info;
        info.handle = window->handle;
        info.processId = pid;
        info.threadId = window->threadId;
        info.title = window->text;
        info.className = window->windowClass ? window->windowClass->name : "";
        info.topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
        info.visible = (window->style & WS_VISIBLE) != 0;
        info.iconic = (window->style & WS_MINIMIZE) != 0;
        info.raisedAt = window->raisedAt;
        // The last active pop-up: the highest visible, enabled window this one owns.
        info.lastActivePopup = window->handle;
        // The first match in topmost-first order wins, so the highest such pop-up is chosen; with
        // none, the window remains its own.
        for (const auto& other : tops)
        {
            if (other->owner == window->handle && (other->style & WS_VISIBLE) &&
                !(other->style & WS_DISABLED) && !other->destroying)
            {
                info.lastActivePopup = other->handle;
                break;
            }
        }
        result.push_back(std::move(info));
    }
    return result;
}

std::uint64_t DesktopRaiseStamp()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    static std::atomic<std::uint64_t> last{0};
    // Strictly increasing within the process, so two raises in one clock tick keep their order.
    std::uint64_t stamp =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(now.tv_nsec);
    std::uint64_t previous = last.load();
    // E.g. with last at 500, a clock reading of 500 or 499 stores 501, while a reading of 600
    // stores 600. A failed exchange reloads previous and tries again.
    while (!last.compare_exchange_weak(previous, stamp > previous ? stamp : previous + 1))
    {
    }
    // After a successful exchange, previous still holds the replaced value, so this recomputes
    // exactly the stamp stored.
    return stamp > previous ? stamp : previous + 1;
}

void NoteTopLevelWindowCreated()
{
    // Forces the backend choice, so a process that creates a window has its desktop in place.
    Desktop();
}

} // namespace win
