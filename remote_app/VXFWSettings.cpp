/*
 * A dialog that shows the FireWire driver's stream, ASIO and WDM buffer depths on three sliders
 * and polls the ASIO drop-out count. OnInitDialog finds the driver through the converter object,
 * then Refresh reads each depth record and sets up its slider or disables it. A slider move goes
 * through OnHScroll to UpdateTexts, which turns positions back into depths, marks changed ones and
 * enables their Apply buttons. Each Apply writes its record and calls Refresh, so the sliders
 * always end up on what the driver reports. Depths are in microseconds; Milliseconds turns them
 * into the shown text.
 */
#include "remote_app/VXFWSettings.h"

#include "converter_link/OndineRemote.h"
#include "driver_client/Kiv1394Driver.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageMap.h"
#include "platform/framework/ResourceHandle.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/OndineApp.h"
#include "remote_app/res/MixerResources.h"

// Slider scrolls, the drop-out timer and the three Apply buttons are the only messages this dialog
// routes itself.
const MessageMapEntry CVXFWSettings::s_messageEntries[] = {
    OnWmHScroll<&CVXFWSettings::OnHScroll>(),
    OnWmTimer<&CVXFWSettings::OnTimer>(),
    OnCommandId<&CVXFWSettings::OnApplyAsio>(IDC_APPLY_ASIO_DEPTH, BN_CLICKED),
    OnCommandId<&CVXFWSettings::OnApplyWdm>(IDC_APPLY_WDM_DEPTH, BN_CLICKED),
    OnCommandId<&CVXFWSettings::OnApplyStream>(IDC_APPLY_STREAM_DEPTH, BN_CLICKED),
};
IMPLEMENT_MESSAGE_MAP(CVXFWSettings, CDialog)

namespace
{

// A missing resource string falls back to the built-in English unit.
const char* UnitText(win::UINT id, const char* fallback)
{
    const char* text = LoadResourceString(id);
    return text != nullptr ? text : fallback;
}

// Milliseconds with one decimal, truncated: 2550 us reads 2.5.
CString Milliseconds(win::DWORD depth)
{
    CString text;
    text.Format("%d.%01d %s", static_cast<int>(depth / 1000), static_cast<int>((depth % 1000) / 100),
                UnitText(IDS_UNIT_MS, "ms"));
    return text;
}

// Whether a slider can show the record: its positions are multiples of the step, and its range
// runs from the minimum up to the slider's maximum.
bool Showable(win::DWORD minimum, win::DWORD step, win::DWORD maximum)
{
    // A zero step would divide by zero in the slider setup, and a minimum above the maximum would
    // give an empty range.
    return step != 0 && minimum <= maximum;
}

} // namespace

CVXFWSettings::CVXFWSettings(CWnd* parent) : CDialog(IDD_VXFW_SETTINGS, parent)
{
    // Keeps the dialog's template in the program that opens it.
    MixerResourceModule();
}

void CVXFWSettings::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_APPLY_ASIO_DEPTH), m_btnApplyAsio);
    DDX_Control(dx, static_cast<int>(IDC_APPLY_WDM_DEPTH), m_btnApplyWdm);
    DDX_Control(dx, static_cast<int>(IDC_WDM_DEPTH_SLIDER), m_sliderWdm);
    DDX_Control(dx, static_cast<int>(IDC_ASIO_DEPTH_SLIDER), m_sliderAsio);
    DDX_Control(dx, static_cast<int>(IDC_APPLY_STREAM_DEPTH), m_btnApplyStream);
    DDX_Control(dx, static_cast<int>(IDC_STREAM_DEPTH_SLIDER), m_sliderStream);
    DDX_Text(dx, static_cast<int>(IDC_DROPOUT_COUNT), m_strDropOuts);
    DDX_Text(dx, static_cast<int>(IDC_STREAM_DEPTH_TEXT), m_strStreamDepth);
    DDX_Text(dx, static_cast<int>(IDC_ASIO_DEPTH_TEXT), m_strAsioDepth);
    DDX_Text(dx, static_cast<int>(IDC_WDM_DEPTH_TEXT), m_strWdmDepth);
}

