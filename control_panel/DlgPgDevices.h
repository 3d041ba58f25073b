#pragma once

// The Devices page: the devices the FireWire driver reports, with name and serial number. The
// user puts them in another order and writes that order to the driver as each device's Rank
// (the order in which ASIO hosts see their channels), or renames a device. The page also keeps
// status pane 1 of the main frame at the number of devices.

#include <vector>

#include "control_panel/DialogPage.h"
#include "control_panel/res/Resource.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/framework/Button.h"
#include "platform/framework/CString.h"
#include "platform/framework/Static.h"

class CDlgPgDevices : public CDialogPage
{
    DECLARE_DYNAMIC(CDlgPgDevices)
    DECLARE_MESSAGE_MAP()

public:
    enum
    {
        IDD = IDD_PAGE_DEVICES
    };

    explicit CDlgPgDevices(CWnd* parent = nullptr);
    ~CDlgPgDevices() override;

    // The view's full refresh.
    void Refresh();
    // Rebuilds the rows from the driver's device list, in its order; the selected row index is
    // kept. Pane 1 gets the number of devices read.
    void FillList();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    win::BOOL OnInitDialog() override;

    void OnItemChanged(win::NMHDR* header, win::LRESULT* result);
    void OnEditDeviceName();
    void OnDblClk(win::NMHDR* header, win::LRESULT* result);
    void OnUp();
    void OnDown();
    void OnApply();

    void UpdateButtons();
    void MoveDevice(int row, bool up);
    void EditDeviceName(win::DWORD_PTR recordIndex);

public:
    CStatic m_stcHint;
    CButton m_btnUp;
    CButton m_btnDown;
    CButton m_btnApply;
    CButton m_btnEditName;
    CListCtrlEx m_lstDevices;
    CString m_strHint;

private:
    // Inserts a row for record k at row, with its serial number and item data k; the index the
    // list gave the row, -1 when it could not be inserted.
    int InsertDeviceRow(int row, const _KIV_DEVICE_PROPERTIES& device, int k);
    // The cached record of the device row data k was filled from, found by its device id; null
    // when that device is no longer cached.
    const _KIV_DEVICE_PROPERTIES* ListedDevice(win::DWORD_PTR k, int* cacheIndex = nullptr) const;
    void SetDeviceCountPane();
    // The view's refresh of the pages that show device names or order.
    void RefreshViewAfterDeviceChange();

    // The device id of each cached record as the last FillList listed it, by item data.
    std::vector<win::DWORD> m_listedDeviceIds;
};

// The modal dialog that edits one device record's Name. On IDOK the record holds the new name,
// at most 39 characters and a terminating NUL; on IDCANCEL it is untouched.
class CSubDlgDeviceNameEdit : public CDialog
{
    DECLARE_DYNAMIC(CSubDlgDeviceNameEdit)

public:
    enum
    {
        IDD = IDD_EDIT_DEVICE_NAME
    };

    CSubDlgDeviceNameEdit(_KIV_DEVICE_PROPERTIES* properties, CWnd* parent = nullptr);
    ~CSubDlgDeviceNameEdit() override;

    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    win::BOOL OnInitDialog() override;
    void OnOK() override;

    _KIV_DEVICE_PROPERTIES* m_pProperties;
};
