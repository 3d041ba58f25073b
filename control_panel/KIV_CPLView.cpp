#include "control_panel/KIV_CPLView.h"

#include <algorithm>
#include <cstring>

#include "control_panel/Drv.h"
#include "control_panel/KIV_CPL.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/Resource.h"
#include "platform/framework/App.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/TreeView.h"

namespace
{

// Where the pages sit in the view's client area, right of the tree.
constexpr int PAGE_X = 140;
constexpr int PAGE_Y = 2;

// Interface names of this length or shorter are not the driver's.
constexpr std::size_t MIN_INTERFACE_NAME_LENGTH = 5;

// The tree images, in image-list order.
const win::UINT s_pageIcons[] = {IDI_PAGE_NONE,     IDI_PAGE_DEVICES, IDI_PAGE_SETTINGS,
                                 IDI_PAGE_CHANNELS, IDI_PAGE_STREAMS, IDI_PAGE_SYNCHRONISATION};

constexpr win::DWORD_PTR ItemData(win::DWORD code)
{
    return static_cast<win::DWORD_PTR>(code) << 24;
}

// The name of a device-interface notice, or null when the notice is not one: the type must be
// a device interface and the size must cover the fixed part; the name is read only within the
// size the notice gives.
std::size_t InterfaceNameLength(const win::DEV_BROADCAST_HDR* header)
{
    constexpr std::size_t nameOffset = offsetof(win::DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    if (header->dbch_devicetype != win::DBT_DEVTYP_DEVICEINTERFACE || header->dbch_size <= nameOffset)
    {
        return 0;
    }
    const auto* notice = reinterpret_cast<const win::DEV_BROADCAST_DEVICEINTERFACE_A*>(header);
    return ::strnlen(notice->dbcc_name, header->dbch_size - nameOffset);
}

} // namespace

IMPLEMENT_DYNCREATE(CKIV_CPLView, CFormView)

const MessageMapEntry CKIV_CPLView::s_messageEntries[] = {
    OnNotifyCode<&CKIV_CPLView::OnTreeSelChanged>(win::TVN_SELCHANGED, IDC_PAGE_TREE),
    OnWmDestroy<&CKIV_CPLView::OnDestroy>(),
    OnMessage<&CKIV_CPLView::OnDriverEvent>(WM_DRIVER_EVENT),
    OnWmDeviceChange<&CKIV_CPLView::OnDeviceChange>(),
};
IMPLEMENT_MESSAGE_MAP(CKIV_CPLView, CFormView)

CKIV_CPLView::CKIV_CPLView()
    : CFormView(IDD_MAIN_FORM), m_pgStreams(nullptr), m_pgInputChannels(0, nullptr),
      m_pgOutputChannels(1, nullptr), m_pgDevices(nullptr), m_pgAsioSettings(nullptr),
      m_pgSynchronisation(nullptr)
{
    m_bFirstInitialUpdate = true;
    // Without a driver the model stays closed; the pages show empty lists until its interface
    // arrives.
    g_Drv.Open(KIV_DRIVER_GUID_TEXT);
}

CKIV_CPLView::~CKIV_CPLView()
{
    g_Drv.Close();
}

win::BOOL CKIV_CPLView::PreCreateWindow(win::CREATESTRUCT& cs)
{
    cs.style &= ~win::WS_BORDER;
    return CFormView::PreCreateWindow(cs);
}

void CKIV_CPLView::DoDataExchange(CDataExchange* dx)
{
    CFormView::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAGE_TREE, m_wndPageTree);
}

bool CKIV_CPLView::RegisterDriverNotification(const win::GUID& interfaceClass)
{
    win::DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = win::DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_reserved = 0;
    filter.dbcc_classguid = interfaceClass;
    // A repeated initial update registers again; the registration made first stays the one kept
    // (none is ever given back), so only one notice per change reaches the view.
    if (m_hDevNotify != nullptr)
    {
        return true;
    }
    m_hDevNotify = win::RegisterDeviceNotification(reinterpret_cast<win::HANDLE>(m_hWnd), &filter,
                                                   win::DEVICE_NOTIFY_WINDOW_HANDLE);
    return m_hDevNotify != nullptr;
}

