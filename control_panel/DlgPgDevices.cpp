#include "control_panel/DlgPgDevices.h"

#include <algorithm>
#include <cstring>

#include "control_panel/Drv.h"
#include "control_panel/KIV_CPLView.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/DevicesResources.h"
#include "driver_client/CopyStringBounded.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/framework/App.h"
#include "platform/framework/DataExchange.h"

namespace
{

constexpr win::DWORD DEVICE_LIST_EX_STYLES =
    win::LVS_EX_GRIDLINES | win::LVS_EX_HEADERDRAGDROP | win::LVS_EX_FULLROWSELECT;

CMainFrame* MainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CKIV_CPLView* MainView()
{
    CMainFrame* frame = MainFrame();
    return frame != nullptr ? dynamic_cast<CKIV_CPLView*>(frame->GetActiveView()) : nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CDlgPgDevices, CDialogPage)

const MessageMapEntry CDlgPgDevices::s_messageEntries[] = {
    OnNotifyCode<&CDlgPgDevices::OnItemChanged>(win::LVN_ITEMCHANGED, IDC_DEVICE_LIST),
    OnCommandId<&CDlgPgDevices::OnEditDeviceName>(IDC_EDIT_DEVICE_NAME, win::BN_CLICKED),
    OnNotifyCode<&CDlgPgDevices::OnDblClk>(win::NM_DBLCLK, IDC_DEVICE_LIST),
    OnCommandId<&CDlgPgDevices::OnDown>(IDC_DEVICE_DOWN, win::BN_CLICKED),
    OnCommandId<&CDlgPgDevices::OnUp>(IDC_DEVICE_UP, win::BN_CLICKED),
    OnCommandId<&CDlgPgDevices::OnApply>(IDC_APPLY_RANKING, win::BN_CLICKED),
};
IMPLEMENT_MESSAGE_MAP(CDlgPgDevices, CDialogPage)

CDlgPgDevices::CDlgPgDevices(CWnd* parent) : CDialogPage(IDD, parent)
{
    DevicesResourceModule();
}

CDlgPgDevices::~CDlgPgDevices() = default;

void CDlgPgDevices::DoDataExchange(CDataExchange* dx)
{
    CDialogPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_RANKING_HINT, m_stcHint);
    DDX_Control(dx, IDC_DEVICE_UP, m_btnUp);
    DDX_Control(dx, IDC_DEVICE_DOWN, m_btnDown);
    DDX_Control(dx, IDC_APPLY_RANKING, m_btnApply);
    DDX_Control(dx, IDC_EDIT_DEVICE_NAME, m_btnEditName);
    DDX_Control(dx, IDC_DEVICE_LIST, m_lstDevices);
    DDX_Text(dx, IDC_RANKING_HINT, m_strHint);
}

win::BOOL CDlgPgDevices::OnInitDialog()
{
    CDialogPage::OnInitDialog();

    CString heading;
    heading.LoadString(IDS_COL_DEVICE_NAME);
    m_lstDevices.InsertColumn(0, heading, win::LVCFMT_LEFT, 235);
    heading.LoadString(IDS_COL_SERIAL_NUMBER);
    m_lstDevices.InsertColumn(1, heading, win::LVCFMT_LEFT, 220);
    m_lstDevices.SetExtendedStyle(m_lstDevices.GetExtendedStyle() | DEVICE_LIST_EX_STYLES);

    m_strHint.LoadString(IDS_RANKING_HINT);
    EnableControl(m_btnApply, false);
    FillList();
    UpdateData(false);
    return win::TRUE;
}

void CDlgPgDevices::Refresh()
{
    FillList();
}

void CDlgPgDevices::FillList()
{
    const int selected = m_lstDevices.GetFirstSelectedIndex();
    m_lstDevices.DeleteAllItems();
    m_listedDeviceIds.clear();

    if (g_Drv.RefreshDevices() == 0)
    {
        for (int i = 0; i < g_Drv.m_Devices.GetSize(); ++i)
        {
            const _KIV_DEVICE_PROPERTIES& device = *g_Drv.m_Devices.GetAt(i);
            m_listedDeviceIds.push_back(device.DeviceID);
            InsertDeviceRow(i, device, i);
        }
    }

    // A row that no longer exists stays unselected: the list answers false for it.
    if (selected != -1)
    {
        m_lstDevices.SetItemState(selected, win::LVIS_SELECTED | win::LVIS_FOCUSED,
                                  win::LVIS_SELECTED | win::LVIS_FOCUSED);
    }
    UpdateButtons();
    SetDeviceCountPane();
}

