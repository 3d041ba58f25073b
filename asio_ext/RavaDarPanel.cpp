/*
 * Runs the modal buffer-depth panel. ControlPanel takes the driver from the card object or the
 * converter, then DialogBoxParam runs PanelProc, which keeps the object pointer in DWLP_USER and
 * routes later messages to it. OnPanelInit marks the panel open, loads the depth slider and starts
 * a timer that shows the dropout count. OnPanelClose saves the direct-monitor checkbox to the
 * registry and the slider position as the new depth. EndPanel ends the panel from outside when
 * Close is about to delete the driver's owner.
 */
#include "asio_ext/RavaDar.h"

#include "asio_ext/RavaDarResources.h"
#include "asio_ext/RavaDarSupport.h"
#include "converter_link/DebugTrace.h"
#include "converter_link/OndineRemote.h"
#include "converter_link/VXFWAVC.h"
#include "driver_client/Kiv1394Driver.h"
#include "platform/base/StringBounded.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/controls/Trackbar.h"

std::int32_t CRavaDar::ControlPanel()
{
    DebugTrace("CRavaDar::ControlPanel\n");
    // The card object comes first; otherwise the driver is reached through the converter, which
    // OpenConverter always creates as a COndineRemote.
    if (m_pVXFW != nullptr)
    {
        m_pKivDriver = m_pVXFW->GetDriver();
    }
    else if (m_pOndineMixerIF != nullptr)
    {
        m_pKivDriver = static_cast<COndineRemote*>(m_pOndineMixerIF)->GetVXFWDriver();
    }
    else
    {
        m_pKivDriver = nullptr;
    }
    if (m_pKivDriver == nullptr)
    {
        DebugTrace("CRavaDar::ControlPanel: m_pKivDriver is NULL!\n");
        return ASE_InvalidMode;
    }
    // A second request while the panel is up is refused: there is one set of panel state.
    if (m_bPanelOpen != 0)
    {
        return ASE_InvalidMode;
    }
    // The trackbar class behind the depth slider is registered here, before the dialog is built.
    win::INITCOMMONCONTROLSEX icc;
    icc.dwICC = win::ICC_BAR_CLASSES;
    win::InitCommonControlsEx(&icc);
    const win::INT_PTR result = win::DialogBoxParam(RavaDarModule(), RavaDarPanelName(), nullptr,
                                                    PanelProc, reinterpret_cast<win::LPARAM>(this));
    // However the panel ended, it is no longer up and holds no driver.
    m_bPanelOpen = 0;
    m_hPanelWnd = nullptr;
    m_nTimer = 0;
    m_pKivDriver = nullptr;
    // DialogBoxParam answers -1 when the dialog could not be created.
    return result == -1 ? ASE_InvalidParameter : ASE_SUCCESS;
}

win::INT_PTR CRavaDar::PanelProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (message == win::WM_INITDIALOG)
    {
        // Only WM_INITDIALOG carries the object; messages before it find no pointer and are left
        // to the default handling.
        win::SetWindowLongPtr(hwnd, win::DWLP_USER, lParam);
        return reinterpret_cast<CRavaDar*>(lParam)->OnPanelInit(hwnd) ? 1 : 0;
    }
    auto* self = reinterpret_cast<CRavaDar*>(win::GetWindowLongPtr(hwnd, win::DWLP_USER));
    if (self == nullptr)
    {
        return 0;
    }
    switch (message)
    {
    case win::WM_COMMAND:
        // Close is the only way out: Escape and the other commands are taken and dropped.
        if ((wParam & 0xFFFF) == static_cast<win::WPARAM>(win::IDOK))
        {
            self->OnPanelClose(hwnd);
        }
        return 1;
    case win::WM_TIMER:
        self->OnPanelTimer(wParam);
        return 1;
    case win::WM_HSCROLL:
        self->UpdateDepthText(hwnd);
        return 1;
    case win::WM_DESTROY:
        // Only the panel this object tracks clears the state, so a stale window cannot mark a
        // newer panel closed.
        if (self->m_hPanelWnd == hwnd)
        {
            self->m_bPanelOpen = 0;
            self->m_hPanelWnd = nullptr;
        }
        return 0;
    default:
        return 0;
    }
}

bool CRavaDar::OnPanelInit(win::HWND hwnd)
{
    m_bPanelOpen = 1;
    m_hPanelWnd = hwnd;
    // Kept above the host's windows without taking focus from them.
    win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    m_uAsioMaxDepth = RAVADAR_MAX_ASIO_DEPTH;
    win::CheckDlgButton(hwnd, IDC_IGNORE_DIRECT_MONITOR, m_bIgnoreDirectMonitor != 0 ? 1 : 0);
    RefreshDepth(hwnd);
    m_nTimerID = ID_TIMER_DROPOUTS;
    m_nTimer = win::SetTimer(hwnd, m_nTimerID, RAVADAR_DROPOUT_PERIOD_MS, nullptr);
    OnPanelTimer(m_nTimerID);
    return true;
}

