#pragma once

// A channels page: the input or the output channels of every device on the FireWire driver,
// with the device name, the user's channel name and the ASIO display name that follows from
// them, the read-only hardware name of the selected channel, renaming through a modal dialog
// and the driver's include-device-name switch. Renames and the switch reach the driver at once;
// the page has nothing pending and no Apply.

#include "control_panel/DialogPage.h"
#include "control_panel/res/Resource.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/framework/Button.h"
#include "platform/framework/CString.h"
#include "platform/framework/Edit.h"
#include "platform/framework/Static.h"

class CDlgPgChannels : public CDialogPage
{
    DECLARE_DYNAMIC(CDlgPgChannels)
    DECLARE_MESSAGE_MAP()

public:
    enum
    {
        IDD = IDD_PAGE_CHANNELS
    };

    // output 0: the input-channels page; non-zero: the output-channels page.
    explicit CDlgPgChannels(int output, CWnd* parent = nullptr);
    ~CDlgPgChannels() override;

    // The view's full refresh.
    void Refresh();
    // Rebuilds the rows from the driver's channel list of this page's half; the selected row
    // index is kept.
    void FillList();
    // Rewrites column 2 of every row from columns 0 and 1 and m_bIncludeDeviceName.
    void UpdateDisplayNames();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    win::BOOL OnInitDialog() override;

    void OnIncludeDeviceName();
    void OnItemChanged(win::NMHDR* header, win::LRESULT* result);
    void OnEditChannelName();
    void OnDblClk(win::NMHDR* header, win::LRESULT* result);

    void UpdateSelection();

public:
    CButton m_btnIncludeDeviceName;
    CEdit m_edtHardwareName;
    CStatic m_stcHardwareNameLabel;
    CButton m_btnEditChannelName;
    CListCtrlEx m_lstChannels;

    int m_bIncludeDeviceName = 0;
    CString m_strHardwareName;
    int m_bOutput;
};

// The modal dialog that edits one channel record's Name. On IDOK the record holds the new name,
// at most 39 characters and a terminating NUL; on IDCANCEL it is untouched.
class CSubDlgChannelNameEdit : public CDialog
{
    DECLARE_DYNAMIC(CSubDlgChannelNameEdit)

public:
    enum
    {
        IDD = IDD_EDIT_CHANNEL_NAME
    };

    CSubDlgChannelNameEdit(_KIV_CHANNEL_PROPERTIES* channel, CWnd* parent = nullptr);
    ~CSubDlgChannelNameEdit() override;

    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    win::BOOL OnInitDialog() override;
    void OnOK() override;

    _KIV_CHANNEL_PROPERTIES* m_pChannel;
};
