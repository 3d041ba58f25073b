/*
 * The page and its dialog edit the records the global g_Drv caches, and send them to the driver
 * only from OnApply and OnApplySampleRate. FillList rebuilds the list with row 0 for the PC driver
 * and row k+1 for device record k, whose item data is k, and ticks the clock master's box.
 * FillSampleRate fills the rate combo and status pane 2. OnItemChanged moves the clock-master tick
 * and writes the choice into the cached domain record. OnChangeSynchMode runs CSubDlgDeviceSynch
 * on a copy and stores it back by device id. m_bHandleNotify is cleared around the page's own list
 * changes, so the notifications they raise are not acted on.
 */
#include "control_panel/DlgPgSynchronisation.h"

#include <cstring>

#include "control_panel/Drv.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/framework/App.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/StatusBar.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Notify.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ListView.h"

// Defined with the templates; referencing it keeps them in every program that has the page.
win::HINSTANCE SynchronisationResourceModule();

namespace
{

// The PC driver's row: the item data of a 32-bit -1, as no device record has that index.
constexpr win::DWORD_PTR PC_DRIVER_ITEM = 0xFFFFFFFF;

// Index of the status-bar pane FillSampleRate writes the current rate into.
constexpr int STATUS_PANE_SAMPLE_RATE = 2;

CString RateText(win::DWORD rate)
{
    // Truncated to one decimal: 44190 Hz reads 44.1 kHz.
    CString text;
    // Another example: 88200 gives 88 and (200 / 100) = 2, so "88.2 kHz"; 48000 gives "48.0 kHz".
    text.Format("%u.%u kHz", rate / 1000, (rate % 1000) / 100);
    return text;
}

// The row of a list whose item data is data, -1 when none.
int FindRowByData(const CListCtrl& list, win::DWORD_PTR data)
{
    // The item count is re-read on each pass, and the first row with matching data wins.
    for (int row = 0; row < list.GetItemCount(); ++row)
    {
        if (list.GetItemData(row) == data)
        {
            return row;
        }
    }
    return -1;
}

// Rejects -1 and indices past the end, so the handlers never address a row the list does not have.
bool RowInList(const CListCtrl& list, int row)
{
    return row >= 0 && row < list.GetItemCount();
}

} // namespace

CString SynchModeToText(const _KIV_SYNCH_MODE& mode)
{
    win::UINT id = 0;
    switch (mode.Type)
    {
    case SynchModeType_Unspecified:
        id = IDS_SYNCH_UNSPECIFIED;
        break;
    case SynchModeType_CSP:
        id = IDS_SYNCH_CSP;
        break;
    case SynchModeType_SYT_2:
        id = IDS_SYNCH_SYT_2;
        break;
    case SynchModeType_SYT_3:
        id = IDS_SYNCH_SYT_3;
        break;
    case SynchModeType_DigitalInput:
        id = IDS_SYNCH_DIGITAL_INPUT;
        break;
    case SynchModeType_ExternalClock:
        id = IDS_SYNCH_EXTERNAL_CLOCK;
        break;
    case SynchModeType_Internal:
        id = IDS_SYNCH_INTERNAL;
        break;
    default:
        break;
    }
    // A Type outside the cases leaves id at 0, so the text is empty and a named mode reads "
    // (name)" with its leading space.
    CString text = id != 0 ? LoadText(id) : CString();
    // The driver's name field may fill its 40 bytes without a terminator.
    const std::string_view name = FieldText(mode.Name);
    if (!name.empty())
    {
        text += " (";
        text += CString(std::string(name));
        text += ")";
    }
    return text;
}

// Any other value gives an empty text, which leaves the source column of the PC driver's row
// blank.
CString DomainSynchModeToText(win::DWORD mode)
{
    switch (mode)
    {
    case DomainSynch_Internal:
        return LoadText(IDS_DOMAIN_INTERNAL);
    case DomainSynch_External:
        return LoadText(IDS_DOMAIN_EXTERNAL);
    default:
        return CString();
    }
}

// ---------------------------------------------------------------------------------------------
// The device synch-mode dialog

IMPLEMENT_DYNAMIC(CSubDlgDeviceSynch, CDialog)