void CRavaDar::RefreshDepth(win::HWND hwnd)
{
    win::HWND slider = win::GetDlgItem(hwnd, IDC_ASIO_DEPTH_SLIDER);
    m_bDepthValid = false;
    _KIV_BUFFER_DEPTH depth{};
    // A record the slider cannot show (no step to divide by, a minimum above the top of the
    // range) is as unavailable as one that could not be read.
    if (m_pKivDriver == nullptr || m_pKivDriver->GetAsioBufferDepth(&depth) != 0 || depth.DepthStep == 0 ||
        depth.MinimumDepth > m_uAsioMaxDepth)
    {
        win::EnableWindow(slider, win::FALSE);
        win::SetDlgItemText(hwnd, IDC_ASIO_DEPTH_TEXT, "");
        return;
    }
    m_AsioDepth = depth;
    m_bDepthValid = true;
    const win::DWORD step = m_AsioDepth.DepthStep;
    // The slider counts in steps. With a minimum of 1000, a step of 500 and a maximum of 40000,
    // the range is 2 to 80 and there are 79 positions. The loop turns that into a tick every 2
    // positions, giving at most about 40 ticks.
    win::SendMessage(slider, win::TBM_SETRANGEMIN, win::FALSE, static_cast<win::LPARAM>(m_AsioDepth.MinimumDepth / step));
    win::SendMessage(slider, win::TBM_SETRANGEMAX, win::FALSE, static_cast<win::LPARAM>(m_uAsioMaxDepth / step));
    win::DWORD positions = (m_uAsioMaxDepth - m_AsioDepth.MinimumDepth) / step + 1;
    win::WPARAM frequency = 1;
    while (positions > 40)
    {
        positions -= 40;
        ++frequency;
    }
    win::SendMessage(slider, win::TBM_SETTICFREQ, frequency, 0);
    win::SendMessage(slider, win::TBM_SETLINESIZE, 0, 1);
    win::SendMessage(slider, win::TBM_SETPAGESIZE, 0, 1);
    win::SendMessage(slider, win::TBM_SETPOS, win::TRUE, static_cast<win::LPARAM>(m_AsioDepth.CurrentDepth / step));
    win::EnableWindow(slider, win::TRUE);
    UpdateDepthText(hwnd);
}

void CRavaDar::UpdateDepthText(win::HWND hwnd)
{
    win::HWND slider = win::GetDlgItem(hwnd, IDC_ASIO_DEPTH_SLIDER);
    if (!m_bDepthValid || !win::IsWindowEnabled(slider))
    {
        return;
    }
    const auto position = static_cast<win::DWORD>(win::SendMessage(slider, win::TBM_GETPOS, 0, 0));
    // Turns the position back into a depth: position 7 at step 500 is 3500, shown as "3.5 ms".
    const win::DWORD depth = position * m_AsioDepth.DepthStep;
    char text[64];
    // The sample count belongs to the depth the driver reported, so it is shown only while the
    // slider sits there.
    if (depth == m_AsioDepth.CurrentDepth)
    {
        win::FormatBounded(text, sizeof text, "%d.%01d ms\n%d samples", static_cast<int>(depth / 1000),
                           static_cast<int>((depth % 1000) / 100), static_cast<int>(m_AsioDepth.Samples));
    }
    else
    {
        win::FormatBounded(text, sizeof text, "%d.%01d ms", static_cast<int>(depth / 1000),
                           static_cast<int>((depth % 1000) / 100));
    }
    win::SetDlgItemText(hwnd, IDC_ASIO_DEPTH_TEXT, text);
}

void CRavaDar::OnPanelTimer(win::UINT_PTR id)
{
    // Timer ticks with another id, and ticks after the panel's window is gone, are ignored.
    if (id != m_nTimerID || m_hPanelWnd == nullptr)
    {
        return;
    }
    _KIV_ASIO_STATISTICS statistics{};
    if (m_pKivDriver != nullptr && m_pKivDriver->GetAsioStatistics(&statistics) == 0)
    {
        char text[16];
        win::FormatBounded(text, sizeof text, "%u", statistics.DropOutCount);
        win::SetDlgItemText(m_hPanelWnd, IDC_ASIO_DROPOUTS, text);
    }
    else
    {
        win::SetDlgItemText(m_hPanelWnd, IDC_ASIO_DROPOUTS, "Unknown!");
    }
}

void CRavaDar::OnPanelClose(win::HWND hwnd)
{
    // Saved under this host's key, where the next Init reads it back.
    m_bIgnoreDirectMonitor = win::IsDlgButtonChecked(hwnd, IDC_IGNORE_DIRECT_MONITOR) == 1 ? 1 : 0;
    char keyPath[RAVADAR_KEY_PATH_SIZE];
    win::FormatBounded(keyPath, sizeof keyPath, "%s\\%s", RAVADAR_ASIO_KEY, m_szHostName);
    WriteRegistryDword(keyPath, RAVADAR_IGNORE_VALUE, m_bIgnoreDirectMonitor);
    // A depth that was never read (or could not be shown) is not written back as zeros.
    if (m_bDepthValid && m_pKivDriver != nullptr)
    {
        const auto position = static_cast<win::DWORD>(
            win::SendDlgItemMessage(hwnd, IDC_ASIO_DEPTH_SLIDER, win::TBM_GETPOS, 0, 0));
        // Only CurrentDepth changes; the minimum and step read at init are sent back unchanged.
        m_AsioDepth.CurrentDepth = position * m_AsioDepth.DepthStep;
        m_pKivDriver->SetAsioBufferDepth(&m_AsioDepth);
    }
    // Cleared before EndDialog, so EndPanel finds the panel closed.
    m_bPanelOpen = 0;
    win::EndDialog(hwnd, 1);
}

void CRavaDar::EndPanel()
{
    if (m_bPanelOpen == 0 || m_hPanelWnd == nullptr)
    {
        return;
    }
    // The driver belongs to an object about to be deleted: nothing the panel still handles may
    // reach it, and the panel goes.
    m_pKivDriver = nullptr;
    m_bDepthValid = false;
    // The timer is stopped first, so no tick reaches the cleared driver before the dialog goes.
    win::KillTimer(m_hPanelWnd, m_nTimerID);
    win::EndDialog(m_hPanelWnd, 0);
    m_bPanelOpen = 0;
}
