#pragma once

// The synchronisation page: who clocks the FireWire domain (the PC driver or one device), each
// device's synchronisation mode, whether the sampling rate is set by hand or follows the clock
// master, and the sampling rate. The page keeps no settings of its own: it edits the records the
// global CDrv caches and writes them only when the user presses one of its two Apply buttons.

#include "control_panel/DialogPage.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/framework/Button.h"
#include "platform/framework/CString.h"
#include "platform/framework/ComboBox.h"

// The text of a synchronisation mode: its type, then " (name)" when it has a name.
CString SynchModeToText(const _KIV_SYNCH_MODE& mode);
// "Internal" / "External" for the domain's mode, empty for any other value.
CString DomainSynchModeToText(win::DWORD mode);

// Picks one device's synchronisation mode. Runs on a copy of the device's record; on IDOK the
// copy's CurrentMode is the mode whose box the user left set.
class CSubDlgDeviceSynch : public CDialog
{
    DECLARE_DYNAMIC(CSubDlgDeviceSynch)
    DECLARE_MESSAGE_MAP()

public:
    CSubDlgDeviceSynch(_KIV_DEVICE_SYNCH_MODE_INFO* info, CWnd* parent);
    ~CSubDlgDeviceSynch() override;

    win::BOOL OnInitDialog() override;

    // The first mode with the ID of CurrentMode (the type is not compared), -1 when none.
    int FindCurrentMode() const;

    CListCtrlEx m_wndModeList;
    _KIV_DEVICE_SYNCH_MODE_INFO* m_pInfo;
    win::BYTE m_bHandleNotify = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnItemChanged(win::NMHDR* header, win::LRESULT* result);
};

class CDlgPgSynchronisation : public CDialogPage
{
    DECLARE_DYNAMIC(CDlgPgSynchronisation)
    DECLARE_MESSAGE_MAP()

public:
    explicit CDlgPgSynchronisation(CWnd* parent = nullptr);
    ~CDlgPgSynchronisation() override;

    win::BOOL OnInitDialog() override;

    // FillList, then FillSampleRate: the driver reported a change, or its interface arrived.
    void Refresh();
    // Re-reads the devices, their modes, the domain's clock master and the rate mode.
    void FillList();
    // Re-reads the sampling rates and writes status pane 2.
    void FillSampleRate();

    CButton m_btnRateManual;
    CButton m_btnRateAutomatic;
    CButton m_btnApplySampleRate;
    CButton m_btnApplySynch;
    CButton m_btnChangeSynchMode;
    CListCtrlEx m_wndSynchList;
    CComboBox m_cbSampleRate;

    // 0: the rate is set manually, 1: it follows the clock master.
    int m_nRateMode = 0;
    // While 0 the list's notifications are the page's own changes and are not acted on.
    win::BYTE m_bHandleNotify = 0;
    // The row whose box marks the clock master, -1 for none.
    int m_nMasterRow = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void OnChangeSynchMode();
    void OnDblClk(win::NMHDR* header, win::LRESULT* result);
    void OnApply();
    void OnItemChanged(win::NMHDR* header, win::LRESULT* result);
    void OnSampleRateSelChange();
    void OnApplySampleRate();
    void OnRateMode();

private:
    void UpdateSampleRateEnable();
    // FillList's last steps, also run after every list notification: the rate mode into the
    // radio buttons and the enable state of the controls that depend on the cache.
    void ShowRateModeAndEnables();
};