const MessageMapEntry CSubDlgDeviceSynch::s_messageEntries[] = {
    OnNotifyCode<&CSubDlgDeviceSynch::OnItemChanged>(win::LVN_ITEMCHANGED, IDC_SYNCH_LIST),
};
IMPLEMENT_MESSAGE_MAP(CSubDlgDeviceSynch, CDialog)

CSubDlgDeviceSynch::CSubDlgDeviceSynch(_KIV_DEVICE_SYNCH_MODE_INFO* info, CWnd* parent)
    : CDialog(IDD_DEVICE_SYNCH_MODE, parent), m_pInfo(info)
{
}

CSubDlgDeviceSynch::~CSubDlgDeviceSynch() = default;

void CSubDlgDeviceSynch::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SYNCH_LIST, m_wndModeList);
}

// Column 0 only carries the check box, and column 1 the mode text. m_bHandleNotify stays 0 while
// the rows are filled, so the SetCheck calls here are not taken as user choices.
win::BOOL CSubDlgDeviceSynch::OnInitDialog()
{
    CDialog::OnInitDialog();

    m_wndModeList.SetExtendedStyle(m_wndModeList.GetExtendedStyle() | win::LVS_EX_CHECKBOXES);
    m_wndModeList.InsertColumn(0, "", win::LVCFMT_LEFT, 20);
    m_wndModeList.InsertColumn(1, LoadText(IDS_COL_MODE), win::LVCFMT_LEFT, 290);

    if (m_pInfo != nullptr)
    {
        // At most the record's 16 modes, whatever count the driver reported.
        const auto modes = CDrv::Modes(*m_pInfo);
        for (std::size_t i = 0; i < modes.size(); ++i)
        {
            // A failed insert skips that mode. Each row's data keeps the mode's index in the
            // record, which is why rows are later found by their data and not by their position.
            const int row = m_wndModeList.InsertItem(static_cast<int>(i), "");
            if (row < 0)
            {
                continue;
            }
            m_wndModeList.SetItemText(row, 1, SynchModeToText(modes[i]));
            m_wndModeList.SetItemData(row, i);
            m_wndModeList.SetCheck(row, false);
        }
        // The current mode is looked up in the record, then its row is found by data, since a
        // skipped insert would shift positions.
        const int current = FindCurrentMode();
        if (current >= 0)
        {
            const int row = FindRowByData(m_wndModeList, static_cast<win::DWORD_PTR>(current));
            if (row >= 0)
            {
                m_wndModeList.SetCheck(row, true);
            }
        }
    }

    // Only from here on do check-box clicks change m_pInfo.
    m_bHandleNotify = 1;
    return win::TRUE;
}

