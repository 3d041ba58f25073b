#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Message.h"

namespace win::testing
{

// Pumps the calling thread's messages (dispatching them, timers included) until condition()
// holds or maxMs of clock time have passed. Returns whether the condition held.
bool RunUntil(const std::function<bool()>& condition, DWORD maxMs = 60'000);
// Pumps for exactly ms of clock time (a handler that lets time pass may take it beyond).
void RunFor(DWORD ms);
// Dispatches what is ready now without letting time pass; each timer fires at most once.
void RunPending();

// A message-only window that records every message it receives, for tests of code that posts or
// sends to a window.
class RecordingWindow
{
public:
    RecordingWindow();
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    std::vector<MSG> Messages() const;
    std::size_t Count(UINT message) const;
    void Clear();
    // Called for every message after it is recorded; its result is returned to the sender.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd = nullptr;
    std::vector<MSG> m_messages;
};

} // namespace win::testing
