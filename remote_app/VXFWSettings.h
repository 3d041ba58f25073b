#pragma once

// The "VX-FW Control Panel" dialog: the FireWire audio driver's stream, ASIO and WDM buffer
// depths, each on a slider with its own Apply button, and the ASIO drop-out count refreshed
// once a second. It talks to the driver through the converter object's card control and opens
// no driver of its own.

#include "converter_link/OndineMixerInterface.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/framework/Button.h"
#include "platform/framework/CString.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/SliderCtrl.h"
#include "remote_app/res/MixerIds.h"

class CKiv1394Driver;

class CVXFWSettings : public CDialog
{
    DECLARE_MESSAGE_MAP()

public:
    // Without a parent the framework makes the main window the owner.
    explicit CVXFWSettings(CWnd* parent = nullptr);

    win::BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void OnHScroll(win::UINT code, win::UINT pos, CWnd* bar);
    void OnTimer(win::UINT_PTR id);
    void OnApplyStream();
    void OnApplyAsio();
    void OnApplyWdm();

private:
    void Refresh();
    void UpdateTexts();
    void SetUpStreamSlider();
    void SetUpBufferSlider(CSliderCtrl& slider, const _KIV_BUFFER_DEPTH& depth, win::DWORD maximum);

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
    COndineMixerInterface* m_pOndineMixerIF = nullptr;
    CKiv1394Driver* m_pKivDriver = nullptr;
    _KIV_BUFFER_DEPTH m_AsioDepth{};
    _KIV_BUFFER_DEPTH m_WdmDepth{};
    _KIV_STREAM_BUFFER_DEPTH m_StreamDepth{};
    win::DWORD m_uStreamMaxDepth = 10000;
    win::DWORD m_uAsioMaxDepth = 40000;
    win::DWORD m_uWdmMaxDepth = 40000;
    win::UINT_PTR m_nTimer = 0;
    win::UINT m_nTimerID = 0;
};
