/*
 * Each TestWindow creates one window of a class registered once, and stores its own address in the
 * window's first extra word so the shared Proc can find it. Each message Proc handles for a known
 * object is logged first; onMessage only watches, answer may end the call, then hitTest and
 * onPaint apply, else the default procedure answers.
 */
#pragma once

// A window of a test class that logs its messages and answers WM_NCHITTEST as told.

#include <functional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Window.h"

namespace win
{

struct TestWindow
{
    TestWindow(DWORD style, DWORD exStyle, HWND parent, int x, int y, int w, int h, HMENU menu = nullptr,
               const char* title = "")
    {
        // The static initializer runs once, so the class is registered on the first construction
        // only.
        static bool registered = [] {
            WNDCLASS wc;
            wc.lpszClassName = "UiTestWindow";
            wc.lpfnWndProc = &TestWindow::Proc;
            wc.cbWndExtra = sizeof(void*);
            RegisterClass(&wc);
            return true;
        }();
        (void)registered;
        // Proc takes the object from here at WM_NCCREATE, before the pointer is stored; messages
        // sent earlier go to DefWindowProc unlogged.
        s_creating = this;
        hwnd = CreateWindowEx(exStyle, "UiTestWindow", title, style, x, y, w, h, parent, menu, nullptr, nullptr);
        s_creating = nullptr;
    }
    ~TestWindow()
    {
        if (IsWindow(hwnd))
        {
            // Clearing the stored pointer first sends the messages of destruction straight to
            // DefWindowProc, away from an object that is going.
            SetWindowLongPtr(hwnd, 0, 0);
            DestroyWindow(hwnd);
        }
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    std::size_t Count(UINT message) const
    {
        std::size_t n = 0;
        for (const MSG& m : log)
        {
            n += m.message == message;
        }
        return n;
    }
    MSG Last(UINT message) const
    {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
        {
            if (it->message == message)
            {
                return *it;
            }
        }
        // An empty MSG, with message zero, when none was logged.
        return MSG{};
    }

    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtr(hwnd, 0));
        if (self == nullptr && s_creating != nullptr && message == WM_NCCREATE)
        {
            self = s_creating;
            SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(self));
        }
        if (self == nullptr)
        {
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        MSG m{};
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        self->log.push_back(m);
        if (self->onMessage)
        {
            self->onMessage(message, wParam, lParam);
        }
        if (LRESULT answer = 0; self->answer && self->answer(message, wParam, lParam, answer))
        {
            return answer;
        }
        // A hitTest of zero means no fixed answer.
        if (message == WM_NCHITTEST && self->hitTest != 0)
        {
            return self->hitTest;
        }
        if (message == WM_PAINT && self->onPaint)
        {
            return self->onPaint();
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    HWND hwnd = nullptr;
    std::vector<MSG> log;
    LRESULT hitTest = 0;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
    // Answers a message itself when it returns true, with the result it set.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> answer;
    std::function<LRESULT()> onPaint;
    // Non-null only while the constructor is inside CreateWindowEx.
    static inline TestWindow* s_creating = nullptr;
};

} // namespace win
