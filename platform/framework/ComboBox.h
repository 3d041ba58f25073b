/*
 * Wraps a combo-box window: each member sends one control message through CWnd::SendMessage and
 * casts the reply to int, bool or pointer. The object keeps no state of its own, so every answer
 * comes from the window, and Create must have succeeded before any other member is called.
 */
#pragma once

// Wrapper of a "ComboBox" control (drop-down list). Index results are CB_ERR (-1) when there is
// no such item or nothing is selected.

#include "platform/framework/CString.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/controls/ComboBox.h"

class CComboBox : public CWnd
{
    DECLARE_DYNAMIC(CComboBox)

public:
    bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id)
    {
        return CWnd::Create(win::WC_COMBOBOX, nullptr, style, rect, parent, id);
    }
    int GetCount() const { return static_cast<int>(SendMessage(win::CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(win::CB_GETCURSEL)); }
    // -1 clears the selection. Sends no notification.
    int SetCurSel(int index)
    {
        // The int goes through WPARAM, so -1 arrives as the all-ones value that the control reads
        // as -1.
        return static_cast<int>(SendMessage(win::CB_SETCURSEL, static_cast<win::WPARAM>(index)));
    }
    int AddString(const char* text)
    {
        // Returns the new item's index, which in a sorted list need not be the last one, or a
        // negative error.
        return static_cast<int>(SendMessage(win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text)));
    }
    int InsertString(int index, const char* text)
    {
        // Inserts at index without sorting; -1 appends.
        return static_cast<int>(SendMessage(win::CB_INSERTSTRING, static_cast<win::WPARAM>(index),
                                            reinterpret_cast<win::LPARAM>(text)));
    }
    int DeleteString(int index)
    {
        return static_cast<int>(SendMessage(win::CB_DELETESTRING, static_cast<win::WPARAM>(index)));
    }
    void ResetContent() { SendMessage(win::CB_RESETCONTENT); }
    // The length excludes the terminating null; GetLBText sizes its buffer from it.
    int GetLBTextLen(int index) const
    {
        return static_cast<int>(SendMessage(win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(index)));
    }
    // The item's text; empty for an index that is not an item.
    void GetLBText(int index, CString& text) const;
    win::DWORD_PTR GetItemData(int index) const
    {
        return static_cast<win::DWORD_PTR>(SendMessage(win::CB_GETITEMDATA, static_cast<win::WPARAM>(index)));
    }
    int SetItemData(int index, win::DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(win::CB_SETITEMDATA, static_cast<win::WPARAM>(index),
                                            static_cast<win::LPARAM>(data)));
    }
    // Only reinterprets the stored value: the control owns nothing, so the object pointed to must
    // outlive the item.
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data)
    {
        return SetItemData(index, reinterpret_cast<win::DWORD_PTR>(data));
    }
    // Searches after index start (-1: from the top).
    int FindString(int start, const char* text) const
    {
        // Matches items that begin with text; FindStringExact needs the whole text. Both return
        // CB_ERR when nothing matches.
        return static_cast<int>(SendMessage(win::CB_FINDSTRING, static_cast<win::WPARAM>(start),
                                            reinterpret_cast<win::LPARAM>(text)));
    }
    int FindStringExact(int start, const char* text) const
    {
        return static_cast<int>(SendMessage(win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(start),
                                            reinterpret_cast<win::LPARAM>(text)));
    }
    // Selects the first item beginning with text and returns its index.
    int SelectString(int start, const char* text)
    {
        return static_cast<int>(SendMessage(win::CB_SELECTSTRING, static_cast<win::WPARAM>(start),
                                            reinterpret_cast<win::LPARAM>(text)));
    }
    void ShowDropDown(bool show = true) { SendMessage(win::CB_SHOWDROPDOWN, show ? 1 : 0); }
    bool GetDroppedState() const { return SendMessage(win::CB_GETDROPPEDSTATE) != 0; }
    int SetDroppedWidth(win::UINT width)
    {
        // Width in pixels of the drop-down list.
        return static_cast<int>(SendMessage(win::CB_SETDROPPEDWIDTH, width));
    }
};
