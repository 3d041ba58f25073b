/*
 * Lists the channels the driver reports for this page's half (input or output), one row per
 * channel whose device properties could be read, with the device name, the channel name and the
 * ASIO display name built from them. Each row's item data is the channel's index in the driver's
 * channel array. The selection, the hardware-name field and the rename dialog therefore go back to
 * that array, not to the row number. Renaming edits a copy in a modal dialog, writes it to the
 * driver and rebuilds the rows from a fresh read; the include-device-name switch reaches the
 * driver at once and is copied to both channel pages of the main view.
 */
#include "control_panel/DlgPgChannels.h"

#include <cstring>

#include "control_panel/Drv.h"
#include "control_panel/KIV_CPLView.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/ChannelsResources.h"
#include "driver_client/CopyStringBounded.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/framework/App.h"
#include "platform/framework/DataExchange.h"

namespace
{

constexpr win::DWORD CHANNEL_LIST_EX_STYLES =
    win::LVS_EX_GRIDLINES | win::LVS_EX_HEADERDRAGDROP | win::LVS_EX_FULLROWSELECT;
// Display names are cut to what an ASIO host shows of a channel name.
constexpr int DISPLAY_NAME_LENGTH = 32;
// Size of the stack buffer a cell's text is read into; it is zero-filled first, so a cell the list
// writes nothing to reads as an empty text.
constexpr int COLUMN_TEXT_BUFFER = 1024;

// Null when the main window is not the program's frame or its active view is not the program's
// view; every caller checks for that.
CKIV_CPLView* MainView()
{
    CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame != nullptr ? dynamic_cast<CKIV_CPLView*>(frame->GetActiveView()) : nullptr;
}

CString ColumnText(const CListCtrlEx& list, int row, int column)
{
    char buffer[COLUMN_TEXT_BUFFER] = {};
    list.GetItemText(row, column, buffer, COLUMN_TEXT_BUFFER);
    return CString(buffer);
}

} // namespace

IMPLEMENT_DYNAMIC(CDlgPgChannels, CDialogPage)

const MessageMapEntry CDlgPgChannels::s_messageEntries[] = {
    OnCommandId<&CDlgPgChannels::OnIncludeDeviceName>(IDC_INCLUDE_DEVICE_NAME, win::BN_CLICKED),
    OnNotifyCode<&CDlgPgChannels::OnItemChanged>(win::LVN_ITEMCHANGED, IDC_CHANNEL_LIST),
    OnCommandId<&CDlgPgChannels::OnEditChannelName>(IDC_EDIT_CHANNEL_NAME, win::BN_CLICKED),
    OnNotifyCode<&CDlgPgChannels::OnDblClk>(win::NM_DBLCLK, IDC_CHANNEL_LIST),
};
IMPLEMENT_MESSAGE_MAP(CDlgPgChannels, CDialogPage)

CDlgPgChannels::CDlgPgChannels(int output, CWnd* parent) : CDialogPage(IDD, parent), m_bOutput(output)
{
    ChannelsResourceModule();
}

CDlgPgChannels::~CDlgPgChannels() = default;

void CDlgPgChannels::DoDataExchange(CDataExchange* dx)
{
    CDialogPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_INCLUDE_DEVICE_NAME, m_btnIncludeDeviceName);
    DDX_Control(dx, IDC_HARDWARE_NAME, m_edtHardwareName);
    DDX_Control(dx, IDC_HARDWARE_NAME_LABEL, m_stcHardwareNameLabel);
    DDX_Control(dx, IDC_EDIT_CHANNEL_NAME, m_btnEditChannelName);
    DDX_Control(dx, IDC_CHANNEL_LIST, m_lstChannels);
    DDX_Check(dx, IDC_INCLUDE_DEVICE_NAME, m_bIncludeDeviceName);
    DDX_Text(dx, IDC_HARDWARE_NAME, m_strHardwareName);
}

