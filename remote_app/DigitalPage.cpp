/*
 * Runs the digital I/O page: the slow timer tick polls the converter for each setting, compares
 * the result with a per-control cache and updates only the controls whose value changed, while the
 * fast tick refreshes meters alone. Selection and check-box handlers send new values to the
 * converter, and the converter's next reports confirm them or put the controls back. SetLabel
 * keeps each status label's colour in the label's user data, and OnCtlColor reads it back to paint
 * the label. OnInitDialog must run before any tick or handler, because it fetches the converter
 * pointer and resets every cache.
 */
#include "remote_app/DigitalPage.h"

#include "platform/framework/DataExchange.h"
#include "platform/time/Clock.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/IoPageBanks.h"
#include "remote_app/OndineApp.h"
#include "remote_app/TabView.h"
#include "remote_app/res/IoPageIds.h"
#include "remote_app/res/IoPageResources.h"

IMPLEMENT_DYNCREATE(CDigitalPage, CChildDialog)

const MessageMapEntry CDigitalPage::s_messageEntries[] = {
    OnWmTimer<&CDigitalPage::OnTimer>(),
    OnWmCtlColor<&CDigitalPage::OnCtlColor>(),
    OnCommandId<&CDigitalPage::OnSyncSource>(IDC_SYNC_SOURCE, win::CBN_SELCHANGE),
    OnCommandId<&CDigitalPage::OnSampleRate>(IDC_SAMPLE_RATE, win::CBN_SELCHANGE),
    OnCommandId<&CDigitalPage::OnAnalogOutSource>(IDC_ANALOG_OUT_SOURCE, win::CBN_SELCHANGE),
    OnCommandId<&CDigitalPage::OnDigitalOutSource>(IDC_DIGITAL_OUT_SOURCE, win::CBN_SELCHANGE),
    OnCommandId<&CDigitalPage::OnMeterSource>(IDC_METER_SOURCE, win::CBN_SELCHANGE),
    OnCommandId<&CDigitalPage::OnVSlotOutSource>(IDC_VSLOT_OUT_SOURCE, win::CBN_SELCHANGE),
    OnCommandId<&CDigitalPage::OnDualWireIn>(IDC_DUAL_WIRE_IN, win::BN_CLICKED),
    OnCommandId<&CDigitalPage::OnDualWireOut>(IDC_DUAL_WIRE_OUT, win::BN_CLICKED),
    OnCommandId<&CDigitalPage::OnPhaseHold>(IDC_PHASE_HOLD, win::BN_CLICKED),
    OnCommandRange<&CDigitalPage::OnOverloadClick>(IDC_IO_IN_LAMP, IDC_IO_IN_LAMP + IO_CHANNELS - 1),
    OnCommandRange<&CDigitalPage::OnOverloadClick>(IDC_IO_OUT_LAMP, IDC_IO_OUT_LAMP + IO_CHANNELS - 1),
};
// The two range entries send every input and output overload lamp to OnOverloadClick, which passes
// the clicked id on to ResetOverloads. This relies on the lamp ids running without gaps from each
// base for IO_CHANNELS ids.
IMPLEMENT_MESSAGE_MAP(CDigitalPage, CChildDialog)

