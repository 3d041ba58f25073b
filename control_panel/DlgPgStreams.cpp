/*
 * Shows one row per cached device with the state of its four plugs, keeps a status pane at a
 * summary of whether every listed device streams, and shows the selected device's plug details.
 * FillList rebuilds the rows and selects one whenever any exist; OnItemChanged then reads that
 * device's stream status again and builds the details from it. Each row's item data is the
 * device's cache index at fill time. The details give each plug's state, isochronous stream number
 * and supported rates with the current one bracketed, and for a failed plug its error code and
 * text.
 */
#include "control_panel/DlgPgStreams.h"

#include "control_panel/Drv.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/framework/App.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/StatusBar.h"
#include "platform/ui/Notify.h"
#include "platform/ui/controls/ListView.h"

// Defined with the template; referencing it keeps it in every program that has the page.
win::HINSTANCE StreamsResourceModule();

namespace
{

// Index of the main frame's status pane that gets the streams summary.
constexpr int STATUS_PANE_STREAMS = 3;

// The plug columns and detail labels, in the record's plug order.
constexpr win::UINT PLUG_COLUMN_IDS[KIV_PLUG_COUNT] = {IDS_COL_AUDIO_OUT_PLUG, IDS_COL_AUDIO_IN_PLUG,
                                                       IDS_COL_SYNCH_OUT_PLUG, IDS_COL_SYNCH_IN_PLUG};
constexpr win::UINT PLUG_LABEL_IDS[KIV_PLUG_COUNT] = {IDS_LABEL_AUDIO_OUT_PLUG, IDS_LABEL_AUDIO_IN_PLUG,
                                                      IDS_LABEL_SYNCH_OUT_PLUG, IDS_LABEL_SYNCH_IN_PLUG};

struct RateName
{
    win::DWORD rate;
    const char* name;
};

// Display text for each rate the page names; any other value shows as unknown.
constexpr RateName RATE_NAMES[] = {
    {32000, "32000"}, {44100, "44100"},   {48000, "48000"},   {88200, "88200"},
    {96000, "96000"}, {176400, "176400"}, {192000, "192000"},
};

const char* RateNameOf(win::DWORD rate)
{
    for (const RateName& entry : RATE_NAMES)
    {
        if (entry.rate == rate)
        {
            return entry.name;
        }
    }
    // A rate not in the table, 0 included, gives this text.
    return "unknown  ";
}

} // namespace

IMPLEMENT_DYNAMIC(CDlgPgStreams, CDialogPage)

const MessageMapEntry CDlgPgStreams::s_messageEntries[] = {
    OnNotifyCode<&CDlgPgStreams::OnItemChanged>(win::LVN_ITEMCHANGED, IDC_STREAM_LIST),
};
IMPLEMENT_MESSAGE_MAP(CDlgPgStreams, CDialogPage)

CDlgPgStreams::CDlgPgStreams(CWnd* parent) : CDialogPage(IDD_PAGE_STREAMS, parent)
{
    StreamsResourceModule();
}

CDlgPgStreams::~CDlgPgStreams() = default;

void CDlgPgStreams::DoDataExchange(CDataExchange* dx)
{
    CDialogPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_STREAM_LIST, m_wndStreamList);
    DDX_Text(dx, IDC_STREAM_DETAILS, m_strDetails);
}

win::BOOL CDlgPgStreams::OnInitDialog()
{
    CDialogPage::OnInitDialog();

    m_wndStreamList.InsertColumn(0, LoadText(IDS_COL_DEVICE_NAME), win::LVCFMT_LEFT, 140);
    // Columns 1 to 4 are the plugs, in the record's plug order, after the device-name column 0.
    for (win::DWORD plug = 0; plug < KIV_PLUG_COUNT; ++plug)
    {
        m_wndStreamList.InsertColumn(static_cast<int>(plug) + 1, LoadText(PLUG_COLUMN_IDS[plug]),
                                     win::LVCFMT_LEFT, 90);
    }
    m_wndStreamList.SetExtendedStyle(m_wndStreamList.GetExtendedStyle() | win::LVS_EX_GRIDLINES |
                                     win::LVS_EX_HEADERDRAGDROP | win::LVS_EX_FULLROWSELECT);

    FillList();
    return win::TRUE;
}

