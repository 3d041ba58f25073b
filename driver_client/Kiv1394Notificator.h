#pragma once

// Turns the driver's event signal into a window message: opens a control-device handle of its
// own, registers an auto-reset event on it and runs one worker thread that posts the configured
// message each time the driver signals. The receiver then drains the queued events with
// GetNextEvent on this object (the driver queues events per registering handle).

#include <memory>

#include "driver_client/Kiv1394Driver.h"

class CKiv1394Notificator : public CKiv1394Driver
{
public:
    CKiv1394Notificator();
    // Stops a worker that still runs before anything it uses goes away.
    ~CKiv1394Notificator() override;

    void SetTarget(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::DWORD Start(const char* name = KIV_DRIVER_GUID_TEXT);
    win::DWORD Stop();

    // A worker was started and not yet stopped.
    bool IsRunning() const { return m_hThread != nullptr; }

protected:
    struct WorkerState;
    static unsigned WorkerThread(void* argument);
    void PostTargetLocked();

    win::HWND m_hTargetWnd = nullptr;
    win::UINT m_uMessage = 0;
    win::WPARAM m_wParam = 0;
    win::LPARAM m_lParam = 0;
    win::HANDLE m_hThread = nullptr;
    win::HANDLE m_hStopEvent = nullptr;
    win::HANDLE m_hDriverEvent = nullptr;
    // What the worker uses: both events, the lock and the way back to this object. Shared with
    // the worker, so a worker that did not end within the join time-out still finds it intact
    // after this object is gone.
    std::shared_ptr<WorkerState> m_pWorkerState;
};