namespace
{

// Ticks with this id only move the meters. Any other timer id runs the full poll in OnTimer.
constexpr win::UINT_PTR ID_TIMER_FAST = 1;
// The clock-source label blinks at most this often while the external clock is missing.
constexpr win::DWORD BLINK_MS = 160;

// A user-data value of 0 means the label has no status colour, and OnCtlColor then returns the
// base brush.
constexpr win::COLORREF COLOUR_NONE = 0;
constexpr win::COLORREF COLOUR_GREEN = win::RGB(0, 255, 0);
constexpr win::COLORREF COLOUR_RED = win::RGB(255, 0, 0);
constexpr win::COLORREF COLOUR_YELLOW = win::RGB(255, 255, 0);

// Select and TakeSelection use an item's index as the converter's value, so the order of each
// array is the order of the values.
const char* const SYNC_SOURCE_ITEMS[] = {"Internal", "External", "External/2", "External/4",
                                         "AES A",    "AES B",    "VSlot"};
const char* const SAMPLE_RATE_ITEMS[] = {"44100", "48000", "88200", "96000", "176400", "192000"};
const char* const OUT_SOURCE_ITEMS[] = {"Analog In", "AES In", "VSlot In", "Remote"};
const char* const VSLOT_OUT_ITEMS[] = {"Analog Out", "Digital Out"};
const char* const METER_SOURCE_ITEMS[] = {"Analog", "Digital"};

// The PhaseHold lamps, shared by every digital page and kept for the whole run.
win::HBITMAP g_LampOff = nullptr;
win::HBITMAP g_LampOn = nullptr;
// Tick count of the last blink of the clock-source label.
win::DWORD g_LastBlink = 0;

// Tells the shared meter, lamp and reset helpers to work on the digital input and output banks.
constexpr MeterBanks DIGITAL_BANKS{METER_DIGITAL_IN, METER_DIGITAL_OUT};

template <std::size_t N> void Fill(CComboBox& combo, const char* const (&items)[N])
{
    for (const char* item : items)
    {
        combo.AddString(item);
    }
}

// A value from the converter selects its item only when the list has one; anything else
// leaves the list without a selection rather than pointing past its end.
void Select(CComboBox& combo, win::BYTE value)
{
    // For example, with the six sample-rate items a report of 7 gives -1, and a report of 3
    // selects "96000".
    combo.SetCurSel(value < combo.GetCount() ? value : -1);
}

} // namespace

CDigitalPage::CDigitalPage()
{
    IoPageResources();
}

CDigitalPage::~CDigitalPage()
{
    // The tab view is taken down before the page's own bitmaps are released.
    DestroyInnerTab(m_pOutTab);
    m_pOutTab = nullptr;
    if (m_NamePlate16 != nullptr)
    {
        win::DeleteObject(m_NamePlate16);
    }
    if (m_NamePlate8 != nullptr)
    {
        win::DeleteObject(m_NamePlate8);
    }
}

void CDigitalPage::DoDataExchange(CDataExchange* dx)
{
    CChildDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SYNC_SOURCE, m_SyncSourceCombo);
    DDX_Control(dx, IDC_SAMPLE_RATE, m_SampleRateCombo);
    DDX_Control(dx, IDC_ANALOG_OUT_SOURCE, m_AnalogOutCombo);
    DDX_Control(dx, IDC_DIGITAL_OUT_SOURCE, m_DigitalOutCombo);
    DDX_Control(dx, IDC_VSLOT_OUT_SOURCE, m_VSlotOutCombo);
    DDX_Control(dx, IDC_METER_SOURCE, m_MeterSourceCombo);
}

