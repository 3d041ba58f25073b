/*
 * Implements the exchange functions over the dialog's child windows. Each one first calls
 * PrepareCtrl or PrepareEditCtrl, which records the control in the CDataExchange; Fail and
 * DDV_MaxChars act on that record, so a validation must follow the exchange of its own field.
 * Saving copies controls into members, and loading copies members into controls, writing text only
 * when it differs. A refused value shows a message box, then Fail focuses the control and throws
 * CUserException, which skips every later exchange in the list.
 */
#include "platform/framework/DataExchange.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/framework/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"

namespace
{

win::DWORD StyleOf(win::HWND hwnd)
{
    // The style bits, read for WS_GROUP by DDX_Radio.
    return static_cast<win::DWORD>(win::GetWindowLongPtr(hwnd, win::GWL_STYLE));
}

std::string TextOf(win::HWND hwnd)
{
    int length = win::GetWindowTextLength(hwnd);
    // One extra character for the terminating null; GetWindowText may copy fewer characters than
    // measured if the text changed in between, so the string is cut to what was copied.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int copied = win::GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied < 0 ? 0 : copied));
    return text;
}

// Writes only a changed text, so an unchanged field neither flickers nor reports an edit.
void SetTextIfChanged(win::HWND hwnd, const char* text)
{
    if (TextOf(hwnd) != text)
    {
        win::SetWindowText(hwnd, text);
    }
}

// Decimal text (surrounding blanks allowed) within [minValue, maxValue].
bool ParseInteger(const std::string& text, long long minValue, long long maxValue, long long& value)
{
    const char* begin = text.c_str();
    // Leading blanks are skipped by hand so that blank-only text is caught here: "  " fails, " 42
    // " gives 42, "42x" fails.
    while (*begin == ' ' || *begin == '\t')
    {
        ++begin;
    }
    if (*begin == '\0')
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(begin, &end, 10);
    // No digits (as in "-") or a number beyond the range of long long.
    if (end == begin || errno == ERANGE)
    {
        return false;
    }
    while (*end == ' ' || *end == '\t')
    {
        ++end;
    }
    // The range is checked here so that a value never needs narrowing: for short, "40000" is
    // refused.
    if (*end != '\0' || parsed < minValue || parsed > maxValue)
    {
        return false;
    }
    value = parsed;
    return true;
}

void Warn(const CString& text)
{
    AfxMessageBox(text, win::MB_OK | win::MB_ICONEXCLAMATION);
}

template <class T> void ExchangeInteger(CDataExchange* dx, int id, T& value)
{
    win::HWND control = dx->PrepareEditCtrl(id);
    if (control == nullptr)
    {
        return;
    }
    constexpr long long minValue = static_cast<long long>(std::numeric_limits<T>::min());
    // For a 64-bit unsigned type the maximum exceeds that of long long, so it is capped at long
    // long's maximum; for BYTE the range is [0, 255], and for UINT the minimum of 0 refuses "-1".
    constexpr long long maxValue =
        std::numeric_limits<T>::max() > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
            ? std::numeric_limits<long long>::max()
            : static_cast<long long>(std::numeric_limits<T>::max());
    if (dx->m_bSaveAndValidate)
    {
        long long parsed = 0;
        if (!ParseInteger(TextOf(control), minValue, maxValue, parsed))
        {
            CString message;
            // Types at least as wide as int get the plain message; narrower ones name their range,
            // such as 0 and 255 for BYTE.
            if constexpr (sizeof(T) >= sizeof(int))
            {
                message = "Please enter an integer.";
            }
            else
            {
                message.Format("Please enter an integer between %lld and %lld.", minValue, maxValue);
            }
            Warn(message);
            dx->Fail();
        }
        // Fail throws, so this runs only with a parsed value, and a refused one leaves the member
        // untouched.
        value = static_cast<T>(parsed);
    }
    else
    {
        // to_string takes the promoted integer, so a BYTE shows as digits rather than as a
        // character.
        std::string text = std::to_string(value);
        SetTextIfChanged(control, text.c_str());
    }
}

} // namespace

win::HWND CDataExchange::PrepareCtrl(int id)
{
    win::HWND control = m_pDlgWnd != nullptr ? win::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    // The id is kept only for a control that exists, so a Fail after a missing one moves no focus.
    m_idLastControl = control != nullptr ? id : 0;
    // Cleared so that a check box prepared after a text field does not get its text selected.
    m_bEditLastControl = false;
    return control;
}

win::HWND CDataExchange::PrepareEditCtrl(int id)
{
    win::HWND control = PrepareCtrl(id);
    m_bEditLastControl = control != nullptr;
    return control;
}