int CDlgPgDevices::InsertDeviceRow(int row, const _KIV_DEVICE_PROPERTIES& device, int k)
{
    // The driver's texts may fill their fields without a terminator.
    const int index = m_lstDevices.InsertItem(row, FieldString(device.Name).c_str());
    if (index != -1)
    {
        m_lstDevices.SetItemText(index, 1, FieldString(device.SerialNumber).c_str());
        m_lstDevices.SetItemData(index, static_cast<win::DWORD_PTR>(k));
    }
    return index;
}

void CDlgPgDevices::SetDeviceCountPane()
{
    CString text;
    text.Format("%i ", g_Drv.m_Devices.GetSize());
    CString suffix;
    suffix.LoadString(IDS_DEVICES_CONNECTED);
    text += suffix;
    SetMainFramePaneText(1, text);
}

void CDlgPgDevices::UpdateButtons()
{
    const int selected = m_lstDevices.GetFirstSelectedIndex();
    const int rows = m_lstDevices.GetItemCount();

    EnableControl(m_btnEditName, selected != -1);
    const bool canMove = selected != -1 && rows > 1;
    EnableControl(m_btnUp, canMove && selected != 0);
    EnableControl(m_btnDown, canMove && selected != rows - 1);

    const bool showHint = m_btnUp.IsWindowEnabled() || m_btnDown.IsWindowEnabled();
    m_stcHint.ShowWindow(showHint ? win::SW_SHOW : win::SW_HIDE);
}

void CDlgPgDevices::OnItemChanged(win::NMHDR* header, win::LRESULT* result)
{
    // The buttons follow the selection, so only a change of it updates them. A move inserts the
    // row and sets its data before it selects it; the buttons disabled in between would take
    // the keyboard focus from Up or Down while the user presses them.
    const auto* change = reinterpret_cast<const win::NMLISTVIEW*>(header);
    if ((change->uChanged & win::LVIF_STATE) != 0 &&
        ((change->uNewState ^ change->uOldState) & win::LVIS_SELECTED) != 0)
    {
        UpdateButtons();
    }
    *result = 0;
}

void CDlgPgDevices::OnUp()
{
    const int selected = m_lstDevices.GetFirstSelectedIndex();
    if (selected != -1)
    {
        MoveDevice(selected, true);
    }
}

void CDlgPgDevices::OnDown()
{
    const int selected = m_lstDevices.GetFirstSelectedIndex();
    if (selected != -1)
    {
        MoveDevice(selected, false);
    }
}

const _KIV_DEVICE_PROPERTIES* CDlgPgDevices::ListedDevice(win::DWORD_PTR k, int* cacheIndex) const
{
    // Another page's refresh of the device cache (the Synchronisation page reads it too) may
    // have reordered or dropped records since the rows were filled: the row's record is found
    // again by the device it showed, never by a bare index.
    if (k >= m_listedDeviceIds.size())
    {
        return nullptr;
    }
    const int index = g_Drv.FindDevice(m_listedDeviceIds[k]);
    if (cacheIndex != nullptr)
    {
        *cacheIndex = index;
    }
    return g_Drv.m_Devices.GetAt(index);
}

void CDlgPgDevices::MoveDevice(int row, bool up)
{
    const win::DWORD_PTR k = m_lstDevices.GetItemData(row);
    const _KIV_DEVICE_PROPERTIES* device = ListedDevice(k);
    if (device == nullptr)
    {
        return;
    }
    const int rows = m_lstDevices.GetItemCount();
    int target = row;
    if (up && row > 0)
    {
        target = row - 1;
    }
    else if (!up && row < rows - 1)
    {
        target = row + 1;
    }

    m_lstDevices.DeleteItem(row);
    const int index = InsertDeviceRow(target, *device, static_cast<int>(k));
    if (index != -1)
    {
        m_lstDevices.SetItemState(index, win::LVIS_SELECTED | win::LVIS_FOCUSED,
                                  win::LVIS_SELECTED | win::LVIS_FOCUSED);
    }
    EnableControl(m_btnApply, true);
}

