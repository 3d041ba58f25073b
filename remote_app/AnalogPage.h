#pragma once

// The "Analog I/O" page of the main view: meters and overload lamps of the 16 analog inputs and
// outputs, the trim of each group of four channels as a toggle button, the trim origin, local
// trim, power-up and expansion-card channel mode, the model's name plate, and on its right half
// the monitor-mixer tab view of the analog outputs. It refreshes itself from the converter object
// on every tick the view forwards to it.

#include "converter_link/OndineMixerInterface.h"
#include "platform/framework/BitmapButton.h"
#include "platform/framework/Static.h"
#include "platform/framework/ToolTipCtrl.h"
#include "remote_app/ChildDialog.h"

class CAnalogOutTab;

class CAnalogPage : public CChildDialog
{
    DECLARE_DYNCREATE(CAnalogPage)
    DECLARE_MESSAGE_MAP()

public:
    CAnalogPage();
    ~CAnalogPage() override;

    win::BOOL OnInitDialog() override;
    win::BOOL PreTranslateMessage(win::MSG* msg) override;

    // A tick of either view timer; the id is not looked at, every tick refreshes everything.
    void OnTimer(win::UINT_PTR id);
    // The connection changed or the converter's model did: lays the page out for the model.
    void SetDevice(win::WORD index);

    // The converter object of the application; null until OnInitDialog. Not owned.
    COndineMixerInterface* m_pOndineMixerIF = nullptr;

    CStatic m_TrimOriginText;
    CStatic m_LocalTrimText;
    CStatic m_PowerUpText;
    CStatic m_ChannelModeText;
    CBitmapButton m_TrimButtons[TRIM_GROUP_COUNT];

    // What each control shows; -1 (no reported value) until the first tick writes it.
    int m_TrimCache[TRIM_GROUP_COUNT];
    int m_nTrimOrigin = -1;
    int m_nLocalTrim = -1;
    int m_nPowerUp = -1;
    int m_nChannelMode = -1;
    // 1 for the "/QS" edition, which has no trim controls; read once.
    win::BYTE m_bQS = 0;

    CToolTipCtrl m_ToolTip;
    // The monitor-mixer tab view of the analog outputs; a child window of the page, destroyed
    // with it. Null when its window could not be made.
    CAnalogOutTab* m_pOutTab = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnTrimButton(win::UINT id);
    void OnOverloadClick(win::UINT id);

private:
    void ShowNamePlate(win::HBITMAP plate);

    // The name plates of the 16- and the 8-channel model, owned by the page.
    win::HBITMAP m_NamePlate16 = nullptr;
    win::HBITMAP m_NamePlate8 = nullptr;
};
