#include "platform/testing/MessageLoop.h"

#include <set>
#include <utility>

#include "platform/time/Clock.h"
#include "platform/ui/Window.h"

namespace win::testing
{

bool RunUntil(const std::function<bool()>& condition, DWORD maxMs)
{
    Micros deadline = GetClock().Now() + MillisToMicros(maxMs);
    for (;;)
    {
        if (condition())
        {
            return true;
        }
        MSG msg;
        GetClock().RunDue();
        bool got = false;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        {
            got = true;
            if (msg.message == WM_QUIT)
            {
                return condition();
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            if (condition())
            {
                return true;
            }
            // Handlers that let time pass can keep the queue full for ever (a timer whose
            // handler outlasts its period is due again each time it returns).
            if (GetClock().Now() >= deadline)
            {
                return condition();
            }
        }
        if (GetClock().Now() >= deadline)
        {
            return condition();
        }
        if (!got)
        {
            WaitMessageUntil(deadline);
        }
    }
}

void RunFor(DWORD ms)
{
    Micros end = GetClock().Now() + MillisToMicros(ms);
    RunUntil([end] { return GetClock().Now() >= end; }, ms);
    RunPending(); // what falls due at the very end belongs to the period
}

void RunPending()
{
    // Each timer fires at most once here: one whose handler outlasts its period is due again as
    // soon as it returns, and timers come last, so a repeat means nothing else is left. The
    // repeat stays queued for whatever runs next.
    std::set<std::pair<HWND, WPARAM>> timersFired;
    MSG msg;
    GetClock().RunDue();
    while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD))
    {
        if (msg.message == WM_TIMER && timersFired.count({msg.hwnd, msg.wParam}) != 0)
        {
            break;
        }
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        {
            break;
        }
        if (msg.message == WM_TIMER)
        {
            timersFired.insert({msg.hwnd, msg.wParam});
        }
        DispatchMessage(&msg);
    }
}

namespace
{

const char* RecordingClass()
{
    static const char* name = [] {
        WNDCLASS wc;
        wc.lpszClassName = "PlatformTestingRecorder";
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return DefWindowProc(hwnd, message, wParam, lParam);
        };
        wc.cbWndExtra = sizeof(void*);
        RegisterClass(&wc);
        return "PlatformTestingRecorder";
    }();
    return name;
}

} // namespace

RecordingWindow::RecordingWindow()
{
    m_hwnd = CreateWindowEx(0, RecordingClass(), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, 0, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtr(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingWindow::Proc));
}

RecordingWindow::~RecordingWindow()
{
    if (IsWindow(m_hwnd))
    {
        SetWindowLongPtr(m_hwnd, GWLP_WNDPROC, 0);
        DestroyWindow(m_hwnd);
    }
}

LRESULT RecordingWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtr(hwnd, 0));
    if (self == nullptr)
    {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    self->m_messages.push_back(msg);
    if (self->onMessage)
    {
        return self->onMessage(message, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::vector<MSG> RecordingWindow::Messages() const { return m_messages; }

std::size_t RecordingWindow::Count(UINT message) const
{
    std::size_t n = 0;
    for (const auto& msg : m_messages)
    {
        n += msg.message == message ? 1 : 0;
    }
    return n;
}

void RecordingWindow::Clear() { m_messages.clear(); }

} // namespace win::testing