void CDataExchange::Fail()
{
    // Only saving moves the focus; on loading Fail just throws.
    if (m_bSaveAndValidate && m_idLastControl != 0 && m_pDlgWnd != nullptr)
    {
        win::HWND control = win::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl);
        if (control != nullptr)
        {
            // Through the dialog manager when the window is a dialog, so the default button
            // follows the focus.
            if (win::GetDialogTemplate(m_pDlgWnd->m_hWnd) != nullptr)
            {
                m_pDlgWnd->SendMessage(win::WM_NEXTDLGCTL, reinterpret_cast<win::WPARAM>(control), win::TRUE);
            }
            else
            {
                win::SetFocus(control);
            }
            if (m_bEditLastControl)
            {
                // Selects the whole text so that typing replaces the refused value.
                win::SendMessage(control, win::EM_SETSEL, 0, -1);
            }
        }
    }
    throw CUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Already bound: later exchanges leave the subclassing in place.
    if (control.m_hWnd != nullptr)
    {
        return;
    }
    win::HWND item = dx->PrepareCtrl(id);
    if (item == nullptr)
    {
        return;
    }
    if (CWnd* other = CWnd::FromHandlePermanent(item); other != nullptr && other != &control)
    {
        // Already bound to another object: two objects cannot own one window.
        return;
    }
    control.SubclassWindow(item);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    win::HWND control = dx->PrepareEditCtrl(id);
    if (control == nullptr)
    {
        return;
    }
    if (dx->m_bSaveAndValidate)
    {
        value = CString(TextOf(control));
    }
    else
    {
        SetTextIfChanged(control, value);
    }
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    ExchangeInteger(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, win::UINT& value)
{
    ExchangeInteger(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, long& value)
{
    ExchangeInteger(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, unsigned long& value)
{
    ExchangeInteger(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, short& value)
{
    ExchangeInteger(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, win::BYTE& value)
{
    ExchangeInteger(dx, id, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    win::HWND control = dx->PrepareCtrl(id);
    if (control == nullptr)
    {
        return;
    }
    if (dx->m_bSaveAndValidate)
    {
        value = static_cast<int>(win::SendMessage(control, win::BM_GETCHECK, 0, 0));
    }
    else
    {
        // Anything but the three states shows as unchecked rather than reaching the control.
        win::WPARAM state = value >= 0 && value <= 2 ? static_cast<win::WPARAM>(value) : 0;
        win::SendMessage(control, win::BM_SETCHECK, state, 0);
    }
}

void DDX_Radio(CDataExchange* dx, int firstId, int& value)
{
    win::HWND first = dx->PrepareCtrl(firstId);
    if (first == nullptr)
    {
        return;
    }
    if (dx->m_bSaveAndValidate)
    {
        // Stays -1 when no button is checked; with several checked, the first one wins through the
        // value == -1 test.
        value = -1;
    }
    int index = 0;
    for (win::HWND control = first; control != nullptr; control = win::GetWindow(control, win::GW_HWNDNEXT))
    {
        // The first control carries WS_GROUP itself, so the test starts with its successor; the
        // walk follows sibling order.
        if (control != first && (StyleOf(control) & win::WS_GROUP))
        {
            break;
        }
        // Controls that are not radio buttons take no index: in radio, label, radio, the second
        // radio is 1.
        if ((win::SendMessage(control, win::WM_GETDLGCODE, 0, 0) & win::DLGC_RADIOBUTTON) == 0)
        {
            continue;
        }
        if (dx->m_bSaveAndValidate)
        {
            if (win::SendMessage(control, win::BM_GETCHECK, 0, 0) != 0 && value == -1)
            {
                value = index;
            }
        }
        else
        {
            // A value of -1 or past the end of the group unchecks every button.
            win::SendMessage(control, win::BM_SETCHECK, index == value ? 1 : 0, 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    win::HWND control = dx->PrepareCtrl(id);
    if (control == nullptr)
    {
        return;
    }
    if (dx->m_bSaveAndValidate)
    {
        index = static_cast<int>(win::SendMessage(control, win::CB_GETCURSEL, 0, 0));
    }
    else
    {
        win::SendMessage(control, win::CB_SETCURSEL, static_cast<win::WPARAM>(index), 0);
    }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int count)
{
    if (dx->m_bSaveAndValidate)
    {
        if (value.GetLength() > count)
        {
            CString message;
            message.Format("Enter no more than %d characters.", count);
            Warn(message);
            dx->Fail();
        }
    }
    else if (dx->m_idLastControl != 0 && dx->m_bEditLastControl && dx->m_pDlgWnd != nullptr)
    {
        // When loading, sets the limit on the last prepared text field, so this must follow that
        // field's DDX_Text; a negative count becomes 0.
        win::HWND control = win::GetDlgItem(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl);
        win::SendMessage(control, win::EM_LIMITTEXT, static_cast<win::WPARAM>(count < 0 ? 0 : count), 0);
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    // The member already holds the value read; Fail points at the control prepared by the
    // preceding DDX_Text.
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
    {
        CString message;
        message.Format("Please enter an integer between %d and %d.", minValue, maxValue);
        Warn(message);
        dx->Fail();
    }
}

void DDV_MinMaxUInt(CDataExchange* dx, win::UINT value, win::UINT minValue, win::UINT maxValue)
{
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
    {
        CString message;
        message.Format("Please enter an integer between %u and %u.", minValue, maxValue);
        Warn(message);
        dx->Fail();
    }
}
