#pragma once

// KIV_CPL's application object: the command line ("-exit", "-asio", "-hide"), one running
// panel per user (a named mutex marks it), the hand-over from a later start to the running one,
// and the single-document template that makes the main frame, the empty document and the view.

#include "platform/framework/App.h"

// Marks the running panel; only its existence carries meaning.
inline constexpr char KIV_CPL_MUTEX_NAME[] = "734EB08A-7DFA-48ad-B254-2719FB6F8CE8";

class CKIV_CPLApp : public CWinApp
{
    DECLARE_DYNAMIC(CKIV_CPLApp)
    DECLARE_MESSAGE_MAP()

public:
    CKIV_CPLApp();
    ~CKIV_CPLApp() override;

    win::BOOL InitInstance() override;
    void OnAppAbout();

    // "-asio" was given; the view reads it when it selects its first page.
    bool m_bStartOnAsioPage = false;
    win::HANDLE m_hSingleInstanceMutex = nullptr;
    win::HICON m_hNotifyAreaIcon = nullptr;

private:
    // A later start: bring the running panel forward and pass "-asio" on.
    void HandOverToFirstInstance();
};

extern CKIV_CPLApp theApp;