win::BOOL CDigitalPage::OnInitDialog()
{
    CChildDialog::OnInitDialog();

    COndineApp* app = GetOndineApp();
    m_pOndineMixerIF = app != nullptr ? app->m_pOndineMixerIF : nullptr;
    // Every cache goes back to its "nothing reported" mark, so the first slow tick's reports
    // redraw each control even after the dialog is initialised again.
    m_nSyncSource = 0xFF;
    m_bPhaseHold = 0xFF;
    m_nSampleRate = 0xFF;
    m_nAnalogOut = 0xFF;
    m_nDigitalOut = 0xFF;
    m_bDualWireIn = 0xFF;
    m_bDualWireOut = 0xFF;
    m_nMeterSource = 0xFF;
    m_nVSlotOut = 0xFF;
    m_nLockBits = -1;
    m_nPhaseHoldStatus = 0xFF;

    // The lamp bitmaps are shared by all pages, so only the first page to initialise loads them.
    if (g_LampOff == nullptr)
    {
        g_LampOff = LoadPageBitmap(IDB_LAMP_OFF);
    }
    if (g_LampOn == nullptr)
    {
        g_LampOn = LoadPageBitmap(IDB_LAMP_ON);
    }
    for (int k = 0; k < 4; ++k)
    {
        ShowImage(IDC_PHASE_HOLD_LAMP_FIRST + k, g_LampOff);
    }
    m_NamePlate16 = LoadPageBitmap(IDB_NAMEPLATE_16);
    m_NamePlate8 = LoadPageBitmap(IDB_NAMEPLATE_8);
    ShowImage(IDC_IO_NAMEPLATE, m_NamePlate16);

    win::RECT page{};
    GetWindowRect(&page);
    const int width = page.right - page.left;
    const int height = page.bottom - page.top;
    win::RECT lock{};
    // The last lock label sets the top edge of the tab view. If that label is missing, lock stays
    // all zero.
    if (CWnd* label = GetDlgItem(IDC_LOCK_FIRST + IDC_LOCK_PAIRS - 1); label != nullptr)
    {
        label->GetWindowRect(&lock);
    }

    // Right half, below the lock labels.
    const win::RECT tabRect{width / 2 - 3, lock.bottom - page.top + 5, width + 1, height - 10};
    m_pOutTab = new CDigitalOutTab;
    if (!m_pOutTab->Create(nullptr, "Tab1", win::WS_CHILD | win::WS_VISIBLE, tabRect, this, IDC_IO_OUT_TAB))
    {
        // A failed creation has destroyed the window again, and a tab view that is not a
        // frame's leaves its object to us: deleted here, once.
        delete m_pOutTab;
        m_pOutTab = nullptr;
        // Returning FALSE before the lists are filled leaves the combo boxes empty.
        return win::FALSE;
    }

    Fill(m_SyncSourceCombo, SYNC_SOURCE_ITEMS);
    Fill(m_SampleRateCombo, SAMPLE_RATE_ITEMS);
    Fill(m_AnalogOutCombo, OUT_SOURCE_ITEMS);
    Fill(m_DigitalOutCombo, OUT_SOURCE_ITEMS);
    Fill(m_VSlotOutCombo, VSLOT_OUT_ITEMS);
    Fill(m_MeterSourceCombo, METER_SOURCE_ITEMS);
    return win::TRUE;
}

void CDigitalPage::ShowImage(int id, win::HBITMAP bitmap)
{
    // STM_SETIMAGE only attaches the bitmap handle. The caller keeps ownership of the bitmap.
    SendDlgItemMessage(id, win::STM_SETIMAGE, win::IMAGE_BITMAP, reinterpret_cast<win::LPARAM>(bitmap));
}

void CDigitalPage::SetLabel(int id, win::COLORREF colour, const char* text)
{
    win::HWND label = win::GetDlgItem(m_hWnd, id);
    if (label == nullptr)
    {
        return;
    }
    // OnCtlColor reads this value back, so the colour must be stored before the repaint below.
    win::SetWindowLongPtr(label, win::GWLP_USERDATA, static_cast<win::LONG_PTR>(colour));
    win::SetWindowText(label, text);
    // The colour may change under the same text.
    win::InvalidateRect(label, nullptr, win::TRUE);
}