win::BOOL CVXFWSettings::OnInitDialog()
{
    CDialog::OnInitDialog();

    COndineApp* app = GetOndineApp();
    m_pOndineMixerIF = app != nullptr ? app->m_pOndineMixerIF : nullptr;
    // The menu offers the dialog only on the register-protocol path; on any other converter
    // object there is no card driver to reach.
    auto* remote = dynamic_cast<COndineRemote*>(m_pOndineMixerIF);
    m_pKivDriver = remote != nullptr ? remote->GetVXFWDriver() : nullptr;

    Refresh();

    // The timer starts only after Refresh has found the driver, and OnTimer runs once by hand so
    // the count shows at once instead of after the first period.
    m_nTimerID = ID_TIMER_DROPOUTS;
    m_nTimer = SetTimer(m_nTimerID, VXFW_DROPOUT_PERIOD_MS);
    OnTimer(m_nTimerID);
    return win::TRUE;
}

void CVXFWSettings::SetUpStreamSlider()
{
    const win::DWORD step = m_StreamDepth.DepthStep;
    // Slider positions are depths divided by the step: a minimum of 1000, a step of 500 and the
    // maximum of 10000 give a range of 2 to 20, and a current depth of 3000 sits at 6.
    m_sliderStream.SetRange(static_cast<int>(m_StreamDepth.MinimumDepth / step),
                            static_cast<int>(m_uStreamMaxDepth / step));
    m_sliderStream.SetTicFreq(1);
    m_sliderStream.SetLineSize(1);
    m_sliderStream.SetPageSize(1);
    m_sliderStream.SetPos(static_cast<int>(m_StreamDepth.CurrentDepth / step));
}

void CVXFWSettings::SetUpBufferSlider(CSliderCtrl& slider, const _KIV_BUFFER_DEPTH& depth, win::DWORD maximum)
{
    const win::DWORD step = depth.DepthStep;
    slider.SetRange(static_cast<int>(depth.MinimumDepth / step), static_cast<int>(maximum / step));
    // One tick per ceil(n / 40) positions keeps at most 40 ticks on the slider.
    const win::DWORD positions = (maximum - depth.MinimumDepth) / step + 1;
    // Worked case: a minimum of 1000, a step of 250 and a maximum of 40000 give 157 positions, and
    // (157 - 41) / 40 + 2 = 4 ticks apart, the same as ceil(157 / 40).
    slider.SetTicFreq(positions <= 40 ? 1 : static_cast<int>((positions - 41) / 40 + 2));
    slider.SetLineSize(1);
    slider.SetPageSize(1);
    slider.SetPos(static_cast<int>(depth.CurrentDepth / step));
}

void CVXFWSettings::Refresh()
{
    bool anyRead = false;

    // A record the slider cannot show (no step to divide by, a minimum above the top of the
    // range) is as unavailable as one that could not be read.
    _KIV_STREAM_BUFFER_DEPTH stream{};
    // The driver calls report success with 0; only a read record that the slider can show replaces
    // the stored one.
    if (m_pKivDriver != nullptr && m_pKivDriver->GetStreamBufferDepth(&stream) == 0 &&
        Showable(stream.MinimumDepth, stream.DepthStep, m_uStreamMaxDepth))
    {
        m_StreamDepth = stream;
        SetUpStreamSlider();
        EnableControl(m_sliderStream, true);
        anyRead = true;
    }
    else
    {
        // A disabled slider is skipped by UpdateTexts, so the stale record kept in the member is
        // never shown or edited.
        EnableControl(m_sliderStream, false);
        m_strStreamDepth.Empty();
    }

    _KIV_BUFFER_DEPTH asio{};
    if (m_pKivDriver != nullptr && m_pKivDriver->GetAsioBufferDepth(&asio) == 0 &&
        Showable(asio.MinimumDepth, asio.DepthStep, m_uAsioMaxDepth))
    {
        m_AsioDepth = asio;
        SetUpBufferSlider(m_sliderAsio, m_AsioDepth, m_uAsioMaxDepth);
        EnableControl(m_sliderAsio, true);
        anyRead = true;
    }
    else
    {
        EnableControl(m_sliderAsio, false);
        m_strAsioDepth.Empty();
    }

    _KIV_BUFFER_DEPTH wdm{};
    if (m_pKivDriver != nullptr && m_pKivDriver->GetWdmBufferDepth(&wdm) == 0 &&
        Showable(wdm.MinimumDepth, wdm.DepthStep, m_uWdmMaxDepth))
    {
        m_WdmDepth = wdm;
        SetUpBufferSlider(m_sliderWdm, m_WdmDepth, m_uWdmMaxDepth);
        EnableControl(m_sliderWdm, true);
        anyRead = true;
    }
    else
    {
        EnableControl(m_sliderWdm, false);
        m_strWdmDepth.Empty();
    }

    // Every Apply button starts disabled after a read; UpdateTexts turns one back on only when its
    // slider position no longer matches the stored depth.
    EnableControl(m_btnApplyStream, false);
    EnableControl(m_btnApplyAsio, false);
    EnableControl(m_btnApplyWdm, false);

    // With nothing read, UpdateTexts is not run.
    if (anyRead)
    {
        UpdateTexts();
    }
}

