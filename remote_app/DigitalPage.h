#pragma once

// The "Digital I/O && Settings" page of the main view: meters and overload lamps of the 16
// digital inputs and outputs, the lock state of the eight input pairs, the clock and routing
// settings with PhaseHold and its status, and on its right half the monitor-mixer tab view of the
// digital outputs. Meters follow every tick; everything else the 250-ms ticks.

#include "converter_link/OndineMixerInterface.h"
#include "platform/framework/ComboBox.h"
#include "remote_app/ChildDialog.h"

class CDigitalOutTab;

class CDigitalPage : public CChildDialog
{
    DECLARE_DYNCREATE(CDigitalPage)
    DECLARE_MESSAGE_MAP()

public:
    CDigitalPage();
    ~CDigitalPage() override;

    win::BOOL OnInitDialog() override;

    // ID_TIMER_FAST (1) refreshes the meters only; any other id everything.
    void OnTimer(win::UINT_PTR id);
    // The connection changed or the converter's model did: lays the page out for the model.
    void SetDevice(win::WORD index);

    // The converter object of the application; null until OnInitDialog. Not owned.
    COndineMixerInterface* m_pOndineMixerIF = nullptr;

    CComboBox m_SyncSourceCombo;
    CComboBox m_SampleRateCombo;
    CComboBox m_AnalogOutCombo;
    CComboBox m_DigitalOutCombo;
    CComboBox m_VSlotOutCombo;
    CComboBox m_MeterSourceCombo;

    // What each control shows; 0xFF (no reported value) until the first slow tick writes it.
    win::BYTE m_nSyncSource = 0xFF;
    win::BYTE m_bPhaseHold = 0xFF;
    win::BYTE m_nSampleRate = 0xFF;
    win::BYTE m_nAnalogOut = 0xFF;
    win::BYTE m_nDigitalOut = 0xFF;
    win::BYTE m_bDualWireIn = 0xFF;
    win::BYTE m_bDualWireOut = 0xFF;
    win::BYTE m_nMeterSource = 0xFF;
    win::BYTE m_nVSlotOut = 0xFF;
    // Wider than the bits: -1 is a value no report can have, so the first report always
    // colours the eight labels (a byte cache would miss a first report equal to its start).
    int m_nLockBits = -1;
    win::BYTE m_nPhaseHoldStatus = 0xFF;

    // The monitor-mixer tab view of the digital outputs; a child window of the page, destroyed
    // with it. Null when its window could not be made.
    CDigitalOutTab* m_pOutTab = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    win::HBRUSH OnCtlColor(win::HDC dc, CWnd* wnd, win::UINT ctlColor);

    void OnSyncSource();
    void OnSampleRate();
    void OnAnalogOutSource();
    void OnDigitalOutSource();
    void OnMeterSource();
    void OnVSlotOutSource();
    void OnDualWireIn();
    void OnDualWireOut();
    void OnPhaseHold();
    void OnOverloadClick(win::UINT id);

private:
    void ShowImage(int id, win::HBITMAP bitmap);
    // Text and background colour (kept in the label's user data for OnCtlColor).
    void SetLabel(int id, win::COLORREF colour, const char* text);
    // The list's selection into cache and value; false with no selection or no converter.
    bool TakeSelection(CComboBox& combo, win::BYTE& cache, win::BYTE& value);

    // The name plates of the 16- and the 8-channel model, owned by the page.
    win::HBITMAP m_NamePlate16 = nullptr;
    win::HBITMAP m_NamePlate8 = nullptr;
};