void CDigitalPage::OnTimer(win::UINT_PTR id)
{
    COndineMixerInterface* mixer = m_pOndineMixerIF;
    if (mixer == nullptr)
    {
        return;
    }

    // Meters are refreshed on every tick, fast or slow.
    RefreshMeterLevels(m_hWnd, *mixer, DIGITAL_BANKS);
    if (id == ID_TIMER_FAST)
    {
        Default();
        return;
    }

    RefreshOverloadLamps(m_hWnd, *mixer, DIGITAL_BANKS);

    // Each getter starts from the cached value, so one that succeeds without writing changes
    // nothing.
    win::BYTE value = m_nSyncSource;
    // A changed clock source resets the cached status to 0xFF so the status block below is rebuilt
    // on this same tick.
    if (mixer->GetSyncSource(&value) == RESULT_OK && value != m_nSyncSource)
    {
        m_nSyncSource = value;
        Select(m_SyncSourceCombo, value);
        // The status text depends on the clock source.
        m_nPhaseHoldStatus = 0xFF;
    }
    value = m_bPhaseHold;
    if (mixer->GetPhaseHold(&value) == RESULT_OK && value != m_bPhaseHold)
    {
        m_bPhaseHold = value;
        CheckDlgButton(IDC_PHASE_HOLD, value != 0 ? win::BST_CHECKED : win::BST_UNCHECKED);
        m_nPhaseHoldStatus = 0xFF;
    }
    value = m_nSampleRate;
    if (mixer->GetSampleRate(&value) == RESULT_OK && value != m_nSampleRate)
    {
        m_nSampleRate = value;
        Select(m_SampleRateCombo, value);
    }

    win::BYTE fault = 0;
    if (mixer->GetSyncSourceFault(&fault) == RESULT_OK)
    {
        win::HWND label = win::GetDlgItem(m_hWnd, IDC_SYNC_SOURCE_LABEL);
        if (fault != 0)
        {
            const win::DWORD now = win::GetTickCount();
            // The subtraction is unsigned, so it still works when the tick count wraps. For
            // example, last 0xFFFFFF00 and now 0x40 give 0x140, which is 320 ms and so blinks.
            if (now - g_LastBlink >= BLINK_MS)
            {
                g_LastBlink = now;
                // Each blink flips the label between hidden and shown, so the label flashes for as
                // long as the fault lasts.
                win::ShowWindow(label, win::IsWindowVisible(label) ? win::SW_HIDE : win::SW_SHOW);
            }
        }
        else
        {
            // Once the fault is gone the label is shown again, even if the last blink left it
            // hidden.
            win::ShowWindow(label, win::SW_SHOW);
        }
    }

    value = m_nAnalogOut;
    if (mixer->GetAnalogOutSource(&value) == RESULT_OK && value != m_nAnalogOut)
    {
        m_nAnalogOut = value;
        Select(m_AnalogOutCombo, value);
    }
    value = m_nDigitalOut;
    if (mixer->GetDigitalOutSource(&value) == RESULT_OK && value != m_nDigitalOut)
    {
        m_nDigitalOut = value;
        Select(m_DigitalOutCombo, value);
    }
    value = m_bDualWireIn;
    if (mixer->GetDualWireIn(&value) == RESULT_OK && value != m_bDualWireIn)
    {
        m_bDualWireIn = value;
        CheckDlgButton(IDC_DUAL_WIRE_IN, value != 0 ? win::BST_CHECKED : win::BST_UNCHECKED);
    }
    value = m_bDualWireOut;
    if (mixer->GetDualWireOut(&value) == RESULT_OK && value != m_bDualWireOut)
    {
        m_bDualWireOut = value;
        CheckDlgButton(IDC_DUAL_WIRE_OUT, value != 0 ? win::BST_CHECKED : win::BST_UNCHECKED);
    }
    value = m_nMeterSource;
    if (mixer->GetFrontPanelMeterSource(&value) == RESULT_OK && value != m_nMeterSource)
    {
        m_nMeterSource = value;
        Select(m_MeterSourceCombo, value);
    }
    value = m_nVSlotOut;
    if (mixer->GetVSlotOutSource(&value) == RESULT_OK && value != m_nVSlotOut)
    {
        m_nVSlotOut = value;
        Select(m_VSlotOutCombo, value);
    }

    value = static_cast<win::BYTE>(m_nLockBits);
    // value is a byte and m_nLockBits is an int, so a cache of -1 never equals any report. A
    // report of 0x05 marks pairs 1 and 3 as "Lock" and the rest as "Unlock".
    if (mixer->GetDigitalInputLock(&value) == RESULT_OK && value != m_nLockBits)
    {
        m_nLockBits = value;
        for (int k = 0; k < IDC_LOCK_PAIRS; ++k)
        {
            const bool locked = (value & (1u << k)) != 0;
            SetLabel(IDC_LOCK_FIRST + k, locked ? COLOUR_GREEN : COLOUR_RED, locked ? "Lock" : "Unlock");
        }
    }

    value = m_nPhaseHoldStatus;
    if (mixer->GetPhaseHoldStatus(&value) == RESULT_OK && value != m_nPhaseHoldStatus)
    {
        m_nPhaseHoldStatus = value;
        // PhaseHold counts as disabled only when it is off and the clock is not internal. With the
        // internal clock the real status is shown even when PhaseHold is off.
        if (m_bPhaseHold == 0 && m_nSyncSource != SYNC_SOURCE_INTERNAL)
        {
            SetLabel(IDC_PHASE_HOLD_STATUS, COLOUR_NONE, "Disabled");
            for (int k = 0; k < 4; ++k)
            {
                ShowImage(IDC_PHASE_HOLD_LAMP_FIRST + k, g_LampOff);
            }
        }
        else
        {
            // Locked takes priority over Range. For example, a status of 0x14 also sets bits 2 and
            // 4, which lights lamps 1 and 3.
            if (value & PHASEHOLD_STATUS_LOCKED)
            {
                SetLabel(IDC_PHASE_HOLD_STATUS, COLOUR_GREEN, "Locked");
            }
            else if (value & PHASEHOLD_STATUS_RANGE)
            {
                SetLabel(IDC_PHASE_HOLD_STATUS, COLOUR_RED, "Range");
            }
            else
            {
                SetLabel(IDC_PHASE_HOLD_STATUS, COLOUR_YELLOW, "Working");
            }
            // Lamps 1-4 show status bits 2-5.
            for (int k = 0; k < 4; ++k)
            {
                ShowImage(IDC_PHASE_HOLD_LAMP_FIRST + k, (value & (1u << (k + 2))) ? g_LampOn : g_LampOff);
            }
        }
    }

    if (m_pOutTab != nullptr)
    {
        // The output tab view is refreshed only on slow ticks, after the page's own controls.
        m_pOutTab->RefreshCurrentPage();
    }
    Default();
}

