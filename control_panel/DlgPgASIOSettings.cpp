#include "control_panel/DlgPgASIOSettings.h"

#include <algorithm>

#include "control_panel/Drv.h"
#include "control_panel/res/AsioSettingsResources.h"
#include "control_panel/res/Resource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageMap.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Rect.h"

IMPLEMENT_DYNAMIC(CDlgPgASIOSettings, CDialogPage)

const MessageMapEntry CDlgPgASIOSettings::s_messageEntries[] = {
    OnWmTimer<&CDlgPgASIOSettings::OnTimer>(),
    OnWmShowWindow<&CDlgPgASIOSettings::OnShowWindow>(),
    OnWmHScroll<&CDlgPgASIOSettings::OnHScroll>(),
    OnCommandId<&CDlgPgASIOSettings::OnApplyStream>(IDC_APPLY_STREAM_DEPTH, win::BN_CLICKED),
    OnCommandId<&CDlgPgASIOSettings::OnApplyAsio>(IDC_APPLY_ASIO_DEPTH, win::BN_CLICKED),
    OnCommandId<&CDlgPgASIOSettings::OnApplyWdm>(IDC_APPLY_WDM_DEPTH, win::BN_CLICKED),
};
IMPLEMENT_MESSAGE_MAP(CDlgPgASIOSettings, CDialogPage)

const char* const CDlgPgASIOSettings::TOOLTIP_TEXT =
    "Note: Some applications such as ProTools 9 may round up samples to the next power of 2.";

namespace
{

// The slider position of a depth, kept inside the slider's range whatever the driver reported
// (a depth far above the range would not fit the control's int positions).
win::POINT PointOfMouseMessage(win::LPARAM lParam)
{
    const auto packed = static_cast<win::DWORD_PTR>(lParam);
    return {static_cast<short>(win::LOWORD(packed)), static_cast<short>(win::HIWORD(packed))};
}

int PositionOf(win::DWORD depth, win::DWORD step, win::DWORD minimum, win::DWORD maximum)
{
    return static_cast<int>(std::clamp(depth / step, minimum / step, maximum / step));
}

// A depth the slider cannot show: nothing to divide by, or no position between the minimum and
// the slider's upper end (the count of positions would wrap).
bool IsShowable(win::DWORD minimum, win::DWORD step, win::DWORD maximum)
{
    return step != 0 && minimum <= maximum;
}

} // namespace

CDlgPgASIOSettings::CDlgPgASIOSettings(CWnd* parent) : CDialogPage(AsioSettingsTemplate().id, parent) {}

CDlgPgASIOSettings::~CDlgPgASIOSettings() = default;

void CDlgPgASIOSettings::DoDataExchange(CDataExchange* dx)
{
    CDialogPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_APPLY_ASIO_DEPTH, m_btnApplyAsio);
    DDX_Control(dx, IDC_APPLY_WDM_DEPTH, m_btnApplyWdm);
    DDX_Control(dx, IDC_WDM_DEPTH_SLIDER, m_sliderWdm);
    DDX_Control(dx, IDC_ASIO_DEPTH_SLIDER, m_sliderAsio);
    DDX_Control(dx, IDC_APPLY_STREAM_DEPTH, m_btnApplyStream);
    DDX_Control(dx, IDC_STREAM_DEPTH_SLIDER, m_sliderStream);
    DDX_Text(dx, IDC_DROP_OUTS, m_strDropOuts);
    DDX_Text(dx, IDC_STREAM_DEPTH_TEXT, m_strStreamDepth);
    DDX_Text(dx, IDC_ASIO_DEPTH_TEXT, m_strAsioDepth);
    DDX_Text(dx, IDC_WDM_DEPTH_TEXT, m_strWdmDepth);
}

win::BOOL CDlgPgASIOSettings::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    Refresh();

    // The note concerns what hosts do with the ASIO buffer, so it sits on every ASIO control;
    // the always-tip style keeps it working while the page is not the active window.
    m_ToolTip.Create(this, win::TTS_ALWAYSTIP);
    m_ToolTip.SetMaxTipWidth(TOOLTIP_MAX_WIDTH);
    m_ToolTip.AddTool(&m_btnApplyAsio, TOOLTIP_TEXT);
    m_ToolTip.AddTool(&m_sliderAsio, TOOLTIP_TEXT);
    m_ToolTip.AddTool(GetDlgItem(IDC_ASIO_DEPTH_TEXT), TOOLTIP_TEXT);
    m_ToolTip.AddTool(GetDlgItem(IDC_ASIO_DEPTH_LABEL), TOOLTIP_TEXT);
    m_ToolTip.Activate(true);
    return win::TRUE;
}