void CDlgPgStreams::Refresh()
{
    FillList();
}

void CDlgPgStreams::FillList()
{
    // Kept as a row index only; after the rebuild it is reused when still in range, otherwise row
    // 0 is selected.
    const int selected = m_wndStreamList.GetFirstSelectedIndex();
    m_strDetails.Empty();
    m_wndStreamList.DeleteAllItems();
    // Starts true and is cleared by any listed device whose audio plugs are not both connected;
    // with no rows the summary is the no-streams text whatever its value.
    bool allStreaming = true;

    if (g_Drv.RefreshDevices() == 0)
    {
        for (int i = 0; i < g_Drv.m_Devices.GetSize(); ++i)
        {
            const _KIV_DEVICE_PROPERTIES& device = *g_Drv.m_Devices.GetAt(i);
            // A row that cannot be inserted is skipped before its status is read, so it cannot
            // clear allStreaming.
            const int row = m_wndStreamList.InsertItem(i, CString(FieldString(device.Name)));
            if (row < 0)
            {
                continue;
            }
            // The row's data is the device's cache index, which OnItemChanged reads back.
            m_wndStreamList.SetItemData(row, static_cast<win::DWORD_PTR>(i));

            _KIV_STREAM_STATUS status{};
            if (g_Drv.GetStreamStatus(&device.DeviceID, &status) != 0)
            {
                // Unknown is not counted as failed.
                continue;
            }
            for (win::DWORD plug = 0; plug < KIV_PLUG_COUNT; ++plug)
            {
                m_wndStreamList.SetItemText(row, static_cast<int>(plug) + 1,
                                            PlugStateText(status.Plugs[plug]));
            }
            // Only the audio plugs make a stream; the synch plugs never count.
            if (status.Plugs[KIV_PLUG_AUDIO_OUT].State != PlugState_Connected ||
                status.Plugs[KIV_PLUG_AUDIO_IN].State != PlugState_Connected)
            {
                allStreaming = false;
            }
        }
    }

    const int rows = m_wndStreamList.GetItemCount();
    if (rows > 0)
    {
        // For example, with row 2 selected before a refresh that lists only 2 devices, row 0 is
        // selected instead.
        const int row = selected >= 0 && selected < rows ? selected : 0;
        const win::UINT state = win::LVIS_SELECTED | win::LVIS_FOCUSED;
        // The selection change fills the details.
        m_wndStreamList.SetItemState(row, state, state);
    }

    // No rows wins over the streaming test; otherwise a single device without both audio plugs
    // connected makes the summary the failure text.
    const win::UINT summary = rows == 0      ? IDS_NO_STREAMS
                              : allStreaming ? IDS_STREAMING
                                             : IDS_STREAMS_CONNECT_FAILED;
    SetMainFramePaneText(STATUS_PANE_STREAMS, LoadText(summary));

    // Pushes m_strDetails into the details control.
    UpdateData(false);
}

void CDlgPgStreams::OnItemChanged(win::NMHDR*, win::LRESULT* result)
{
    *result = 0;
    // Each selection change reads the device's stream status from the driver again instead of
    // reusing what FillList read; clearing first means a failed read or no selection shows no
    // details.
    m_strDetails.Empty();

    const int row = m_wndStreamList.GetFirstSelectedIndex();
    if (row >= 0)
    {
        // The item data may be stale when another page re-read the device cache since.
        const _KIV_DEVICE_PROPERTIES* device =
            g_Drv.m_Devices.GetAt(static_cast<win::INT_PTR>(m_wndStreamList.GetItemData(row)));
        _KIV_STREAM_STATUS status{};
        if (device != nullptr && g_Drv.GetStreamStatus(&device->DeviceID, &status) == 0)
        {
            for (win::DWORD plug = 0; plug < KIV_PLUG_COUNT; ++plug)
            {
                // Plugs are separated by a newline, with none after the last.
                if (plug > 0)
                {
                    m_strDetails += "\n";
                }
                m_strDetails += PlugDetailsText(status.Plugs[plug], PLUG_LABEL_IDS[plug]);
            }
        }
    }

    UpdateData(false);
}