// A selection handler stores the chosen item as shown and sends it; a refused change is put
// back by the next slow tick, which reads the converter's own value.
bool CDigitalPage::TakeSelection(CComboBox& combo, win::BYTE& cache, win::BYTE& value)
{
    // A selection of -1 means the list has no current item, and nothing is sent.
    const int selection = combo.GetCurSel();
    if (m_pOndineMixerIF == nullptr || selection < 0)
    {
        return false;
    }
    value = static_cast<win::BYTE>(selection);
    // For example, picking "48000" stores 1 in m_nSampleRate. A tick that also reports 1 then
    // changes nothing, while a converter that kept 0 gets its old item selected again.
    cache = value;
    return true;
}

void CDigitalPage::OnSyncSource()
{
    win::BYTE value = 0;
    if (TakeSelection(m_SyncSourceCombo, m_nSyncSource, value))
    {
        // The choice is the source shown from now on, so the tick sees no change of source;
        // the status text depends on it and is rebuilt at the next slow tick.
        m_nPhaseHoldStatus = 0xFF;
        // The new source is sent after the status cache is reset.
        m_pOndineMixerIF->SetSyncSource(value);
    }
}

void CDigitalPage::OnSampleRate()
{
    win::BYTE value = 0;
    if (TakeSelection(m_SampleRateCombo, m_nSampleRate, value))
    {
        m_pOndineMixerIF->SetSampleRate(value);
    }
}

void CDigitalPage::OnAnalogOutSource()
{
    win::BYTE value = 0;
    if (TakeSelection(m_AnalogOutCombo, m_nAnalogOut, value))
    {
        m_pOndineMixerIF->SetAnalogOutSource(value);
    }
}

void CDigitalPage::OnDigitalOutSource()
{
    win::BYTE value = 0;
    if (TakeSelection(m_DigitalOutCombo, m_nDigitalOut, value))
    {
        m_pOndineMixerIF->SetDigitalOutSource(value);
    }
}

void CDigitalPage::OnMeterSource()
{
    win::BYTE value = 0;
    if (TakeSelection(m_MeterSourceCombo, m_nMeterSource, value))
    {
        m_pOndineMixerIF->SetFrontPanelMeterSource(value);
    }
}

void CDigitalPage::OnVSlotOutSource()
{
    win::BYTE value = 0;
    if (TakeSelection(m_VSlotOutCombo, m_nVSlotOut, value))
    {
        m_pOndineMixerIF->SetVSlotOutSource(value);
    }
}

