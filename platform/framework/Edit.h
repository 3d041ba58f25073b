/*
 * Gives typed calls for the edit control messages, each a SendMessage to the wrapped window with
 * its arguments packed into WPARAM and LPARAM.
 */
#pragma once

// Wrapper of an "Edit" control.

#include "platform/framework/Wnd.h"
#include "platform/ui/controls/Edit.h"

class CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)

public:
    bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id)
    {
        return CWnd::Create(win::WC_EDIT, nullptr, style, rect, parent, id);
    }
    // Characters the field accepts; 0 for the largest limit.
    void LimitText(int count = 0)
    {
        // A negative count is sent as 0, the largest limit.
        SendMessage(win::EM_LIMITTEXT, static_cast<win::WPARAM>(count < 0 ? 0 : count));
    }
    void SetLimitText(win::UINT count) { SendMessage(win::EM_SETLIMITTEXT, count); }
    win::UINT GetLimitText() const { return static_cast<win::UINT>(SendMessage(win::EM_GETLIMITTEXT)); }
    // end -1 selects to the end of the text.
    void SetSel(int start, int end, bool noScroll = false)
    {
        // The caret is scrolled into view after the selection changes unless noScroll is set.
        SendMessage(win::EM_SETSEL, static_cast<win::WPARAM>(start), static_cast<win::LPARAM>(end));
        if (!noScroll)
        {
            SendMessage(win::EM_SCROLLCARET);
        }
    }
    void GetSel(int& start, int& end) const
    {
        // The start is in the low word and the end in the high word, so each position is read from
        // 16 bits.
        win::DWORD selection = static_cast<win::DWORD>(SendMessage(win::EM_GETSEL));
        start = win::LOWORD(selection);
        end = win::HIWORD(selection);
    }
    void ReplaceSel(const char* text, bool canUndo = false)
    {
        SendMessage(win::EM_REPLACESEL, canUndo ? 1 : 0, reinterpret_cast<win::LPARAM>(text));
    }
    bool SetReadOnly(bool readOnly = true) { return SendMessage(win::EM_SETREADONLY, readOnly ? 1 : 0) != 0; }
    bool GetModify() const { return SendMessage(win::EM_GETMODIFY) != 0; }
    void SetModify(bool modified = true) { SendMessage(win::EM_SETMODIFY, modified ? 1 : 0); }
    bool Undo() { return SendMessage(win::EM_UNDO) != 0; }
    void SetMargins(win::UINT left, win::UINT right)
    {
        // Both margins are set at once, each cut to a WORD, left in the low word and right in the
        // high.
        SendMessage(win::EM_SETMARGINS, win::EC_LEFTMARGIN | win::EC_RIGHTMARGIN,
                    win::MAKELONG(static_cast<win::WORD>(left), static_cast<win::WORD>(right)));
    }
};
