/*
 * Runs the Analog I/O page. OnInitDialog takes the application's converter object, sizes the
 * frame, creates the output tab view below the trim buttons and hides controls that the edition
 * lacks or that cannot be read. Each forwarded OnTimer tick refreshes meters and lamps through
 * shared bank helpers. It then polls trim origin, local trim, power-up mode, card channel mode and
 * per-group trim, redrawing a control only when its reading differs from the int cache kept beside
 * it. Trim and overload clicks write to the converter without touching the caches, so the next
 * tick shows the result. SetDevice lays the page out for the selected model and passes the index
 * on to the tab view.
 */
#include "remote_app/AnalogPage.h"

#include "platform/framework/DataExchange.h"
#include "platform/ui/Resources.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/IoPageBanks.h"
#include "remote_app/MainFrm.h"
#include "remote_app/OndineApp.h"
#include "remote_app/TabView.h"
#include "remote_app/res/IoPageIds.h"
#include "remote_app/res/IoPageResources.h"

IMPLEMENT_DYNCREATE(CAnalogPage, CChildDialog)

const MessageMapEntry CAnalogPage::s_messageEntries[] = {
    OnWmTimer<&CAnalogPage::OnTimer>(),
    OnCommandRange<&CAnalogPage::OnTrimButton>(IDC_TRIM_BUTTON_FIRST,
                                               IDC_TRIM_BUTTON_FIRST + TRIM_GROUP_COUNT - 1),
    OnCommandRange<&CAnalogPage::OnOverloadClick>(IDC_IO_IN_LAMP, IDC_IO_IN_LAMP + IO_CHANNELS - 1),
    OnCommandRange<&CAnalogPage::OnOverloadClick>(IDC_IO_OUT_LAMP, IDC_IO_OUT_LAMP + IO_CHANNELS - 1),
};
IMPLEMENT_MESSAGE_MAP(CAnalogPage, CChildDialog)

namespace
{

// The input and output meter banks handed to the shared meter, lamp and reset helpers.
constexpr MeterBanks ANALOG_BANKS{METER_ANALOG_IN, METER_ANALOG_OUT};

// The cached value as a getter's preload, so a getter that succeeds without writing leaves a
// known value behind.
win::BYTE Preload(int cached)
{
    // Casting -1 gives 255. A cached value preloads as itself, so a success that writes nothing
    // compares equal and causes no redraw.
    return static_cast<win::BYTE>(cached);
}

} // namespace

CAnalogPage::CAnalogPage()
{
    IoPageResources();
    for (int& trim : m_TrimCache)
    {
        // -1 marks no value read yet, so the first successful GetTrim always differs and sets the
        // button's bitmap.
        trim = -1;
    }
}

CAnalogPage::~CAnalogPage()
{
    DestroyInnerTab(m_pOutTab);
    // Nulled so nothing later in destruction reaches the destroyed tab view.
    m_pOutTab = nullptr;
    if (m_NamePlate16 != nullptr)
    {
        // The picture control only displays the plates; the page frees them here.
        win::DeleteObject(m_NamePlate16);
    }
    if (m_NamePlate8 != nullptr)
    {
        win::DeleteObject(m_NamePlate8);
    }
}

void CAnalogPage::DoDataExchange(CDataExchange* dx)
{
    CChildDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRIM_ORIGIN, m_TrimOriginText);
    DDX_Control(dx, IDC_LOCAL_TRIM, m_LocalTrimText);
    DDX_Control(dx, IDC_POWER_UP, m_PowerUpText);
    DDX_Control(dx, IDC_CHANNEL_MODE, m_ChannelModeText);
    for (int k = 0; k < TRIM_GROUP_COUNT; ++k)
    {
        // The trim buttons have consecutive ids, so group k is bound to IDC_TRIM_BUTTON_FIRST + k.
        DDX_Control(dx, IDC_TRIM_BUTTON_FIRST + k, m_TrimButtons[k]);
    }
}