win::BOOL CDlgPgChannels::OnInitDialog()
{
    CDialogPage::OnInitDialog();

    // Heading string and width of each column, in column order; the loop below takes exactly these
    // three.
    const struct
    {
        win::UINT heading;
        int width;
    } columns[] = {{IDS_COL_DEVICE_NAME, 160}, {IDS_COL_CHANNEL_NAME, 160}, {IDS_COL_ASIO_DISPLAY_NAME, 180}};
    for (int i = 0; i < 3; ++i)
    {
        CString heading;
        heading.LoadString(columns[i].heading);
        m_lstChannels.InsertColumn(i, heading, win::LVCFMT_LEFT, columns[i].width);
    }
    m_lstChannels.SetExtendedStyle(m_lstChannels.GetExtendedStyle() | CHANNEL_LIST_EX_STYLES);

    EnableControl(m_btnEditChannelName, false);
    // Only when this driver read returns 0 is the check box taken from the driver's cached flag;
    // otherwise it keeps its initial 0.
    if (g_Drv.GetIncludeDeviceNameFlag() == 0)
    {
        m_bIncludeDeviceName = g_Drv.m_uIncludeDeviceNameFlag != 0 ? 1 : 0;
    }
    // FillList ends in UpdateSelection, which sets the rename and hardware-name controls from the
    // selection again; UpdateData(false) then pushes the check box value.
    FillList();
    UpdateDisplayNames();
    UpdateData(false);
    return win::TRUE;
}

void CDlgPgChannels::Refresh()
{
    FillList();
}

void CDlgPgChannels::FillList()
{
    // The selection is kept as a row position, not a channel, so after a rebuild the same position
    // is selected even if a different channel now sits there.
    const int selected = m_lstChannels.GetFirstSelectedIndex();
    m_lstChannels.DeleteAllItems();

    CChannelArray& channels = g_Drv.GetChannelArray(m_bOutput);
    // A non-zero result leaves the list with no rows.
    if (g_Drv.RefreshChannels(channels, m_bOutput) == 0)
    {
        for (int i = 0; i < channels.GetSize(); ++i)
        {
            const _KIV_CHANNEL_PROPERTIES& channel = *channels.GetAt(i);
            _KIV_DEVICE_PROPERTIES device{};
            // A channel whose device properties cannot be read gets no row at all.
            if (g_Drv.GetDeviceProperties(&channel.DeviceID, &device) != 0)
            {
                continue;
            }
            // A channel left out before this one makes the list shorter than i: the row goes
            // where the list put it.
            const int row = m_lstChannels.InsertItem(i, FieldString(device.Name).c_str());
            if (row == -1)
            {
                continue;
            }
            m_lstChannels.SetItemText(row, 1, FieldString(channel.Name).c_str());
            // Column 2 is left blank here and filled for every row by UpdateDisplayNames after the
            // loop.
            m_lstChannels.SetItemText(row, 2, "");
            // The item data is the array index i, not the row: with channel 1 left out, channel 2
            // sits in row 1 but carries data 2, which is how UpdateSelection and OnEditChannelName
            // find its record.
            m_lstChannels.SetItemData(row, static_cast<win::DWORD_PTR>(i));
        }
    }

    UpdateDisplayNames();
    if (selected != -1)
    {
        m_lstChannels.SetItemState(selected, win::LVIS_SELECTED | win::LVIS_FOCUSED,
                                   win::LVIS_SELECTED | win::LVIS_FOCUSED);
    }
    UpdateSelection();
}

void CDlgPgChannels::UpdateDisplayNames()
{
    // For example, device "Box" and channel "Out 1" give "Box - Out 1" with the switch on and "Out
    // 1" with it off; the result is then cut to its first 32 characters.
    for (int row = 0; row < m_lstChannels.GetItemCount(); ++row)
    {
        CString text;
        if (m_bIncludeDeviceName != 0)
        {
            text += ColumnText(m_lstChannels, row, 0);
            text += " - ";
        }
        text += ColumnText(m_lstChannels, row, 1);
        m_lstChannels.SetItemText(row, 2, text.Left(DISPLAY_NAME_LENGTH));
    }
}

void CDlgPgChannels::UpdateSelection()
{
    CString hardwareName;
    bool on = false;
    // The rename button and hardware-name controls are enabled whenever a row is selected, even
    // when its record is no longer in the array; the name then shows empty.
    const int selected = m_lstChannels.GetFirstSelectedIndex();
    if (selected != -1)
    {
        on = true;
        const CChannelArray& channels = g_Drv.GetChannelArray(m_bOutput);
        const win::DWORD_PTR k = m_lstChannels.GetItemData(selected);
        if (const _KIV_CHANNEL_PROPERTIES* channel = channels.GetAt(static_cast<win::INT_PTR>(k)))
        {
            // The hardware name is shown after a leading space.
            hardwareName.Format(" %s", FieldString(channel->HardwareName).c_str());
        }
    }
    EnableControl(m_btnEditChannelName, on);
    EnableControl(m_stcHardwareNameLabel, on);
    EnableControl(m_edtHardwareName, on);

    m_strHardwareName = hardwareName;
    // Pushes the hardware name, and with it the check box from m_bIncludeDeviceName, into the
    // controls.
    UpdateData(false);
}