win::BOOL CDlgPgASIOSettings::PreTranslateMessage(win::MSG* msg)
{
    if (m_ToolTip.GetSafeHwnd() != nullptr)
    {
        win::MSG relayed = *msg;
        RetargetToDisabledControl(relayed);
        m_ToolTip.RelayEvent(&relayed);
    }
    return CDialogPage::PreTranslateMessage(msg);
}

void CDlgPgASIOSettings::RetargetToDisabledControl(win::MSG& msg) const
{
    // A disabled control gets no mouse messages: they come to the page, where the tooltip would
    // find only the group box around the control. The note is meant for the ASIO controls
    // whether or not the depth can be changed, so the tooltip is told the control itself.
    if (msg.hwnd != m_hWnd || msg.message < win::WM_MOUSEFIRST || msg.message > win::WM_MOUSELAST)
    {
        return;
    }
    const win::POINT pt = PointOfMouseMessage(msg.lParam);
    for (win::HWND child = win::GetWindow(m_hWnd, win::GW_CHILD); child != nullptr;
         child = win::GetWindow(child, win::GW_HWNDNEXT))
    {
        if (win::IsWindowVisible(child) == win::FALSE || win::IsWindowEnabled(child) != win::FALSE)
        {
            continue;
        }
        win::RECT rect{};
        win::GetWindowRect(child, &rect);
        win::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<win::POINT*>(&rect), 2);
        if (win::PtInRect(&rect, pt) != win::FALSE)
        {
            win::POINT inChild{pt.x - rect.left, pt.y - rect.top};
            msg.hwnd = child;
            msg.lParam =
                win::MAKELPARAM(static_cast<win::WORD>(inChild.x), static_cast<win::WORD>(inChild.y));
            return;
        }
    }
}

void CDlgPgASIOSettings::OnShowWindow(bool show, win::UINT /*status*/)
{
    Default();
    if (!show)
    {
        if (m_nTimer != 0)
        {
            KillTimer(ID_TIMER_DROPOUTS);
            m_nTimer = 0;
        }
    }
    else if (m_nTimer == 0)
    {
        m_nTimer = SetTimer(ID_TIMER_DROPOUTS, DROPOUT_PERIOD_MS);
    }
    Refresh();
}

void CDlgPgASIOSettings::Refresh()
{
    // The view refreshes every page on driver events; before the page exists there is nothing
    // to show the values in.
    if (m_hWnd == nullptr)
    {
        return;
    }
    bool anyRead = false;

    if (g_Drv.GetStreamBufferDepth(&m_StreamDepth) == 0 &&
        SetUpStreamSlider(m_sliderStream, m_StreamDepth, m_uStreamMaxDepth))
    {
        EnableControl(m_sliderStream, true);
        anyRead = true;
    }
    else
    {
        EnableControl(m_sliderStream, false);
        m_strStreamDepth.Empty();
    }

    if (g_Drv.GetAsioBufferDepth(&m_AsioDepth) == 0 &&
        SetUpBufferSlider(m_sliderAsio, m_AsioDepth, m_uAsioMaxDepth))
    {
        EnableControl(m_sliderAsio, true);
        anyRead = true;
    }
    else
    {
        EnableControl(m_sliderAsio, false);
        m_strAsioDepth.Empty();
    }

    if (g_Drv.GetWdmBufferDepth(&m_WdmDepth) == 0 &&
        SetUpBufferSlider(m_sliderWdm, m_WdmDepth, m_uWdmMaxDepth))
    {
        EnableControl(m_sliderWdm, true);
        anyRead = true;
    }
    else
    {
        EnableControl(m_sliderWdm, false);
        m_strWdmDepth.Empty();
    }

    EnableControl(m_btnApplyStream, false);
    EnableControl(m_btnApplyAsio, false);
    EnableControl(m_btnApplyWdm, false);

    if (anyRead)
    {
        UpdateTexts();
    }
    else
    {
        // Nothing could be read: the emptied texts still have to replace what was shown.
        UpdateData(false);
    }
}

bool CDlgPgASIOSettings::SetUpStreamSlider(CSliderCtrl& slider, const _KIV_STREAM_BUFFER_DEPTH& depth,
                                           win::DWORD maximum)
{
    const win::DWORD step = depth.DepthStep;
    if (!IsShowable(depth.MinimumDepth, step, maximum))
    {
        return false;
    }
    slider.SetRange(static_cast<int>(depth.MinimumDepth / step), static_cast<int>(maximum / step));
    slider.SetTicFreq(1);
    slider.SetLineSize(1);
    slider.SetPageSize(1);
    slider.SetPos(PositionOf(depth.CurrentDepth, step, depth.MinimumDepth, maximum));
    return true;
}