void CKIV_CPLView::KeepFrameOnScreen()
{
    CFrameWnd* frame = GetParentFrame();
    win::RECT work{};
    if (frame == nullptr || !win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0))
    {
        return;
    }
    win::RECT rect{};
    frame->GetWindowRect(&rect);
    const int width = std::min<int>(rect.right - rect.left, work.right - work.left);
    const int height = std::min<int>(rect.bottom - rect.top, work.bottom - work.top);
    const int x = std::clamp<int>(rect.left, work.left, work.right - width);
    const int y = std::clamp<int>(rect.top, work.top, work.bottom - height);
    if (x != rect.left || y != rect.top || width != rect.right - rect.left || height != rect.bottom - rect.top)
    {
        frame->SetWindowPos(nullptr, x, y, width, height, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
}

void CKIV_CPLView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();

    RegisterDriverNotification(KIV_DRIVER_GUID);

    // Start does nothing on a notificator whose worker runs.
    m_Notificator.SetTarget(m_hWnd, WM_DRIVER_EVENT, 0, 0);
    m_Notificator.Start(KIV_DRIVER_GUID_TEXT);

    if (CFrameWnd* frame = GetParentFrame())
    {
        frame->RecalcLayout();
    }
    // The frame is made to fit the form exactly, growing as well as shrinking: the system's first
    // size for it is three quarters of the screen, which on a small screen (800 x 600) is less
    // than the form, and the panel then came up cut, with scroll bars. On a screen smaller than
    // the form it takes what the screen has, and the view scrolls.
    ResizeParentToFit(false);
    KeepFrameOnScreen();

    if (!m_bFirstInitialUpdate)
    {
        return;
    }

    CDialogPage* const creationOrder[] = {&m_pgAsioSettings,   &m_pgDevices, &m_pgInputChannels,
                                          &m_pgOutputChannels, &m_pgStreams, &m_pgSynchronisation};
    for (CDialogPage* page : creationOrder)
    {
        page->Create(this);
        if (page->m_hWnd != nullptr)
        {
            page->SetWindowPos(nullptr, PAGE_X, PAGE_Y, 0, 0,
                               win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_HIDEWINDOW);
        }
    }
    HideAllPages();

    m_imlPages.Create(16, 16, 0, 6, 1);
    for (win::UINT icon : s_pageIcons)
    {
        m_imlPages.Add(
            win::LoadIcon(AfxGetResourceHandle(), win::MAKEINTRESOURCE(static_cast<win::WORD>(icon))));
    }
    m_wndPageTree.SetImageList(&m_imlPages, win::TVSIL_NORMAL);

    struct Item
    {
        win::HTREEITEM* handle;
        win::DWORD code;
        win::UINT label;
        int image;
    };
    const Item items[] = {
        {&m_hItemDevices, PAGE_DEVICES, IDS_PAGE_DEVICES, 1},
        {&m_hItemInputChannels, PAGE_INPUT_CHANNELS, IDS_PAGE_INPUT_CHANNELS, 3},
        {&m_hItemOutputChannels, PAGE_OUTPUT_CHANNELS, IDS_PAGE_OUTPUT_CHANNELS, 3},
        {&m_hItemSynchronisation, PAGE_SYNCHRONISATION, IDS_PAGE_SYNCHRONISATION, 5},
        {&m_hItemSettings, PAGE_SETTINGS, IDS_PAGE_SETTINGS, 2},
        {&m_hItemStreams, PAGE_STREAMS, IDS_PAGE_STREAMS, 4},
    };
    for (const Item& item : items)
    {
        const char* label = LoadResourceString(item.label);
        *item.handle = m_wndPageTree.InsertItem(label != nullptr ? label : "", item.image, item.image,
                                                win::TVI_ROOT, win::TVI_LAST);
        m_wndPageTree.SetItemData(*item.handle, ItemData(item.code));
    }

    HideAllPages();

    auto* app = dynamic_cast<CKIV_CPLApp*>(AfxGetApp());
    bool asio = app != nullptr && app->m_bStartOnAsioPage;
    m_wndPageTree.SelectItem(asio ? m_hItemSettings : m_hItemDevices);

    m_bFirstInitialUpdate = false;
}

void CKIV_CPLView::HideAllPages()
{
    CDialogPage* const order[] = {&m_pgAsioSettings,   &m_pgDevices, &m_pgInputChannels,
                                  &m_pgOutputChannels, &m_pgStreams, &m_pgSynchronisation};
    for (CDialogPage* page : order)
    {
        if (page->m_hWnd != nullptr)
        {
            page->ShowWindow(win::SW_HIDE);
        }
    }
}

