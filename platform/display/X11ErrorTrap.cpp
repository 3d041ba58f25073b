/*
 * Keeps one process-wide table, behind a mutex, of request-serial spans opened by X11ErrorTrap and
 * of windows registered with WatchOwnWindow, and installs one Xlib error handler that drops the
 * errors in a span or on a watched window. A trap notes the next serial when it opens and closes
 * its span at the next serial when it ends, so errors that arrive after the trap is gone are still
 * matched by serial. Every other error goes to the handler that was installed before.
 */
#include "platform/display/X11ErrorTrap.h"

#include <X11/Xproto.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace win::display
{

namespace
{

// A span of request serials whose errors are ignored; end 0 while its trap is open.
struct IgnoredSpan
{
    Display* display;
    unsigned long first;
    unsigned long end;
};

struct TrapState
{
    std::mutex mutex;
    std::vector<IgnoredSpan> spans;
    std::vector<std::pair<Display*, XID>> ownWindows;
    XErrorHandler previous = nullptr;
    bool installed = false;
    int ignoredErrors = 0;
};

TrapState& State()
{
    // Allocated once and never destroyed, so the handler and the traps still find it whatever the
    // order of static destruction at exit.
    static auto* state = new TrapState;
    return *state;
}

int HandleError(Display* display, XErrorEvent* error)
{
    XErrorHandler previous = nullptr;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        for (const IgnoredSpan& span : state.spans)
        {
            // A span covers serials from first up to but not including end; an open span, with end
            // 0, covers everything from first on.
            if (span.display == display && error->serial >= span.first && (span.end == 0 || error->serial < span.end))
            {
                ++state.ignoredErrors;
                return 0;
            }
        }
        const bool noWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
        if (noWindow && std::find(state.ownWindows.begin(), state.ownWindows.end(),
                                  std::pair{display, error->resourceid}) != state.ownWindows.end())
        {
            return 0;
        }
        // Copied out so that the previous handler runs after the lock is released; if it opened a
        // trap itself, it would otherwise block on this non-recursive mutex.
        previous = state.previous;
    }
    return previous != nullptr ? previous(display, error) : 0;
}

void InstallLocked(TrapState& state)
{
    if (!state.installed)
    {
        // Installed once for the process and kept: a handler installed after this one keeps
        // working, and this one passes on what it does not ignore.
        state.previous = XSetErrorHandler(&HandleError);
        state.installed = true;
    }
}

} // namespace

void WatchOwnWindow(Display* display, ::Window window)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    InstallLocked(state);
    state.ownWindows.emplace_back(display, window);
}

void ForgetOwnWindow(Display* display, ::Window window)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.ownWindows, std::pair<Display*, XID>{display, window});
}

X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display), m_first(NextRequest(display))
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    InstallLocked(state);
    // Spans the server has answered past are done with.
    const unsigned long processed = LastKnownRequestProcessed(display);
    // A span whose last serial, end minus 1, the server has processed has already had its errors
    // delivered: first 100, end 105 and processed 104 give 105 <= 105, so it is removed.
    std::erase_if(state.spans, [&](const IgnoredSpan& span)
                  { return span.display == display && span.end != 0 && span.end <= processed + 1; });
    state.spans.push_back(IgnoredSpan{display, m_first, 0});
    m_errorsBefore = state.ignoredErrors;
}

X11ErrorTrap::~X11ErrorTrap()
{
    const unsigned long end = NextRequest(m_display);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    for (auto it = state.spans.begin(); it != state.spans.end(); ++it)
    {
        if (it->display == m_display && it->first == m_first && it->end == 0)
        {
            if (end == m_first)
            {
                state.spans.erase(it); // no request was made inside
            }
            else
            {
                it->end = end;
            }
            break;
        }
    }
}

bool X11ErrorTrap::Sync()
{
    XSync(m_display, False);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // True when the shared count of span-ignored errors has not moved since the trap opened; the
    // XSync above makes the server report the errors of every request made so far. Errors on
    // watched windows are not counted.
    return state.ignoredErrors == m_errorsBefore;
}

} // namespace win::display