CString CDlgPgStreams::PlugStateText(const _KIV_PLUG_STATUS& plug)
{
    // Connected shows its text with the stream number in brackets, ConnectFailed its text only,
    // and every other state an empty cell.
    switch (plug.State)
    {
    case PlugState_Connected:
    {
        CString text = LoadText(IDS_PLUG_CONNECTED);
        text.AppendFormat(" (%u)", plug.IsochronousStreamNumber);
        return text;
    }
    case PlugState_ConnectFailed:
        return LoadText(IDS_PLUG_CONNECT_FAILED);
    default:
        return CString();
    }
}

CString CDlgPgStreams::PlugDetailsText(const _KIV_PLUG_STATUS& plug, win::UINT labelId)
{
    // Continuation lines of one plug are indented by three spaces under its label line.
    static constexpr const char* LINE_BREAK = "\n   ";
    CString text;
    switch (plug.State)
    {
    case PlugState_Connected:
        text = LoadText(labelId) + ": " + LoadText(IDS_PLUG_CONNECTED_DETAIL);
        text += LINE_BREAK;
        text += LoadText(IDS_ISOCHRONOUS_STREAM_NUMBER) + ": ";
        text.AppendFormat("%d", static_cast<int>(plug.IsochronousStreamNumber));
        text += LINE_BREAK;
        text += SampleRatesText(plug.SampleRateCount, plug.SampleRates, plug.CurrentSampleRate);
        break;
    case PlugState_ConnectFailed:
        // A failed plug gets its label, the failure text and, in brackets, the error code with its
        // description.
        text = LoadText(labelId) + ": " + LoadText(IDS_PLUG_CONNECT_FAILED);
        text.AppendFormat(" (%s)", ErrorCodeText(plug.ErrorCode).GetString());
        text += LINE_BREAK;
        // A failed plug runs at no rate, so none is bracketed.
        text += SampleRatesText(plug.SampleRateCount, plug.SampleRates, 0);
        break;
    default:
        break;
    }
    return text;
}

CString CDlgPgStreams::SampleRatesText(win::DWORD rateCount, const win::DWORD (&rates)[KIV_MAX_SAMPLE_RATES],
                                       win::DWORD currentRate)
{
    // With rates 44100 and 48000 and current rate 48000, the result is the supported-rates label
    // followed by "44100  [48000]  ", each name trailed by two spaces.
    CString text = LoadText(IDS_SUPPORTED_RATES);
    // The record holds 8 rates; a larger count from the driver is cut there.
    const win::DWORD count = ClampKivCount(rateCount, KIV_MAX_SAMPLE_RATES);
    for (win::DWORD i = 0; i < count; ++i)
    {
        // Every entry equal to the current rate is bracketed, so a rate listed twice is bracketed
        // twice.
        const bool current = rates[i] == currentRate;
        if (current)
        {
            text += "[";
        }
        text += RateNameOf(rates[i]);
        if (current)
        {
            text += "]";
        }
        text += "  ";
    }
    return text;
}

CString CDlgPgStreams::ErrorCodeText(win::DWORD code)
{
    CString codeText;
    // The first table entry with a matching code gives the description; a code not in the table
    // leaves it empty after the colon.
    for (const KivErrorText& entry : KIV_PLUG_ERROR_TEXTS)
    {
        if (entry.Code == code)
        {
            codeText = LoadText(entry.StringId);
            break;
        }
    }
    CString text;
    // The code is printed as eight upper-case hex digits, so 31 reads 0x0000001F.
    text.Format("%s 0x%08X: %s", LoadText(IDS_ERROR_CODE).GetString(), code, codeText.GetString());
    return text;
}
