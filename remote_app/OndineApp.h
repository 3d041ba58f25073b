#pragma once

// Ondine's application object: the single-instance rule, the converter search and the one
// converter object every window of the program reaches through it.

#include "converter_link/OndineMixerInterface.h"
#include "platform/framework/App.h"
#include "platform/ui/gdi/GdiTypes.h"

class COndineApp : public CWinApp
{
    DECLARE_MESSAGE_MAP()

public:
    COndineApp();
    ~COndineApp() override;

    win::BOOL InitInstance() override;
    win::BOOL IsIdleMessage(win::MSG* msg) override;

    // The converter chosen at start-up; null when no link was found. Owned here.
    COndineMixerInterface* m_pOndineMixerIF = nullptr;

    // Start-up found another Ondine, brought it forward and ended this one.
    bool FoundRunningOndine() const { return m_bFoundRunningOndine; }

protected:
    void OnAppAbout();

private:
    bool m_bFoundRunningOndine = false;
};

// The application object, once the program (or a test) has made one.
COndineApp* GetOndineApp();

// The digital page's coloured status fields; made at start-up and kept for the whole run.
extern win::HBRUSH StatusBrushRed;
extern win::HBRUSH StatusBrushYellow;
extern win::HBRUSH StatusBrushGreen;

// The next top-level window in Z order after `after` (from the top when null) whose title is not
// empty and begins with `prefix`, case-sensitively; null when there is none.
win::HWND FindWindowByTitlePrefix(const char* prefix, win::HWND after);