int CSubDlgDeviceSynch::FindCurrentMode() const
{
    if (m_pInfo == nullptr)
    {
        return -1;
    }
    const auto modes = CDrv::Modes(*m_pInfo);
    for (std::size_t i = 0; i < modes.size(); ++i)
    {
        if (modes[i].ID == m_pInfo->CurrentMode.ID)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The flag is cleared before the handler's own SetCheck calls, so the notifications they raise
// return at the first test instead of recursing.
void CSubDlgDeviceSynch::OnItemChanged(win::NMHDR* header, win::LRESULT* result)
{
    *result = 0;
    const auto* change = reinterpret_cast<const win::NMLISTVIEW*>(header);
    const int row = change->iItem;
    if (m_bHandleNotify == 0 || m_pInfo == nullptr || !RowInList(m_wndModeList, row))
    {
        return;
    }

    m_bHandleNotify = 0;
    const bool checked = m_wndModeList.GetCheck(row);
    if (checked)
    {
        // Ticking a row clears every other box, so at most one mode is ticked.
        for (int other = 0; other < m_wndModeList.GetItemCount(); ++other)
        {
            if (other != row)
            {
                m_wndModeList.SetCheck(other, false);
            }
        }
    }
    else
    {
        // The box that was just cleared is the chosen mode's: the user cannot leave none chosen.
        const win::UINT wasTicked = win::INDEXTOSTATEIMAGEMASK(2);
        // State image 2 is the ticked box. Example: clicking the ticked row's box turns image 2
        // into 1, GetCheck reads false, and the box is set again. A row that was not ticked before
        // is left alone.
        if ((change->uChanged & win::LVIF_STATE) != 0 &&
            (change->uOldState & win::LVIS_STATEIMAGEMASK) == wasTicked)
        {
            m_wndModeList.SetCheck(row, true);
        }
    }
    m_bHandleNotify = 1;

    // Only a ticked row chooses: a click that merely selects another row's label leaves the
    // chosen mode as it is.
    if (m_wndModeList.GetCheck(row))
    {
        // The row's data is checked against the record's mode count before use. The whole mode,
        // type and ID, is copied into CurrentMode, which is what the caller reads back on IDOK.
        const auto modes = CDrv::Modes(*m_pInfo);
        const win::DWORD_PTR index = m_wndModeList.GetItemData(row);
        if (index < modes.size())
        {
            m_pInfo->CurrentMode = modes[index];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The page

IMPLEMENT_DYNAMIC(CDlgPgSynchronisation, CDialogPage)

const MessageMapEntry CDlgPgSynchronisation::s_messageEntries[] = {
    OnCommandId<&CDlgPgSynchronisation::OnChangeSynchMode>(IDC_CHANGE_SYNCH_MODE, win::BN_CLICKED),
    OnNotifyCode<&CDlgPgSynchronisation::OnDblClk>(win::NM_DBLCLK, IDC_SYNCH_LIST),
    OnCommandId<&CDlgPgSynchronisation::OnApply>(IDC_APPLY_SYNCH, win::BN_CLICKED),
    OnNotifyCode<&CDlgPgSynchronisation::OnItemChanged>(win::LVN_ITEMCHANGED, IDC_SYNCH_LIST),
    OnCommandId<&CDlgPgSynchronisation::OnSampleRateSelChange>(IDC_SAMPLE_RATE, win::CBN_SELCHANGE),
    OnCommandId<&CDlgPgSynchronisation::OnApplySampleRate>(IDC_APPLY_SAMPLE_RATE, win::BN_CLICKED),
    OnCommandId<&CDlgPgSynchronisation::OnRateMode>(IDC_RATE_MANUAL, win::BN_CLICKED),
    OnCommandId<&CDlgPgSynchronisation::OnRateMode>(IDC_RATE_AUTOMATIC, win::BN_CLICKED),
};
// Both radio buttons go to OnRateMode, and a double click on the list does the same as the
// change-mode button.
IMPLEMENT_MESSAGE_MAP(CDlgPgSynchronisation, CDialogPage)

CDlgPgSynchronisation::CDlgPgSynchronisation(CWnd* parent) : CDialogPage(IDD_PAGE_SYNCHRONISATION, parent)
{
    SynchronisationResourceModule();
}

CDlgPgSynchronisation::~CDlgPgSynchronisation() = default;

// DDX_Radio links the radio group that starts at IDC_RATE_MANUAL to m_nRateMode. UpdateData(false)
// shows it, and UpdateData(true) reads it back.
void CDlgPgSynchronisation::DoDataExchange(CDataExchange* dx)
{
    CDialogPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_RATE_MANUAL, m_btnRateManual);
    DDX_Control(dx, IDC_RATE_AUTOMATIC, m_btnRateAutomatic);
    DDX_Control(dx, IDC_APPLY_SAMPLE_RATE, m_btnApplySampleRate);
    DDX_Control(dx, IDC_APPLY_SYNCH, m_btnApplySynch);
    DDX_Control(dx, IDC_CHANGE_SYNCH_MODE, m_btnChangeSynchMode);
    DDX_Control(dx, IDC_SYNCH_LIST, m_wndSynchList);
    DDX_Control(dx, IDC_SAMPLE_RATE, m_cbSampleRate);
    DDX_Radio(dx, IDC_RATE_MANUAL, m_nRateMode);
}

win::BOOL CDlgPgSynchronisation::OnInitDialog()
{
    CDialogPage::OnInitDialog();

    // Column 0's check box marks the domain's clock master.
    m_wndSynchList.SetExtendedStyle(m_wndSynchList.GetExtendedStyle() | win::LVS_EX_GRIDLINES |
                                    win::LVS_EX_CHECKBOXES | win::LVS_EX_FULLROWSELECT);
    m_wndSynchList.InsertColumn(0, LoadText(IDS_COL_CLK_MASTER), win::LVCFMT_LEFT, 70);
    m_wndSynchList.InsertColumn(1, LoadText(IDS_COL_DEVICES), win::LVCFMT_LEFT, 160);
    m_wndSynchList.InsertColumn(2, LoadText(IDS_COL_SYNCH_SOURCE), win::LVCFMT_LEFT, 250);

    FillList();
    FillSampleRate();

    // Both Apply buttons start disabled, and only the user's edits enable them.
    EnableControl(m_btnApplySynch, false);
    EnableControl(m_btnApplySampleRate, false);
    m_bHandleNotify = 1;
    return win::TRUE;
}

void CDlgPgSynchronisation::Refresh()
{
    FillList();
    FillSampleRate();
}

// The selected row is saved before DeleteAllItems and restored by position. After a device has
// arrived or left, the same position may therefore show a different device.
void CDlgPgSynchronisation::FillList()
{
    m_bHandleNotify = 0;
    const int selected = m_wndSynchList.GetFirstSelectedIndex();
    // The rows are rebuilt, so the master is found again. It stays -1 when no row matches.
    m_nMasterRow = -1;
    m_wndSynchList.DeleteAllItems();

    // Both reads run even if the first fails. When either cache is unusable the list stays empty,
    // and that includes the PC driver's row.
    const win::DWORD devicesResult = g_Drv.RefreshDevices();
    const win::DWORD modesResult = g_Drv.RefreshSynchModes();
    // Row k+1 shows device record k beside synch-mode record k; the two come from two reads of
    // the device list, so a device arriving or leaving between them makes the pairing wrong.
    const bool cachesUsable = devicesResult == 0 && modesResult == 0 && !g_Drv.m_Devices.IsEmpty() &&
                              g_Drv.SynchModesMatchDevices();
    if (cachesUsable)
    {
        const int pcRow = m_wndSynchList.InsertItem(0, "");
        if (pcRow >= 0)
        {
            m_wndSynchList.SetItemText(pcRow, 1, LoadText(IDS_PC_DRIVER));
            m_wndSynchList.SetItemData(pcRow, PC_DRIVER_ITEM);
            m_wndSynchList.SetCheck(pcRow, false);
            // When this read fails the source column stays blank, but the tick below still tests
            // whatever the domain record holds.
            if (g_Drv.GetDomainSynchMode() == 0)
            {
                m_wndSynchList.SetItemText(
                    pcRow, 2, DomainSynchModeToText(g_Drv.m_DomainSynchModeInfo.DomainSynchMode));
            }
            if (g_Drv.m_DomainSynchModeInfo.DomainSynchMode == DomainSynch_Internal)
            {
                m_wndSynchList.SetCheck(pcRow, true);
                m_nMasterRow = pcRow;
            }
        }

        // SynchModesMatchDevices has shown both arrays are the same size with the same ids in the
        // same order, so index k is valid in both.
        for (int k = 0; k < g_Drv.m_Devices.GetSize(); ++k)
        {
            const _KIV_DEVICE_PROPERTIES& device = *g_Drv.m_Devices.GetAt(k);
            const _KIV_DEVICE_SYNCH_MODE_INFO& modes = *g_Drv.m_SynchModes.GetAt(k);
            const int row = m_wndSynchList.InsertItem(k + 1, "");
            if (row < 0)
            {
                continue;
            }
            m_wndSynchList.SetItemText(row, 1, CString(FieldString(device.Name)));
            m_wndSynchList.SetItemText(row, 2, SynchModeToText(modes.CurrentMode));
            // The data is the cache index k. OnItemChanged and OnChangeSynchMode use it, and it
            // means something only until the next refresh.
            m_wndSynchList.SetItemData(row, static_cast<win::DWORD_PTR>(k));
            m_wndSynchList.SetCheck(row, false);
            // Only with an external domain is a device ticked, and only the one whose id is the
            // clock master's. If none matches, no row is ticked.
            if (g_Drv.m_DomainSynchModeInfo.DomainSynchMode == DomainSynch_External &&
                device.DeviceID == g_Drv.m_DomainSynchModeInfo.ClockMasterDeviceID)
            {
                m_wndSynchList.SetCheck(row, true);
                m_nMasterRow = row;
            }
        }
    }

    // The saved selection is restored only if the rebuilt list still has a row at that index.
    if (RowInList(m_wndSynchList, selected))
    {
        const win::UINT state = win::LVIS_SELECTED | win::LVIS_FOCUSED;
        m_wndSynchList.SetItemState(selected, state, state);
    }

    // The result is not checked. ShowRateModeAndEnables shows whatever m_uSampleRateMode holds
    // after the call.
    g_Drv.GetSampleRateMode();
    ShowRateModeAndEnables();
    m_bHandleNotify = 1;
}

void CDlgPgSynchronisation::ShowRateModeAndEnables()
{
    // Any nonzero cached mode selects the second radio button, "follows the clock master".
    m_nRateMode = g_Drv.m_uSampleRateMode != 0 ? 1 : 0;
    // Pushes every DDX value to the controls, including m_nRateMode to the radio buttons.
    UpdateData(false);

    // The rate-mode buttons are enabled only while a device is clock master. The change-mode
    // button needs a selected device row, and row 0 is the PC driver's.
    const bool deviceIsMaster = g_Drv.m_DomainSynchModeInfo.DomainSynchMode == DomainSynch_External;
    EnableControl(m_btnRateManual, deviceIsMaster);
    EnableControl(m_btnRateAutomatic, deviceIsMaster);
    UpdateSampleRateEnable();
    EnableControl(m_btnChangeSynchMode, m_wndSynchList.GetFirstSelectedIndex() > 0);
}

void CDlgPgSynchronisation::FillSampleRate()
{
    // Stays the "unknown" text and leaves the combo empty, and so disabled, when any of the reads
    // below fails.
    CString rateText = LoadText(IDS_RATE_UNKNOWN);
    m_cbSampleRate.ResetContent();

    if (g_Drv.RefreshDevices() == 0 && !g_Drv.m_Devices.IsEmpty() && g_Drv.GetSampleRateInfo() == 0)
    {
        const win::DWORD current = g_Drv.m_SampleRateInfo.CurrentSampleRate;
        rateText = RateText(current);
        // At most the record's 8 rates, whatever count the driver reported.
        for (const win::DWORD rate : CDrv::Rates(g_Drv.m_SampleRateInfo))
        {
            const int entry = m_cbSampleRate.AddString(RateText(rate));
            if (entry >= 0)
            {
                m_cbSampleRate.SetItemData(entry, rate);
            }
        }
        // The selection is cleared first, then the entry is matched by its item data, the rate in
        // Hz, not by its text.
        m_cbSampleRate.SetCurSel(-1);
        for (int entry = 0; entry < m_cbSampleRate.GetCount(); ++entry)
        {
            if (m_cbSampleRate.GetItemData(entry) == current)
            {
                m_cbSampleRate.SetCurSel(entry);
                break;
            }
        }
        // Example: with the driver at 44100 Hz and offering only 48000 and 96000, no entry
        // matches. A "44.1 kHz" entry with the unavailable text is then added with data 0 and
        // selected.
        if (m_cbSampleRate.GetCurSel() < 0)
        {
            // A rate the driver runs at but does not offer: shown, never applicable (data 0).
            CString unavailable;
            unavailable.Format("%u.%u kHz (%s)", current / 1000, (current % 1000) / 100,
                               LoadText(IDS_RATE_UNAVAILABLE).GetString());
            const int entry = m_cbSampleRate.AddString(unavailable);
            if (entry >= 0)
            {
                m_cbSampleRate.SetItemData(entry, 0);
                m_cbSampleRate.SetCurSel(entry);
            }
        }
    }

    // Written on every call, whether the reads succeeded or not.
    SetMainFramePaneText(STATUS_PANE_SAMPLE_RATE, LoadText(IDS_CURRENT_RATE) + rateText);
    UpdateSampleRateEnable();
}

void CDlgPgSynchronisation::UpdateSampleRateEnable()
{
    // Does nothing while the combo has no window.
    if (m_cbSampleRate.GetSafeHwnd() == nullptr)
    {
        return;
    }
    // Enabled only when there are rates to pick from and the rate does not follow the clock master
    // automatically.
    EnableControl(m_cbSampleRate, m_cbSampleRate.GetCount() > 0 &&
                                g_Drv.m_uSampleRateMode != SampleRateMode_Automatic);
}

// Example: the PC driver's row 0 is master and the user ticks row 2. Row 2 becomes master, every
// other box is cleared and Apply is enabled. Row 2's data, 1, selects m_Devices record 1, so the
// domain becomes external with that device's id. Nothing is sent until Apply.
void CDlgPgSynchronisation::OnItemChanged(win::NMHDR* header, win::LRESULT* result)
{
    *result = 0;
    const int row = reinterpret_cast<const win::NMLISTVIEW*>(header)->iItem;

    if (m_bHandleNotify != 0 && RowInList(m_wndSynchList, row))
    {
        m_bHandleNotify = 0;

        const bool checked = m_wndSynchList.GetCheck(row);
        if (checked && row != m_nMasterRow)
        {
            m_nMasterRow = row;
            for (int other = 0; other < m_wndSynchList.GetItemCount(); ++other)
            {
                if (other != row)
                {
                    m_wndSynchList.SetCheck(other, false);
                }
            }
            EnableControl(m_btnApplySynch, true);
        }
        else if (!checked && row == m_nMasterRow)
        {
            // The clock master cannot be unchecked, only replaced.
            m_wndSynchList.SetCheck(row, true);
        }

        // A master index past the list's end is dropped before it is used to read item data.
        if (m_nMasterRow >= m_wndSynchList.GetItemCount())
        {
            m_nMasterRow = -1;
        }

        if (m_nMasterRow >= 0)
        {
            const win::DWORD_PTR data = m_wndSynchList.GetItemData(m_nMasterRow);
            _KIV_DOMAIN_SYNCH_MODE_INFO& domain = g_Drv.m_DomainSynchModeInfo;
            bool changed = false;
            // Choosing the PC driver also sets manual rate mode, but only in the cache until
            // OnApply sends it.
            if (data == PC_DRIVER_ITEM)
            {
                domain.DomainSynchMode = DomainSynch_Internal;
                domain.ClockMasterDeviceID = 0;
                // The PC driver has no rate to follow.
                g_Drv.m_uSampleRateMode = SampleRateMode_Manual;
                changed = true;
            }
            else if (const _KIV_DEVICE_PROPERTIES* device =
                         g_Drv.m_Devices.GetAt(static_cast<win::INT_PTR>(data)))
            {
                domain.ClockMasterDeviceID = device->DeviceID;
                domain.DomainSynchMode = DomainSynch_External;
                changed = true;
            }
            if (changed)
            {
                // Row 0 is the PC driver's row, whose source column shows the domain's mode.
                m_wndSynchList.SetItemText(0, 2, DomainSynchModeToText(domain.DomainSynchMode));
            }
        }

        m_bHandleNotify = 1;
    }

    // Runs after every notification, handled or not, including those raised by FillList's own
    // changes.
    ShowRateModeAndEnables();
}

// Reads the radio buttons back and changes only the cached rate mode. OnApply's SetSampleRateMode
// sends it, so the synch Apply button is enabled.
void CDlgPgSynchronisation::OnRateMode()
{
    UpdateData(true);
    g_Drv.m_uSampleRateMode = m_nRateMode != 0 ? SampleRateMode_Automatic : SampleRateMode_Manual;
    UpdateSampleRateEnable();
    EnableControl(m_btnApplySynch, true);
}

// Apply becomes available only for a real rate. The data-0 "unavailable" entry keeps it disabled.
void CDlgPgSynchronisation::OnSampleRateSelChange()
{
    EnableControl(m_btnApplySampleRate, false);
    const int entry = m_cbSampleRate.GetCurSel();
    if (entry >= 0 && m_cbSampleRate.GetItemData(entry) != 0)
    {
        EnableControl(m_btnApplySampleRate, true);
    }
}

void CDlgPgSynchronisation::OnDblClk(win::NMHDR*, win::LRESULT* result)
{
    OnChangeSynchMode();
    *result = 0;
}

// The PC driver's row has no synch modes, so it is skipped. A device row's data indexes
// m_SynchModes.
void CDlgPgSynchronisation::OnChangeSynchMode()
{
    const int row = m_wndSynchList.GetFirstSelectedIndex();
    if (row < 0)
    {
        return;
    }
    const win::DWORD_PTR data = m_wndSynchList.GetItemData(row);
    if (data == PC_DRIVER_ITEM)
    {
        return;
    }
    const _KIV_DEVICE_SYNCH_MODE_INFO* record = g_Drv.m_SynchModes.GetAt(static_cast<win::INT_PTR>(data));
    if (record == nullptr)
    {
        return;
    }

    // The dialog edits a local copy. Cancel leaves the cache unchanged, and the copy stays valid
    // even if the caches are re-read while the dialog runs.
    _KIV_DEVICE_SYNCH_MODE_INFO edited;
    std::memcpy(&edited, record, sizeof(edited));
    const win::DWORD deviceId = edited.DeviceID;

    CSubDlgDeviceSynch dialog(&edited, nullptr);
    const win::INT_PTR answer = dialog.DoModal();
    // The page may have gone while the dialog ran (the program quitting), and a driver event may
    // have re-read the caches: the record and the row are found again by the device.
    if (answer != win::IDOK || GetSafeHwnd() == nullptr || !win::IsWindow(GetSafeHwnd()))
    {
        return;
    }
    // The record is found again by device id. A device no longer listed gives -1.
    const int index = g_Drv.FindSynchModes(deviceId);
    _KIV_DEVICE_SYNCH_MODE_INFO* target = g_Drv.m_SynchModes.GetAt(index);
    if (target == nullptr)
    {
        return;
    }
    std::memcpy(target, &edited, sizeof(edited));

    m_bHandleNotify = 0;
    // Starts at row 1 to skip the PC driver's row, and updates every row showing this device.
    // SetItemText raises notifications, so the flag is cleared.
    for (int r = 1; r < m_wndSynchList.GetItemCount(); ++r)
    {
        const _KIV_DEVICE_SYNCH_MODE_INFO* shown =
            g_Drv.m_SynchModes.GetAt(static_cast<win::INT_PTR>(m_wndSynchList.GetItemData(r)));
        if (shown != nullptr && shown->DeviceID == deviceId)
        {
            m_wndSynchList.SetItemText(r, 2, SynchModeToText(target->CurrentMode));
        }
    }
    m_bHandleNotify = 1;
    // The new mode reaches the driver only through WriteAllSynchModes in OnApply.
    EnableControl(m_btnApplySynch, true);
}

// The three writes run between BeginConfigChange and EndConfigChange, in the order domain mode,
// rate mode, then each device's mode. If BeginConfigChange fails, nothing is written, the lists
// are not re-read, and the edits stay in the cache.
void CDlgPgSynchronisation::OnApply()
{
    if (g_Drv.BeginConfigChange() == 0)
    {
        // The writes' results are not examined: the refresh shows what the driver holds.
        g_Drv.SetDomainSynchMode();
        g_Drv.SetSampleRateMode();
        g_Drv.WriteAllSynchModes();
        g_Drv.EndConfigChange();
        FillList();
        FillSampleRate();
    }
    EnableControl(m_btnApplySynch, false);
}

// The chosen rate goes into the cache and is sent at once. The lists are then re-read whatever the
// result, so the combo shows the rate the driver reports.
void CDlgPgSynchronisation::OnApplySampleRate()
{
    const int entry = m_cbSampleRate.GetCurSel();
    if (entry >= 0)
    {
        const win::DWORD rate = static_cast<win::DWORD>(m_cbSampleRate.GetItemData(entry));
        // The "unavailable" entry carries 0: it shows the current rate and is never sent.
        if (rate != 0)
        {
            g_Drv.m_SampleRateInfo.CurrentSampleRate = rate;
            if (g_Drv.SetSampleRate() == KIV_ERR_DEVICE_IN_USE)
            {
                AfxMessageBox(IDS_DEVICE_IN_USE, win::MB_ICONEXCLAMATION | win::MB_OK);
                // The message box runs its own message loop, during which the page may have been
                // destroyed.
                if (GetSafeHwnd() == nullptr || !win::IsWindow(GetSafeHwnd()))
                {
                    return;
                }
            }
        }
    }
    FillList();
    FillSampleRate();
    EnableControl(m_btnApplySampleRate, false);
}
