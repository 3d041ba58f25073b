#pragma once

// The modal loop of dialogs and message boxes: it keeps dispatching every message of the thread
// (timers, painting, other windows' posts) until the modal window is done, the window or its
// owner is destroyed, or WM_QUIT arrives (which is posted again for the outer loop).

#include <functional>

#include "platform/ui/Message.h"

namespace win
{

enum class ModalLoopEnd
{
    Done,
    WindowDestroyed, // the modal window went, with its owner or alone
    Quit,
};

// WM_ENTERIDLE wParam.
constexpr WPARAM MSGF_DIALOGBOX = 0;
constexpr WPARAM MSGF_MENU = 2;

struct ModalLoopOptions
{
    HWND window = nullptr; // the modal window
    HWND owner = nullptr;
    // Checked before each message; true ends the loop.
    std::function<bool()> done;
    // Gets each message first; true when it was handled (IsDialogMessage).
    std::function<bool(MSG&)> preTranslate;
    // Sent WM_ENTERIDLE (MSGF_DIALOGBOX, window) each time the queue runs empty.
    bool sendEnterIdle = true;
};

ModalLoopEnd RunModalLoop(const ModalLoopOptions& options);

// Hooks called, on the loop's thread, each time a modal loop finds its queue empty, with the
// modal window; what tests use to answer dialogs and message boxes. Hooks run newest first.
using ModalIdleHook = std::function<void(HWND modalWindow)>;
int AddModalIdleHook(ModalIdleHook hook);
void RemoveModalIdleHook(int token);
// Number of modal loops running on the calling thread.
int ModalLoopDepth();

} // namespace win