void CDlgPgChannels::OnItemChanged(win::NMHDR* /*header*/, win::LRESULT* result)
{
    UpdateSelection();
    *result = 0;
}

void CDlgPgChannels::OnIncludeDeviceName()
{
    // Pulls the check box into m_bIncludeDeviceName first, since the next line copies it into the
    // driver member that SetIncludeDeviceNameFlag writes.
    UpdateData(true);
    g_Drv.m_uIncludeDeviceNameFlag = static_cast<win::DWORD>(m_bIncludeDeviceName);
    g_Drv.SetIncludeDeviceNameFlag();

    // The setting is one driver value shown by both channel pages.
    CKIV_CPLView* view = MainView();
    if (view == nullptr)
    {
        // A page without the program's view still shows its own switch's effect.
        UpdateDisplayNames();
        return;
    }
    // Both pages, this one included, take the value; a page whose window is not created yet only
    // keeps it in its member, since UpdateData and the list need the controls.
    for (CDlgPgChannels* page : {&view->m_pgInputChannels, &view->m_pgOutputChannels})
    {
        page->m_bIncludeDeviceName = m_bIncludeDeviceName;
        if (page->GetSafeHwnd() != nullptr)
        {
            page->UpdateData(false);
            page->UpdateDisplayNames();
        }
    }
}

void CDlgPgChannels::OnEditChannelName()
{
    const int selected = m_lstChannels.GetFirstSelectedIndex();
    if (selected == -1)
    {
        return;
    }
    // The item data is the channel's array index set by FillList; a null record means the array no
    // longer has it, and no dialog opens.
    const win::DWORD_PTR k = m_lstChannels.GetItemData(selected);
    const _KIV_CHANNEL_PROPERTIES* channel =
        g_Drv.GetChannelArray(m_bOutput).GetAt(static_cast<win::INT_PTR>(k));
    if (channel == nullptr)
    {
        return;
    }
    // The dialog edits a copy: a refresh while it is open (a driver event) frees the cached
    // record.
    _KIV_CHANNEL_PROPERTIES copy;
    std::memcpy(&copy, channel, sizeof(copy));

    CSubDlgChannelNameEdit dialog(&copy, nullptr);
    if (dialog.DoModal() == win::IDOK)
    {
        // The page then rebuilds from the driver, so the row shows the name the driver returns
        // rather than the text typed.
        g_Drv.SetChannelProperties(&copy);
        FillList();
    }
}

void CDlgPgChannels::OnDblClk(win::NMHDR* /*header*/, win::LRESULT* result)
{
    OnEditChannelName();
    *result = 0;
}

// --- the channel-name dialog

IMPLEMENT_DYNAMIC(CSubDlgChannelNameEdit, CDialog)

CSubDlgChannelNameEdit::CSubDlgChannelNameEdit(_KIV_CHANNEL_PROPERTIES* channel, CWnd* parent)
    : CDialog(IDD, parent), m_pChannel(channel)
{
    ChannelsResourceModule();
}

CSubDlgChannelNameEdit::~CSubDlgChannelNameEdit() = default;

void CSubDlgChannelNameEdit::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_CHANNEL_NAME, m_strName);
}

win::BOOL CSubDlgChannelNameEdit::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Starts the edit box at the record's current name.
    m_strName.Format("%s", FieldString(m_pChannel->Name).c_str());
    UpdateData(false);
    return win::TRUE;
}

void CSubDlgChannelNameEdit::OnOK()
{
    UpdateData(true);
    CopyStringBounded(m_pChannel->Name, m_strName, sizeof(m_pChannel->Name));
    // Forces the field's last byte to NUL whatever the bounded copy left there, so the name always
    // ends inside the field.
    m_pChannel->Name[sizeof(m_pChannel->Name) - 1] = '\0';
    // Ends the dialog with IDOK only once the record holds the new name; the caller then writes it
    // to the driver.
    CDialog::OnOK();
}