void CDlgPgDevices::OnApply()
{
    // Each row's rank goes to the cached record of the device the row shows. A record whose
    // device has no row (it arrived after the rows were filled) keeps the driver's values and is
    // not written; a row whose device has gone writes nothing.
    std::vector<bool> ranked(static_cast<std::size_t>(g_Drv.m_Devices.GetSize()), false);
    for (int i = 0; i < m_lstDevices.GetItemCount(); ++i)
    {
        int cacheIndex = -1;
        if (ListedDevice(m_lstDevices.GetItemData(i), &cacheIndex) != nullptr)
        {
            g_Drv.m_Devices.GetAt(cacheIndex)->Rank = static_cast<win::DWORD>(i);
            ranked[static_cast<std::size_t>(cacheIndex)] = true;
        }
    }
    const bool allRanked = std::all_of(ranked.begin(), ranked.end(), [](bool r) { return r; });
    if (allRanked)
    {
        g_Drv.WriteAllDeviceProperties();
    }
    else
    {
        for (int i = 0; i < g_Drv.m_Devices.GetSize(); ++i)
        {
            if (ranked[static_cast<std::size_t>(i)])
            {
                g_Drv.SetDeviceProperties(g_Drv.m_Devices.GetAt(i));
            }
        }
    }

    FillList();
    RefreshViewAfterDeviceChange();
    EnableControl(m_btnApply, false);
}

void CDlgPgDevices::OnEditDeviceName()
{
    const int selected = m_lstDevices.GetFirstSelectedIndex();
    if (selected != -1)
    {
        EditDeviceName(m_lstDevices.GetItemData(selected));
    }
}

void CDlgPgDevices::OnDblClk(win::NMHDR* /*header*/, win::LRESULT* result)
{
    OnEditDeviceName();
    *result = 0;
}

void CDlgPgDevices::EditDeviceName(win::DWORD_PTR k)
{
    const _KIV_DEVICE_PROPERTIES* device = ListedDevice(k);
    if (device == nullptr)
    {
        return;
    }
    // The dialog edits a copy: a refresh while it is open (a driver event) frees the cached
    // record, and the cache itself only ever holds what the driver returned.
    _KIV_DEVICE_PROPERTIES copy;
    std::memcpy(&copy, device, sizeof(copy));

    CSubDlgDeviceNameEdit dialog(&copy, nullptr);
    if (dialog.DoModal() == win::IDOK)
    {
        g_Drv.SetDeviceProperties(&copy);
        FillList();
        RefreshViewAfterDeviceChange();
    }
}

void CDlgPgDevices::RefreshViewAfterDeviceChange()
{
    if (CKIV_CPLView* view = MainView())
    {
        view->RefreshAfterDeviceChange();
    }
}

// --- the device-name dialog

IMPLEMENT_DYNAMIC(CSubDlgDeviceNameEdit, CDialog)

CSubDlgDeviceNameEdit::CSubDlgDeviceNameEdit(_KIV_DEVICE_PROPERTIES* properties, CWnd* parent)
    : CDialog(IDD, parent), m_pProperties(properties)
{
    DevicesResourceModule();
}

CSubDlgDeviceNameEdit::~CSubDlgDeviceNameEdit() = default;

void CSubDlgDeviceNameEdit::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_DEVICE_NAME, m_strName);
}

win::BOOL CSubDlgDeviceNameEdit::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strName.Format("%s", FieldString(m_pProperties->Name).c_str());
    UpdateData(false);
    return win::TRUE;
}

void CSubDlgDeviceNameEdit::OnOK()
{
    UpdateData(true);
    CopyStringBounded(m_pProperties->Name, m_strName, sizeof(m_pProperties->Name));
    m_pProperties->Name[sizeof(m_pProperties->Name) - 1] = '\0';
    CDialog::OnOK();
}
