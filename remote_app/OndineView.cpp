/*
 * Creates the analog and digital pages as tabs, raises the system timer resolution and starts two
 * window timers. Each tick reads the converter's model and connection status, services the
 * converter, and passes the tick on to the visible page. A model change lays the pages out again
 * and a status change writes the frame's status pane. On destroy, the timers and the resolution
 * are stopped only after the tab view has deleted the pages.
 */
#include "remote_app/OndineView.h"

#include "platform/time/TimerResolution.h"
#include "remote_app/AnalogPage.h"
#include "remote_app/DigitalPage.h"
#include "remote_app/MainFrm.h"
#include "remote_app/OndineApp.h"
#include "remote_app/res/IoPageIds.h"
#include "remote_app/res/ProgramIds.h"

namespace
{
// The same value goes to timeBeginPeriod and timeEndPeriod, and the two must match for the request
// to be undone.
constexpr win::UINT TIMER_RESOLUTION_MS = 16;

// Null for any other value, so an unknown status is still stored but leaves the status pane as it
// was.
const char* StatusText(win::BYTE status)
{
    switch (status)
    {
    case CONNECTION_STATUS_CONNECTED:
        return "Connected";
    case CONNECTION_STATUS_DISCONNECTED:
        return "DISCONNECTED";
    case CONNECTION_STATUS_RESETTING:
        return "RESETTING...";
    default:
        return nullptr;
    }
}
} // namespace

IMPLEMENT_DYNCREATE(COndineView, CTabView)

// No WM_CREATE entry: CTabView::CreateEx runs OnCreate once the control's window exists.
const MessageMapEntry COndineView::s_messageEntries[] = {
    OnWmTimer<&COndineView::OnTimer>(),
    OnWmDestroy<&COndineView::OnDestroy>(),
};
IMPLEMENT_MESSAGE_MAP(COndineView, CTabView)

COndineView::COndineView() = default;

COndineView::~COndineView() = default;

int COndineView::OnCreate(win::CREATESTRUCT* cs)
{
    if (CTabView::OnCreate(cs) == -1)
    {
        return -1;
    }
    // Registers this view with a CMainFrame parent; any other frame is left alone.
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame()))
    {
        frame->m_pView = this;
    }
    COndineApp* app = GetOndineApp();
    // Read once: the view keeps using the converter object chosen at start-up, or none.
    m_pOndineMixerIF = app != nullptr ? app->m_pOndineMixerIF : nullptr;
    CreateTabFont();

    auto* analog = new CAnalogPage();
    if (!analog->Create(IDD_ANALOG_PAGE, this))
    {
        analog->DestroyWindow();
        delete analog;
        // Returning 0 keeps the view alive with no tabs and no timers, so no tick arrives and
        // OnDestroy skips timeEndPeriod.
        return 0;
    }
    m_pAnalogPage = analog;
    auto* digital = new CDigitalPage();
    if (!digital->Create(IDD_DIGITAL_PAGE, this))
    {
        digital->DestroyWindow();
        delete digital;
        // The analog page never becomes a tab: nobody calls it, and it goes with the view.
        KeepUntilDestroyed(m_pAnalogPage);
        m_pAnalogPage = nullptr;
        return 0;
    }
    m_pDigitalPage = digital;

    AddPage("Analog I/O", TAB_ID_ANALOG, m_pAnalogPage);
    AddPage("Digital I/O && Settings", TAB_ID_DIGITAL, m_pDigitalPage);
    // m_nConnection starts at 0xFFFF, so this first call with 0 always reaches LayOutPages.
    SetDevice(0);

    // The resolution is raised before the timers start; m_bTimersRunning records that OnDestroy
    // must undo it.
    win::timeBeginPeriod(TIMER_RESOLUTION_MS);
    SetTimer(ID_TIMER_FAST, TIMER_FAST_PERIOD_MS);
    SetTimer(ID_TIMER_SLOW, TIMER_SLOW_PERIOD_MS);
    m_bTimersRunning = true;
    return 0;
}

void COndineView::SetDevice(win::WORD index)
{
    if (index == m_nConnection)
    {
        return;
    }
    m_nConnection = index;
    LayOutPages();
}

// Both pages get the stored index, also when only the model changed; the view's SetDevice skips a
// repeated index, but this does not.
void COndineView::LayOutPages()
{
    if (m_pAnalogPage != nullptr)
    {
        m_pAnalogPage->SetDevice(m_nConnection);
    }
    if (m_pDigitalPage != nullptr)
    {
        m_pDigitalPage->SetDevice(m_nConnection);
    }
}

void COndineView::OnTimer(win::UINT_PTR id)
{
    if (m_pOndineMixerIF != nullptr)
    {
        // Both reads show what the previous Service stored: the pane lags one tick behind.
        win::BYTE model = m_nModel;
        m_pOndineMixerIF->GetDeviceID(&model);
        if (model != m_nModel)
        {
            m_nModel = model;
            LayOutPages();
        }
        win::BYTE status = m_nConnectionStatus;
        m_pOndineMixerIF->GetConnectionStatus(&status);
        if (status != m_nConnectionStatus)
        {
            m_nConnectionStatus = status;
            const char* text = StatusText(status);
            auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
            if (text != nullptr && frame != nullptr)
            {
                frame->SetStatusText(text);
            }
        }
        // When Service fails the tick stops here: no page gets WM_TIMER, though the base handler
        // still runs.
        if (m_pOndineMixerIF->Service() == RESULT_OK)
        {
            // Only the selected tab's page ticks. With no selection, GetTabID gives -1, which
            // matches neither id.
            const int tabId = GetTabID(GetCurSel());
            if (tabId == TAB_ID_ANALOG && m_pAnalogPage != nullptr)
            {
                m_pAnalogPage->SendMessage(win::WM_TIMER, id);
            }
            else if (tabId == TAB_ID_DIGITAL && m_pDigitalPage != nullptr)
            {
                m_pDigitalPage->SendMessage(win::WM_TIMER, id);
            }
        }
    }
    CTabView::OnTimer(id);
}

void COndineView::OnDestroy()
{
    // The base handler deletes both pages, so the pointers are cleared right after it.
    CTabView::OnDestroy();
    m_pAnalogPage = nullptr;
    m_pDigitalPage = nullptr;
    if (m_bTimersRunning)
    {
        KillTimer(ID_TIMER_FAST);
        KillTimer(ID_TIMER_SLOW);
        win::timeEndPeriod(TIMER_RESOLUTION_MS);
        m_bTimersRunning = false;
    }
}
