/*
 * Wraps a tab control. Each call sends one tab-control message, passes the caller's TCITEM, RECT
 * or hit-test structure through by pointer, and turns the reply into an index, a count or a
 * success flag. Tabs are addressed by zero-based position.
 */
#pragma once

// Wrapper of a "SysTabControl32" control.

#include "platform/framework/ImageList.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/controls/TabControl.h"

class CTabCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTabCtrl)

public:
    bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id)
    {
        return CWnd::Create(win::WC_TABCONTROL, nullptr, style, rect, parent, id);
    }
    // The new tab's index, -1 when the control refused it.
    int InsertItem(int item, const char* text);
    int InsertItem(int item, const char* text, int image);
    int InsertItem(win::UINT mask, int item, const char* text, int image, win::LPARAM data);
    int InsertItem(int item, const win::TCITEM* info)
    {
        // The control reads only the fields named by info's mask and returns the new tab's index,
        // or -1.
        return static_cast<int>(SendMessage(win::TCM_INSERTITEM, static_cast<win::WPARAM>(item),
                                            reinterpret_cast<win::LPARAM>(info)));
    }
    bool DeleteItem(int item)
    {
        return SendMessage(win::TCM_DELETEITEM, static_cast<win::WPARAM>(item)) != 0;
    }
    bool DeleteAllItems() { return SendMessage(win::TCM_DELETEALLITEMS) != 0; }
    int GetItemCount() const { return static_cast<int>(SendMessage(win::TCM_GETITEMCOUNT)); }
    bool GetItem(int item, win::TCITEM* info) const
    {
        // info's mask, and for text its pszText buffer and cchTextMax, must be set before the
        // call; the control fills only what the mask asks for.
        return SendMessage(win::TCM_GETITEM, static_cast<win::WPARAM>(item),
                           reinterpret_cast<win::LPARAM>(info)) != 0;
    }
    bool SetItem(int item, const win::TCITEM* info)
    {
        return SendMessage(win::TCM_SETITEM, static_cast<win::WPARAM>(item),
                           reinterpret_cast<win::LPARAM>(info)) != 0;
    }
    // -1 when there is no current tab. SetCurSel sends no notification.
    int GetCurSel() const { return static_cast<int>(SendMessage(win::TCM_GETCURSEL)); }
    int SetCurSel(int item)
    {
        // Returns the previously selected tab's index, or -1 when none was selected.
        return static_cast<int>(SendMessage(win::TCM_SETCURSEL, static_cast<win::WPARAM>(item)));
    }
    int GetCurFocus() const { return static_cast<int>(SendMessage(win::TCM_GETCURFOCUS)); }
    void SetCurFocus(int item) { SendMessage(win::TCM_SETCURFOCUS, static_cast<win::WPARAM>(item)); }
    bool GetItemRect(int item, win::RECT* rect) const
    {
        // The rectangle is in the tab control's client coordinates; false for an index with no
        // tab.
        return SendMessage(win::TCM_GETITEMRECT, static_cast<win::WPARAM>(item),
                           reinterpret_cast<win::LPARAM>(rect)) != 0;
    }
    int GetRowCount() const { return static_cast<int>(SendMessage(win::TCM_GETROWCOUNT)); }
    // larger: the window rectangle for a display area of rect; else the display area of a window
    // rectangle.
    void AdjustRect(bool larger, win::RECT* rect)
    {
        SendMessage(win::TCM_ADJUSTRECT, larger ? 1 : 0, reinterpret_cast<win::LPARAM>(rect));
    }
    int HitTest(win::TCHITTESTINFO* info) const
    {
        // Returns the index of the tab under info's point, or -1, and sets info's flags to where
        // the point fell.
        return static_cast<int>(SendMessage(win::TCM_HITTEST, 0, reinterpret_cast<win::LPARAM>(info)));
    }
    win::HIMAGELIST SetImageList(CImageList* list)
    {
        // A null list detaches the image list; the reply is the handle of the list that was set
        // before.
        return reinterpret_cast<win::HIMAGELIST>(
            SendMessage(win::TCM_SETIMAGELIST, 0,
                        reinterpret_cast<win::LPARAM>(list != nullptr ? list->m_hImageList : nullptr)));
    }
};