win::BOOL CAnalogPage::OnInitDialog()
{
    CChildDialog::OnInitDialog();

    COndineApp* app = GetOndineApp();
    m_pOndineMixerIF = app != nullptr ? app->m_pOndineMixerIF : nullptr;

    for (int k = 0; k < TRIM_GROUP_COUNT; ++k)
    {
        // Resetting every cache makes the first tick after creation redraw each control.
        m_TrimCache[k] = -1;
        // Each button shows the +4dBu image until a tick reports its group's level.
        m_TrimButtons[k].LoadBitmaps(IDB_TRIM_PLUS_4_DBU);
    }
    m_nTrimOrigin = -1;
    m_nLocalTrim = -1;
    m_nPowerUp = -1;
    m_nChannelMode = -1;

    // The page owns its name plates; the picture shows the 16-channel one until SetDevice.
    m_NamePlate16 = LoadPageBitmap(IDB_NAMEPLATE_16);
    m_NamePlate8 = LoadPageBitmap(IDB_NAMEPLATE_8);
    ShowNamePlate(m_NamePlate16);

    if (m_ToolTip.Create(this))
    {
        m_ToolTip.Activate(true);
    }

    win::RECT page{};
    GetWindowRect(&page);
    const int width = page.right - page.left;
    const int height = page.bottom - page.top;
    win::RECT trim{};
    // The bottom of the fifth trim button (index 4) sets the top of the tab view; if it is
    // missing, trim stays all zero.
    if (CWnd* button = GetDlgItem(IDC_TRIM_BUTTON_FIRST + 4); button != nullptr)
    {
        button->GetWindowRect(&trim);
    }
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame()); frame != nullptr)
    {
        // The frame is fitted to the page before the tab view is placed in it.
        frame->FitToPage(height - 10, width + 1);
    }

    // Right half, below the trim buttons.
    const win::RECT tabRect{width / 2 - 3, trim.bottom - page.top + 4, width + 1, height - 10};
    // A 600x400 page whose top is at 100, with that button's bottom at 180, gives a tab rect of
    // left 297, top 84, right 601, bottom 390.
    m_pOutTab = new CAnalogOutTab;
    if (!m_pOutTab->Create(nullptr, "Tab1", win::WS_CHILD | win::WS_VISIBLE, tabRect, this, IDC_IO_OUT_TAB))
    {
        // A failed creation has destroyed the window again, and a tab view that is not a
        // frame's leaves its object to us: deleted here, once.
        delete m_pOutTab;
        m_pOutTab = nullptr;
        return win::FALSE;
    }

    // Preloaded with the current flag, so a success that writes nothing keeps it.
    win::BYTE qs = m_bQS;
    if (m_pOndineMixerIF != nullptr && m_pOndineMixerIF->IsQS(&qs) == RESULT_OK)
    {
        m_bQS = qs;
    }
    if (m_bQS)
    {
        for (int id : {IDC_TRIM_ORIGIN_LABEL, IDC_TRIM_ORIGIN, IDC_LOCAL_TRIM_LABEL, IDC_LOCAL_TRIM})
        {
            if (CWnd* control = GetDlgItem(id); control != nullptr)
            {
                control->ShowWindow(win::SW_HIDE);
            }
        }
        for (CBitmapButton& button : m_TrimButtons)
        {
            button.ShowWindow(win::SW_HIDE);
        }
    }
    else if (m_ToolTip.GetSafeHwnd() != nullptr)
    {
        for (CBitmapButton& button : m_TrimButtons)
        {
            // Tooltips go only to trim buttons that stay visible.
            m_ToolTip.AddTool(&button, IDS_TRIM_TOOLTIP);
        }
    }

    // The PCI-card path has neither field.
    win::BYTE powerUp = 0;
    // Power-up mode is probed once; if it cannot be read here, both it and the channel mode stay
    // hidden.
    if (m_pOndineMixerIF == nullptr || m_pOndineMixerIF->GetPowerUpMode(&powerUp) != RESULT_OK)
    {
        for (int id : {IDC_POWER_UP_LABEL, IDC_POWER_UP, IDC_CHANNEL_MODE_LABEL, IDC_CHANNEL_MODE})
        {
            if (CWnd* control = GetDlgItem(id); control != nullptr)
            {
                control->ShowWindow(win::SW_HIDE);
            }
        }
    }
    return win::TRUE;
}

win::BOOL CAnalogPage::PreTranslateMessage(win::MSG* msg)
{
    if (m_ToolTip.GetSafeHwnd() != nullptr)
    {
        // Relaying gives the tooltip the mouse messages before normal dispatch.
        m_ToolTip.RelayEvent(msg);
    }
    return CChildDialog::PreTranslateMessage(msg);
}

