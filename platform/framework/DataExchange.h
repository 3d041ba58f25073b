#pragma once

// Dialog data exchange: DoDataExchange lists, per control, how it is bound to a member; the same
// list moves the members into the controls (UpdateData(false)) and reads and validates the
// controls into the members (UpdateData(true)). A failed validation tells the user, puts the
// focus on the control and ends the exchange (UpdateData returns false).
//
//     void CNameDlg::DoDataExchange(CDataExchange* dx)
//     {
//         CDialog::DoDataExchange(dx);
//         DDX_Control(dx, IDC_LIST, m_list);
//         DDX_Text(dx, IDC_NAME, m_strName);
//         DDV_MaxChars(dx, m_strName, 39);
//         DDX_Check(dx, IDC_INCLUDE, m_bInclude);
//         DDX_Radio(dx, IDC_RATE_MANUAL, m_nRateMode);
//     }

#include "platform/framework/CString.h"
#include "platform/framework/Wnd.h"

// Thrown by CDataExchange::Fail once the user has been told; UpdateData catches it.
class CUserException
{
};

class CDataExchange
{
public:
    CDataExchange(CWnd* dialog, bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }

    // The control with id, remembered as the one a following Fail points the user to. Null when
    // the window has no such control.
    win::HWND PrepareCtrl(int id);
    // The same for a text field: Fail then also selects its text.
    win::HWND PrepareEditCtrl(int id);
    // Ends the exchange: the last prepared control gets the focus (an edit field its text
    // selected) when saving, then CUserException.
    [[noreturn]] void Fail();

    bool m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};

// Binds a control member to the dialog's control with id (once: the first exchange subclasses
// the control). A missing control leaves the member unbound.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// The control's text.
void DDX_Text(CDataExchange* dx, int id, CString& value);
// An integer shown as decimal text; reading fails with a message for text that is not an
// integer or does not fit the member's type.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, win::UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, unsigned long& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, win::BYTE& value);

// A check box or three-state box: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A group of radio buttons starting at firstId (the control with WS_GROUP) and running to the
// next control with WS_GROUP: the index of the checked one among the group's radio buttons, -1
// for none.
void DDX_Radio(CDataExchange* dx, int firstId, int& value);
// A combo box's selected index (-1 for none).
void DDX_CBIndex(CDataExchange* dx, int id, int& index);

// Validation after the DDX_Text of a text field: at most count characters. On loading it sets
// the field's limit instead.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, win::UINT value, win::UINT minValue, win::UINT maxValue);