// The check boxes do not toggle themselves: they send the opposite of what was last reported
// and show the new mark when the converter reports it.
void CDigitalPage::OnDualWireIn()
{
    if (m_pOndineMixerIF != nullptr)
    {
        // While nothing has been reported, the cache is 0xFF and this sends 0.
        m_pOndineMixerIF->SetDualWireIn(m_bDualWireIn == 0 ? 1 : 0);
    }
}

void CDigitalPage::OnDualWireOut()
{
    if (m_pOndineMixerIF != nullptr)
    {
        m_pOndineMixerIF->SetDualWireOut(m_bDualWireOut == 0 ? 1 : 0);
    }
}

void CDigitalPage::OnPhaseHold()
{
    if (m_pOndineMixerIF != nullptr)
    {
        m_pOndineMixerIF->SetPhaseHold(m_bPhaseHold == 0 ? 1 : 0);
    }
}

void CDigitalPage::OnOverloadClick(win::UINT id)
{
    COndineMixerInterface* mixer = m_pOndineMixerIF;
    if (mixer != nullptr)
    {
        // The clicked lamp's id tells ResetOverloads which overloads to clear.
        ResetOverloads(*mixer, DIGITAL_BANKS, id);
    }
}

win::HBRUSH CDigitalPage::OnCtlColor(win::HDC dc, CWnd* wnd, win::UINT ctlColor)
{
    win::HBRUSH brush = CChildDialog::OnCtlColor(dc, wnd, ctlColor);
    if (wnd == nullptr)
    {
        return brush;
    }
    const int id = wnd->GetDlgCtrlID();
    // Only the lock labels and the PhaseHold status label get a status colour. Every other control
    // keeps the base dialog colours.
    const bool coloured =
        (id >= IDC_LOCK_FIRST && id < IDC_LOCK_FIRST + IDC_LOCK_PAIRS) || id == IDC_PHASE_HOLD_STATUS;
    if (!coloured)
    {
        return brush;
    }
    win::SetBkMode(dc, win::OPAQUE);
    const auto colour =
        static_cast<win::COLORREF>(win::GetWindowLongPtr(wnd->GetSafeHwnd(), win::GWLP_USERDATA));
    // Labels that SetLabel gave COLOUR_NONE, such as "Disabled", keep the base brush and
    // background.
    if (colour == COLOUR_NONE)
    {
        return brush;
    }
    win::SetBkColor(dc, colour);
    switch (colour)
    {
    case COLOUR_RED:
        // If a status brush is not available, the base brush is used, and the text background
        // still takes the status colour.
        return StatusBrushRed != nullptr ? StatusBrushRed : brush;
    case COLOUR_GREEN:
        return StatusBrushGreen != nullptr ? StatusBrushGreen : brush;
    case COLOUR_YELLOW:
        return StatusBrushYellow != nullptr ? StatusBrushYellow : brush;
    default:
        return brush;
    }
}

void CDigitalPage::SetDevice(win::WORD index)
{
    win::BYTE model = 0;
    if (m_pOndineMixerIF != nullptr && m_pOndineMixerIF->GetDeviceID(&model) == RESULT_OK)
    {
        // Only the 8-channel model hides the upper channels. Any other reported model gets the
        // 16-channel layout.
        const bool eight = model == DEVICE_ID_ONDINE_8;
        const int show = eight ? win::SW_HIDE : win::SW_SHOW;
        ShowUpperChannels(m_hWnd, !eight);
        // On the 8-channel model the lock labels from the fifth onward are hidden.
        for (int k = 4; k < IDC_LOCK_PAIRS; ++k)
        {
            win::ShowWindow(win::GetDlgItem(m_hWnd, IDC_LOCK_FIRST + k), show);
        }
        ShowImage(IDC_IO_NAMEPLATE, eight ? m_NamePlate8 : m_NamePlate16);
    }
    // The tab view gets the device index even when the converter is absent or its model could not
    // be read.
    if (m_pOutTab != nullptr)
    {
        m_pOutTab->SetDevice(index);
    }
}