void CVXFWSettings::UpdateTexts()
{
    if (m_sliderStream.IsWindowEnabled())
    {
        // The position times the step is the edited depth: position 6 with a step of 500 is 3000
        // us, shown as 3.0 ms.
        const win::DWORD depth = static_cast<win::DWORD>(m_sliderStream.GetPos()) * m_StreamDepth.DepthStep;
        if (depth != m_StreamDepth.CurrentDepth)
        {
            // The edited depth replaces the stored one, so Apply sends exactly what the slider
            // shows; once enabled, the button stays enabled until the next Refresh, even if the
            // slider is moved back.
            m_StreamDepth.CurrentDepth = depth;
            EnableControl(m_btnApplyStream, true);
        }
        m_strStreamDepth = Milliseconds(depth);
    }

    // References to each row's slider, record, button and text let one loop serve ASIO and WDM;
    // the stream row is handled above because its record type differs.
    struct BufferRow
    {
        CSliderCtrl& slider;
        _KIV_BUFFER_DEPTH& depth;
        CButton& apply;
        CString& text;
    };
    BufferRow rows[] = {
        {m_sliderAsio, m_AsioDepth, m_btnApplyAsio, m_strAsioDepth},
        {m_sliderWdm, m_WdmDepth, m_btnApplyWdm, m_strWdmDepth},
    };
    for (BufferRow& row : rows)
    {
        if (!row.slider.IsWindowEnabled())
        {
            continue;
        }
        const win::DWORD depth = static_cast<win::DWORD>(row.slider.GetPos()) * row.depth.DepthStep;
        if (depth != row.depth.CurrentDepth)
        {
            row.depth.CurrentDepth = depth;
            EnableControl(row.apply, true);
        }
        // The samples are the driver's for the depth it holds; an edited depth has none yet.
        row.text = Milliseconds(depth);
        if (!row.apply.IsWindowEnabled())
        {
            CString samples;
            samples.Format("\n%d %s", static_cast<int>(row.depth.Samples),
                           UnitText(IDS_UNIT_SAMPLES, "samples"));
            // The newline puts the sample count on a second line of the same text control.
            row.text += samples;
        }
    }
    // Pushes the rebuilt strings into the text controls.
    UpdateData(false);
}

void CVXFWSettings::OnHScroll(win::UINT /*code*/, win::UINT /*pos*/, CWnd* /*bar*/)
{
    UpdateTexts();
    // The texts are updated first, then the scroll message gets its default handling.
    Default();
}

void CVXFWSettings::OnTimer(win::UINT_PTR id)
{
    // Timers other than the drop-out timer get default handling.
    if (id != m_nTimerID)
    {
        Default();
        return;
    }
    _KIV_ASIO_STATISTICS statistics{};
    if (m_pKivDriver != nullptr && m_pKivDriver->GetAsioStatistics(&statistics) == 0)
    {
        m_strDropOuts.Format("%u", statistics.DropOutCount);
    }
    else
    {
        // Shown both when there is no driver and when the read fails.
        m_strDropOuts = "Unknown!";
    }
    UpdateData(false);
}

void CVXFWSettings::OnApplyStream()
{
    if (m_pKivDriver != nullptr)
    {
        // The stream and WDM depths are each followed by a Begin/EndConfigChange pair, the ASIO
        // depth is not. The closing Refresh re-reads all three records and disables all Apply
        // buttons, so unapplied edits on the other sliders go back to the driver's values.
        m_pKivDriver->SetStreamBufferDepth(&m_StreamDepth);
        m_pKivDriver->BeginConfigChange();
        m_pKivDriver->EndConfigChange();
    }
    Refresh();
}

void CVXFWSettings::OnApplyAsio()
{
    if (m_pKivDriver != nullptr)
    {
        // Written without the configuration-change pair that the stream and WDM writes use.
        m_pKivDriver->SetAsioBufferDepth(&m_AsioDepth);
    }
    Refresh();
}

void CVXFWSettings::OnApplyWdm()
{
    if (m_pKivDriver != nullptr)
    {
        m_pKivDriver->SetWdmBufferDepth(&m_WdmDepth);
        m_pKivDriver->BeginConfigChange();
        m_pKivDriver->EndConfigChange();
    }
    Refresh();
}
