#pragma once

// KIV_CPL's one view: the page tree on the left and the six settings pages to its right, one
// visible at a time. The view also carries the panel's link to the driver: it opens and closes
// the global CDrv, owns the notificator that turns the driver's event into WM_DRIVER_EVENT,
// listens for arrivals and removals of the driver's device interface, and turns both into
// refreshes of the pages.

#include "control_panel/DialogPage.h"
#include "control_panel/DlgPgASIOSettings.h"
#include "control_panel/DlgPgChannels.h"
#include "control_panel/DlgPgDevices.h"
#include "control_panel/DlgPgStreams.h"
#include "control_panel/DlgPgSynchronisation.h"
#include "driver_client/Kiv1394Notificator.h"
#include "platform/devices/DeviceNotification.h"
#include "platform/framework/FormView.h"
#include "platform/framework/ImageList.h"

// Posted by the notificator's worker each time the driver signals its event.
constexpr win::UINT WM_DRIVER_EVENT = win::WM_APP + 2;

// A page's code, kept in the top byte of its tree item's data.
constexpr win::DWORD PAGE_SETTINGS = 0x11;
constexpr win::DWORD PAGE_DEVICES = 0x12;
constexpr win::DWORD PAGE_INPUT_CHANNELS = 0x13;
constexpr win::DWORD PAGE_OUTPUT_CHANNELS = 0x14;
constexpr win::DWORD PAGE_STREAMS = 0x16;
constexpr win::DWORD PAGE_SYNCHRONISATION = 0x18;

// The driver event types (EvtType_...) come with the driver records; only a restart of the
// streams and a changed domain configuration refresh the pages.

class CKIV_CPLView : public CFormView
{
    DECLARE_DYNCREATE(CKIV_CPLView)
    DECLARE_MESSAGE_MAP()

public:
    // Events taken from the driver in one WM_DRIVER_EVENT; more wait for the next message, which
    // the view posts itself, so a driver that never runs dry cannot hold the user interface.
    static constexpr int MAX_EVENTS_PER_MESSAGE = 16;

    CKIV_CPLView();
    ~CKIV_CPLView() override;

    win::BOOL PreCreateWindow(win::CREATESTRUCT& cs) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;

    bool RegisterDriverNotification(const win::GUID& interfaceClass);
    void HideAllPages();
    void OnDriverInterfaceChange();
    // After the Devices page wrote the ranking or a device name.
    void RefreshAfterDeviceChange();
    // Every page's full refresh, in the order Devices, Input Channels, Output Channels, Streams,
    // Settings, Synchronisation.
    void RefreshAllPages();

    CTreeCtrlEx m_wndPageTree;
    win::HTREEITEM m_hItemOutputChannels = nullptr;
    win::HTREEITEM m_hItemInputChannels = nullptr;
    win::HTREEITEM m_hItemDevices = nullptr;
    win::HTREEITEM m_hItemSettings = nullptr;
    win::HTREEITEM m_hItemStreams = nullptr;
    win::HTREEITEM m_hItemSynchronisation = nullptr;
    CImageList m_imlPages;
    CDlgPgStreams m_pgStreams;
    CDlgPgChannels m_pgInputChannels;
    CDlgPgChannels m_pgOutputChannels;
    CDlgPgDevices m_pgDevices;
    CDlgPgASIOSettings m_pgAsioSettings;
    CDlgPgSynchronisation m_pgSynchronisation;
    bool m_bFirstInitialUpdate = true;
    CKiv1394Notificator m_Notificator;
    win::HDEVNOTIFY m_hDevNotify = nullptr;

protected:
    void OnTreeSelChanged(win::NMHDR* header, win::LRESULT* result);
    void OnDestroy();
    win::LRESULT OnDriverEvent(win::WPARAM wParam, win::LPARAM lParam);
    bool OnDeviceChange(win::UINT eventType, win::DWORD_PTR data);

    // Moves and, where the screen is smaller, cuts the frame so that all of it is on the screen's
    // work area.
    void KeepFrameOnScreen();
    // The page of a tree item's code and its label, or null.
    CDialogPage* PageOfCode(win::DWORD code, win::UINT* labelId);
};