bool CDlgPgASIOSettings::SetUpBufferSlider(CSliderCtrl& slider, const _KIV_BUFFER_DEPTH& depth,
                                           win::DWORD maximum)
{
    const win::DWORD step = depth.DepthStep;
    if (!IsShowable(depth.MinimumDepth, step, maximum))
    {
        return false;
    }
    slider.SetRange(static_cast<int>(depth.MinimumDepth / step), static_cast<int>(maximum / step));
    // At most about 40 ticks along the slider: one per ceil(n / 40) positions.
    const win::DWORD positions = (maximum - depth.MinimumDepth) / step + 1;
    slider.SetTicFreq(positions <= 40 ? 1 : static_cast<int>((positions - 41) / 40 + 2));
    slider.SetLineSize(1);
    slider.SetPageSize(1);
    slider.SetPos(PositionOf(depth.CurrentDepth, step, depth.MinimumDepth, maximum));
    return true;
}

void CDlgPgASIOSettings::FormatBufferDepth(CString& text, const _KIV_BUFFER_DEPTH& depth, bool edited)
{
    CString milliseconds;
    milliseconds.LoadString(IDS_MILLISECONDS);
    const win::DWORD us = depth.CurrentDepth;
    if (edited)
    {
        // Until it is written the driver has no sample count for the new depth.
        text.Format("%u.%01u %s", us / 1000, (us % 1000) / 100, milliseconds.GetString());
    }
    else
    {
        CString samples;
        samples.LoadString(IDS_SAMPLES);
        text.Format("%u.%01u %s\n%u %s", us / 1000, (us % 1000) / 100, milliseconds.GetString(),
                    depth.Samples, samples.GetString());
    }
}

void CDlgPgASIOSettings::UpdateBufferDepth(CSliderCtrl& slider, CButton& apply, _KIV_BUFFER_DEPTH& depth,
                                           CString& text)
{
    if (!slider.IsWindowEnabled())
    {
        return;
    }
    const win::DWORD newDepth = static_cast<win::DWORD>(slider.GetPos()) * depth.DepthStep;
    if (newDepth != depth.CurrentDepth)
    {
        depth.CurrentDepth = newDepth;
        apply.EnableWindow(true);
    }
    FormatBufferDepth(text, depth, apply.IsWindowEnabled());
}

void CDlgPgASIOSettings::UpdateTexts()
{
    UpdateBufferDepth(m_sliderAsio, m_btnApplyAsio, m_AsioDepth, m_strAsioDepth);
    UpdateBufferDepth(m_sliderWdm, m_btnApplyWdm, m_WdmDepth, m_strWdmDepth);

    if (m_sliderStream.IsWindowEnabled())
    {
        const win::DWORD newDepth =
            static_cast<win::DWORD>(m_sliderStream.GetPos()) * m_StreamDepth.DepthStep;
        const bool changed = newDepth != m_StreamDepth.CurrentDepth;
        m_StreamDepth.CurrentDepth = newDepth;
        CString microseconds;
        microseconds.LoadString(IDS_MICROSECONDS);
        m_strStreamDepth.Format("%u %s", newDepth, microseconds.GetString());
        if (changed)
        {
            EnableControl(m_btnApplyStream, true);
        }
    }

    UpdateData(false);
}

void CDlgPgASIOSettings::OnHScroll(win::UINT code, win::UINT position, CWnd* scrollBar)
{
    UpdateTexts();
    CDialogPage::OnHScroll(code, position, scrollBar);
}

// The writes' results are not looked at: the refresh after each shows what the driver holds,
// which is the old depth when it refused the new one. A depth the page could not read is never
// written (its record would carry zeros or a stale value).

void CDlgPgASIOSettings::OnApplyStream()
{
    if (m_sliderStream.IsWindowEnabled())
    {
        g_Drv.SetStreamBufferDepth(&m_StreamDepth);
        g_Drv.BeginConfigChange();
        g_Drv.EndConfigChange();
    }
    Refresh();
}

void CDlgPgASIOSettings::OnApplyAsio()
{
    if (m_sliderAsio.IsWindowEnabled())
    {
        g_Drv.SetAsioBufferDepth(&m_AsioDepth);
    }
    Refresh();
}

void CDlgPgASIOSettings::OnApplyWdm()
{
    if (m_sliderWdm.IsWindowEnabled())
    {
        g_Drv.SetWdmBufferDepth(&m_WdmDepth);
        g_Drv.BeginConfigChange();
        g_Drv.EndConfigChange();
    }
    Refresh();
}

void CDlgPgASIOSettings::OnTimer(win::UINT_PTR id)
{
    if (id != ID_TIMER_DROPOUTS)
    {
        Default();
        return;
    }
    _KIV_ASIO_STATISTICS statistics{};
    if (g_Drv.GetAsioStatistics(&statistics) == 0)
    {
        m_strDropOuts.Format("%u", statistics.DropOutCount);
    }
    else
    {
        m_strDropOuts.Empty();
    }
    UpdateData(false);
}
