#pragma once

// The streams page: for every device on the driver's list, the state of its four plugs (audio
// out, audio in, synch out, synch in), the details of the selected device's plugs, and the
// streaming summary in status pane 3. It only reads; nothing is sent to change the driver.

#include "control_panel/DialogPage.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/framework/CString.h"

class CDlgPgStreams : public CDialogPage
{
    DECLARE_DYNAMIC(CDlgPgStreams)
    DECLARE_MESSAGE_MAP()

public:
    explicit CDlgPgStreams(CWnd* parent = nullptr);
    ~CDlgPgStreams() override;

    win::BOOL OnInitDialog() override;

    // FillList: the driver reported a change, or its interface arrived.
    void Refresh();
    void FillList();

    // The texts the page shows for a plug record.
    static CString PlugStateText(const _KIV_PLUG_STATUS& plug);
    static CString PlugDetailsText(const _KIV_PLUG_STATUS& plug, win::UINT labelId);
    // rateCount is clamped to the record's capacity.
    static CString SampleRatesText(win::DWORD rateCount, const win::DWORD (&rates)[KIV_MAX_SAMPLE_RATES],
                                   win::DWORD currentRate);
    static CString ErrorCodeText(win::DWORD code);

    CListCtrlEx m_wndStreamList;
    CString m_strDetails;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnItemChanged(win::NMHDR* header, win::LRESULT* result);
};