void CAnalogPage::OnTimer(win::UINT_PTR)
{
    COndineMixerInterface* mixer = m_pOndineMixerIF;
    if (mixer == nullptr)
    {
        return;
    }

    RefreshMeterLevels(m_hWnd, *mixer, ANALOG_BANKS);
    RefreshOverloadLamps(m_hWnd, *mixer, ANALOG_BANKS);

    if (!m_bQS)
    {
        win::BYTE origin = Preload(m_nTrimOrigin);
        if (mixer->GetTrimOrigin(&origin) == RESULT_OK && origin != m_nTrimOrigin)
        {
            m_nTrimOrigin = origin;
            // Any origin other than TRIM_ORIGIN_LOCAL reads as "Remote".
            m_TrimOriginText.SetWindowText(origin == TRIM_ORIGIN_LOCAL ? "Local" : "Remote");
        }
        win::BYTE localTrim = Preload(m_nLocalTrim);
        if (mixer->GetFrontPanelTrim(&localTrim) == RESULT_OK && localTrim != m_nLocalTrim)
        {
            m_nLocalTrim = localTrim;
            m_LocalTrimText.SetWindowText(localTrim == TRIM_PLUS_4_DBU ? "+4dBu" : "-10dBV");
        }
    }

    win::BYTE powerUp = Preload(m_nPowerUp);
    if (mixer->GetPowerUpMode(&powerUp) == RESULT_OK && powerUp != m_nPowerUp)
    {
        m_nPowerUp = powerUp;
        m_PowerUpText.SetWindowText(powerUp == POWER_UP_STANDBY ? "Standby" : "On");
    }

    win::BYTE mode = Preload(m_nChannelMode);
    if (mixer->GetVSlotChannelMode(&mode) == RESULT_OK && mode != m_nChannelMode)
    {
        m_nChannelMode = mode;
        // An unreadable card or model counts as none / not the 8-channel model.
        win::BYTE card = 0;
        if (mixer->GetVSlotDeviceID(&card) != RESULT_OK)
        {
            card = 0;
        }
        const char* text = nullptr;
        if (card == VSLOT_ID_VX_USB)
        {
            win::BYTE model = 0;
            if (mixer->GetDeviceID(&model) != RESULT_OK)
            {
                model = 0;
            }
            // The 8-channel model reads "8-Channel" whatever the mode.
            if (model == DEVICE_ID_ONDINE_8)
            {
                text = "8-Channel";
            }
            else
            {
                text = mode != 0 ? "16-Channel" : "8-Channel";
            }
        }
        else
        {
            // For any other card, mode 0 reads "16-Channel" and a nonzero mode "32-Channel"; with
            // the USB card on a non-8 model, mode 1 reads "16-Channel".
            text = mode != 0 ? "32-Channel" : "16-Channel";
        }
        m_ChannelModeText.SetWindowText(text);
    }

    if (!m_bQS)
    {
        for (int k = 0; k < TRIM_GROUP_COUNT; ++k)
        {
            win::BYTE level = Preload(m_TrimCache[k]);
            if (mixer->GetTrim(static_cast<win::WORD>(k), &level) == RESULT_OK && level != m_TrimCache[k])
            {
                m_TrimCache[k] = level;
                m_TrimButtons[k].LoadBitmaps(level == TRIM_PLUS_4_DBU ? IDB_TRIM_PLUS_4_DBU
                                                                      : IDB_TRIM_MINUS_10_DBV);
                // Invalidating repaints the button so its new bitmap shows at once.
                m_TrimButtons[k].Invalidate(true);
            }
        }
    }

    if (m_pOutTab != nullptr)
    {
        m_pOutTab->RefreshCurrentPage();
    }
    // The timer message then goes on to default processing.
    Default();
}

void CAnalogPage::OnTrimButton(win::UINT id)
{
    // The group is the button's offset in the id range: IDC_TRIM_BUTTON_FIRST + 3 is group 3.
    const int group = static_cast<int>(id) - IDC_TRIM_BUTTON_FIRST;
    if (m_pOndineMixerIF == nullptr || group < 0 || group >= TRIM_GROUP_COUNT)
    {
        return;
    }
    // The clicked group toggles; before the first refresh (-1) it goes to +4dBu.
    const win::BYTE level = m_TrimCache[group] == TRIM_PLUS_4_DBU ? TRIM_MINUS_10_DBV : TRIM_PLUS_4_DBU;
    // With Ctrl held, every group is set to the level toggled from the clicked group's cache. The
    // cache is not changed here; the next tick reads the new level back.
    m_pOndineMixerIF->SetTrim(CtrlHeld() ? TRIM_GROUP_ALL : static_cast<win::WORD>(group), level);
}

void CAnalogPage::OnOverloadClick(win::UINT id)
{
    COndineMixerInterface* mixer = m_pOndineMixerIF;
    if (mixer != nullptr)
    {
        // Input and output lamps both reach this handler, and the helper tells them apart by id.
        ResetOverloads(*mixer, ANALOG_BANKS, id);
    }
}

void CAnalogPage::ShowNamePlate(win::HBITMAP plate)
{
    SendDlgItemMessage(IDC_IO_NAMEPLATE, win::STM_SETIMAGE, win::IMAGE_BITMAP,
                       reinterpret_cast<win::LPARAM>(plate));
}

void CAnalogPage::SetDevice(win::WORD index)
{
    win::BYTE model = 0;
    if (m_pOndineMixerIF != nullptr && m_pOndineMixerIF->GetDeviceID(&model) == RESULT_OK)
    {
        const bool eight = model == DEVICE_ID_ONDINE_8;
        const int show = eight ? win::SW_HIDE : win::SW_SHOW;
        ShowUpperChannels(m_hWnd, !eight);
        if (!m_bQS)
        {
            // Groups 2, 3, 6 and 7 are hidden on the 8-channel model; in the QS edition all trim
            // buttons stay hidden.
            for (int group : {2, 3, 6, 7})
            {
                m_TrimButtons[group].ShowWindow(show);
            }
        }
        ShowNamePlate(eight ? m_NamePlate8 : m_NamePlate16);
    }
    // The tab view is told of the new index even when the model could not be read.
    if (m_pOutTab != nullptr)
    {
        m_pOutTab->SetDevice(index);
    }
}
