#include "platform/ui/Display.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/display/Presenter.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/WindowObject.h"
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

struct DisplayState
{
    std::mutex mutex;
    std::unique_ptr<display::Presenter> presenter;
    std::map<DWORD, std::unique_ptr<display::DisplayWindow>> windows;
    std::map<DWORD, Shown> shown;
    int nextSequence = 0;
};

DisplayState& State()
{
    static auto* state = new DisplayState;
    return *state;
}

void RecordShown(HWND hwnd)
{
    auto surface = GetWindowSurface(hwnd);
    if (!surface || (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) || !IsWindowVisible(hwnd))
    {
        return;
    }
    char title[256];
    GetWindowText(hwnd, title, sizeof title);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto [it, inserted] = state.shown.try_emplace(WindowValue(hwnd));
    if (inserted)
    {
        it->second.sequence = state.nextSequence++;
    }
    it->second.title = title;
    it->second.surface = surface;
}

} // namespace

void SetPresenter(std::unique_ptr<display::Presenter> presenter)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.windows.clear();
    state.presenter = std::move(presenter);
}

display::Presenter* GetPresenter()
{
    std::lock_guard lock(State().mutex);
    return State().presenter.get();
}

int PumpDisplayEvents()
{
    display::Presenter* presenter = GetPresenter();
    return presenter ? presenter->PumpEvents() : 0;
}

void PresentWindow(HWND hwnd)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top == nullptr)
    {
        return;
    }
    RecordShown(top);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.presenter)
    {
        return;
    }
    auto surface = GetWindowSurface(top);
    auto it = state.windows.find(WindowValue(top));
    if (it == state.windows.end() || !surface)
    {
        return;
    }
    it->second->Present(*surface);
}

void NotifyWindowPlacement(HWND hwnd)
{
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
    {
        return;
    }
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
    {
        return;
    }
    bool visible = IsWindowVisible(hwnd) != FALSE;
    if (visible)
    {
        RecordShown(hwnd);
    }
    char title[256];
    GetWindowText(hwnd, title, sizeof title);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.presenter)
    {
        return;
    }
    auto it = state.windows.find(WindowValue(hwnd));
    if (it == state.windows.end())
    {
        if (!visible)
        {
            return;
        }
        auto created = state.presenter->CreateDisplayWindow(title, rect.left, rect.top, rects::Width(rect),
                                                             rects::Height(rect), nullptr);
        if (!created)
        {
            return;
        }
        it = state.windows.emplace(WindowValue(hwnd), std::move(created)).first;
    }
    it->second->SetTitle(title);
    it->second->SetPlacement(rect.left, rect.top, rects::Width(rect), rects::Height(rect));
    it->second->Show(visible);
}

void NoteTopLevelWindowClosing(HWND hwnd)
{
    auto surface = GetWindowSurface(hwnd);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.windows.erase(WindowValue(hwnd));
    auto it = state.shown.find(WindowValue(hwnd));
    if (it != state.shown.end() && surface)
    {
        // Keep the last picture: the window is gone by the time the run ends.
        it->second.surface = std::make_shared<gdi::Surface>(*surface);
        it->second.closed = true;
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
            bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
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
    const char* folder = std::getenv("PLATFORM_SNAPSHOT");
    if (folder == nullptr || *folder == '\0')
    {
        return 0;
    }
    return WriteWindowSnapshots(folder);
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
