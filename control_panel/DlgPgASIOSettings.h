#pragma once

// KIV_CPL's "Settings" page: the FireWire audio driver's stream, ASIO and WDM buffer depths, one
// slider and one Apply button each, and the ASIO drop-out count, read once a second while the
// page shows. The page edits local copies of the driver's depth records; nothing reaches the
// driver before an Apply, and every refresh reads all three depths back, so an edit that was not
// applied is dropped by the next refresh.

#include "control_panel/DialogPage.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/framework/Button.h"
#include "platform/framework/CString.h"
#include "platform/framework/SliderCtrl.h"
#include "platform/framework/ToolTipCtrl.h"

class CDlgPgASIOSettings : public CDialogPage
{
    DECLARE_DYNAMIC(CDlgPgASIOSettings)
    DECLARE_MESSAGE_MAP()

public:
    explicit CDlgPgASIOSettings(CWnd* parent = nullptr);
    ~CDlgPgASIOSettings() override;

    // The view's refresh entry: re-reads the three depths (dropping edits not applied).
    void Refresh();

    // The note shown over the ASIO depth's label, slider, text and Apply button.
    static const char* const TOOLTIP_TEXT;
    // The drop-out count's timer on the page, and its period.
    static constexpr win::UINT_PTR ID_TIMER_DROPOUTS = 27;
    static constexpr win::UINT DROPOUT_PERIOD_MS = 1000;
    static constexpr int TOOLTIP_MAX_WIDTH = 180;

    // --- in the order the page keeps them
    CButton m_btnApplyAsio;
    CButton m_btnApplyWdm;
    CSliderCtrl m_sliderWdm;
    CSliderCtrl m_sliderAsio;
    CButton m_btnApplyStream;
    CSliderCtrl m_sliderStream;
    CString m_strDropOuts;
    CString m_strStreamDepth;
    CString m_strAsioDepth;
    CString m_strWdmDepth;
    CToolTipCtrl m_ToolTip;
    _KIV_BUFFER_DEPTH m_AsioDepth{};
    _KIV_BUFFER_DEPTH m_WdmDepth{};
    _KIV_STREAM_BUFFER_DEPTH m_StreamDepth{};
    win::DWORD m_uStreamMaxDepth = 10000;
    win::DWORD m_uAsioMaxDepth = 40000;
    win::DWORD m_uWdmMaxDepth = 40000;
    win::UINT_PTR m_nTimer = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    win::BOOL OnInitDialog() override;
    win::BOOL PreTranslateMessage(win::MSG* msg) override;

    void OnTimer(win::UINT_PTR id);
    void OnShowWindow(bool show, win::UINT status);
    void OnHScroll(win::UINT code, win::UINT position, CWnd* scrollBar);
    void OnApplyStream();
    void OnApplyAsio();
    void OnApplyWdm();

private:
    // Sets a slider up for a depth that was read; false (and the slider untouched) for a record
    // the slider cannot show: a step of 0 or a minimum above the slider's upper end.
    static bool SetUpStreamSlider(CSliderCtrl& slider, const _KIV_STREAM_BUFFER_DEPTH& depth,
                                  win::DWORD maximum);
    static bool SetUpBufferSlider(CSliderCtrl& slider, const _KIV_BUFFER_DEPTH& depth, win::DWORD maximum);
    // Takes the sliders' positions into the records and builds the texts, then pushes them.
    void UpdateTexts();
    // The buffer depth's text: milliseconds while edited, with the driver's sample count once
    // written.
    static void FormatBufferDepth(CString& text, const _KIV_BUFFER_DEPTH& depth, bool edited);
    // A mouse message the page itself received over one of its disabled controls, addressed to
    // that control instead, for the tooltip.
    void RetargetToDisabledControl(win::MSG& msg) const;
    void UpdateBufferDepth(CSliderCtrl& slider, CButton& apply, _KIV_BUFFER_DEPTH& depth, CString& text);
};