CDialogPage* CKIV_CPLView::PageOfCode(win::DWORD code, win::UINT* labelId)
{
    switch (code)
    {
    case PAGE_DEVICES:
        *labelId = IDS_PAGE_DEVICES;
        return &m_pgDevices;
    case PAGE_INPUT_CHANNELS:
        *labelId = IDS_PAGE_INPUT_CHANNELS;
        return &m_pgInputChannels;
    case PAGE_OUTPUT_CHANNELS:
        *labelId = IDS_PAGE_OUTPUT_CHANNELS;
        return &m_pgOutputChannels;
    case PAGE_SYNCHRONISATION:
        *labelId = IDS_PAGE_SYNCHRONISATION;
        return &m_pgSynchronisation;
    case PAGE_SETTINGS:
        *labelId = IDS_PAGE_SETTINGS;
        return &m_pgAsioSettings;
    case PAGE_STREAMS:
        *labelId = IDS_PAGE_STREAMS;
        return &m_pgStreams;
    default:
        return nullptr;
    }
}

void CKIV_CPLView::OnTreeSelChanged(win::NMHDR*, win::LRESULT* result)
{
    HideAllPages();
    win::HTREEITEM selected = m_wndPageTree.GetSelectedItem();
    auto code = selected != nullptr ? static_cast<win::DWORD>(m_wndPageTree.GetItemData(selected) >> 24) : 0;
    win::UINT labelId = 0;
    if (CDialogPage* page = PageOfCode(code, &labelId))
    {
        if (page->m_hWnd != nullptr)
        {
            page->ShowWindow(win::SW_SHOW);
        }
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        const char* label = LoadResourceString(labelId);
        if (frame != nullptr && label != nullptr)
        {
            frame->SetMessagePaneText(label);
        }
    }
    *result = 0;
}

bool CKIV_CPLView::OnDeviceChange(win::UINT eventType, win::DWORD_PTR data)
{
    const auto* header = reinterpret_cast<const win::DEV_BROADCAST_HDR*>(data);
    if (header == nullptr)
    {
        return true;
    }
    std::size_t nameLength = InterfaceNameLength(header);
    if (nameLength == 0)
    {
        return true;
    }
    if (nameLength >= MIN_INTERFACE_NAME_LENGTH &&
        (eventType == win::DBT_DEVICEARRIVAL || eventType == win::DBT_DEVICEREMOVECOMPLETE))
    {
        OnDriverInterfaceChange();
    }
    return true;
}

void CKIV_CPLView::OnDriverInterfaceChange()
{
    // With the model open, arrivals and removals change nothing: its handles stay in use.
    if (g_Drv.IsOpen())
    {
        return;
    }
    if (g_Drv.Open(KIV_DRIVER_GUID_TEXT) == 0 && !m_Notificator.IsRunning())
    {
        m_Notificator.SetTarget(m_hWnd, WM_DRIVER_EVENT, 0, 0);
        m_Notificator.Start(KIV_DRIVER_GUID_TEXT);
    }
    RefreshAllPages();
}

void CKIV_CPLView::RefreshAllPages()
{
    m_pgDevices.Refresh();
    m_pgInputChannels.Refresh();
    m_pgOutputChannels.Refresh();
    m_pgStreams.Refresh();
    m_pgAsioSettings.Refresh();
    m_pgSynchronisation.Refresh();
}

void CKIV_CPLView::RefreshAfterDeviceChange()
{
    m_pgInputChannels.FillList();
    m_pgOutputChannels.FillList();
    m_pgSynchronisation.FillList();
    // The Streams page lists the devices by name and in rank order too; left alone it would
    // show a renamed device under its old name until the next driver event.
    m_pgStreams.FillList();
}

win::LRESULT CKIV_CPLView::OnDriverEvent(win::WPARAM, win::LPARAM)
{
    _KIV_DRIVER_EVENT event{};
    for (int taken = 0; taken < MAX_EVENTS_PER_MESSAGE; ++taken)
    {
        if (m_Notificator.GetNextEvent(&event) != 0)
        {
            return 0;
        }
        if (event.EventType == EvtType_StreamingRestarted ||
            event.EventType == EvtType_DomainConfigurationChanged)
        {
            RefreshAllPages();
        }
    }
    // More may wait: take them in a message of their own, after what the user did meanwhile.
    PostMessage(WM_DRIVER_EVENT, 0, 0);
    return 0;
}

void CKIV_CPLView::OnDestroy()
{
    m_Notificator.Stop();
    m_Notificator.SetTarget(nullptr, 0, 0, 0);
    CFormView::OnDestroy();
}
