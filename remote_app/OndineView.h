#pragma once

// The program's only view: a tab view with the analog I/O page and the digital I/O and settings
// page. It owns the program's clock: two window timers whose ticks service the converter object
// and, when that succeeded, go on to the visible page. It also follows the converter's model
// and connection status and tells the pages of connection changes.

#include "converter_link/OndineMixerInterface.h"
#include "remote_app/TabView.h"

class CAnalogPage;
class CDigitalPage;

// The view's timers; the visible page gets WM_TIMER with the same id.
inline constexpr win::UINT_PTR ID_TIMER_FAST = 1;
inline constexpr win::UINT_PTR ID_TIMER_SLOW = 2;
inline constexpr win::UINT TIMER_FAST_PERIOD_MS = 16;
inline constexpr win::UINT TIMER_SLOW_PERIOD_MS = 250;

class COndineView : public CTabView
{
    DECLARE_DYNCREATE(COndineView)
    DECLARE_MESSAGE_MAP()

public:
    COndineView();
    ~COndineView() override;

    void OnDraw(win::HDC) override {}

    // A new connection index: the pages lay themselves out for it. The index already stored
    // changes nothing.
    void SetDevice(win::WORD index);

    // The connection index last passed to SetDevice; 0xFFFF before the first.
    win::WORD GetConnectionIndex() const { return m_nConnection; }
    CAnalogPage* GetAnalogPage() const { return m_pAnalogPage; }
    CDigitalPage* GetDigitalPage() const { return m_pDigitalPage; }

    // The status pane was written by someone else (the channel-mode command's "RESETTING..."):
    // the next tick writes the link's state again, whether or not it changed.
    void ForgetConnectionStatus() { m_nConnectionStatus = 255; }

    int OnCreate(win::CREATESTRUCT* cs) override;
    void OnTimer(win::UINT_PTR id);
    void OnDestroy();

private:
    void LayOutPages();

    win::BYTE m_nModel = 0;
    win::WORD m_nConnection = 0xFFFF;
    // 255 matches no status, so the first tick always writes the status pane.
    win::BYTE m_nConnectionStatus = 255;
    COndineMixerInterface* m_pOndineMixerIF = nullptr;
    CAnalogPage* m_pAnalogPage = nullptr;
    CDigitalPage* m_pDigitalPage = nullptr;
    bool m_bTimersRunning = false;
};
