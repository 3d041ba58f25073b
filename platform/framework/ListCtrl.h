#pragma once

// Wrapper of a "SysListView32" control, as the programs use it: report view with columns, rows
// with sub-item texts and item data, selection and focus states, check boxes.

#include "platform/framework/CString.h"
#include "platform/framework/ImageList.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/controls/ListView.h"

// A place in a walk (here over the selected rows); null at the end. The same type as the
// document's walk over its views.
struct __POSITION;
using POSITION = __POSITION*;

class CListCtrl : public CWnd
{
    DECLARE_DYNAMIC(CListCtrl)

public:
    bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id)
    {
        return CWnd::Create(win::WC_LISTVIEW, nullptr, style, rect, parent, id);
    }

    // The previous extended style (LVS_EX_).
    win::DWORD SetExtendedStyle(win::DWORD style)
    {
        return static_cast<win::DWORD>(
            SendMessage(win::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<win::LPARAM>(style)));
    }
    win::DWORD GetExtendedStyle() const
    {
        return static_cast<win::DWORD>(SendMessage(win::LVM_GETEXTENDEDLISTVIEWSTYLE));
    }

    // The new column's index, -1 on failure. width -1 leaves the control's default; subItem -1
    // makes it the column's own index.
    int InsertColumn(int column, const char* heading, int format = win::LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    int InsertColumn(int column, const win::LVCOLUMN* info)
    {
        return static_cast<int>(SendMessage(win::LVM_INSERTCOLUMN, static_cast<win::WPARAM>(column),
                                            reinterpret_cast<win::LPARAM>(info)));
    }
    bool DeleteColumn(int column)
    {
        return SendMessage(win::LVM_DELETECOLUMN, static_cast<win::WPARAM>(column)) != 0;
    }
    bool SetColumnWidth(int column, int width)
    {
        return SendMessage(win::LVM_SETCOLUMNWIDTH, static_cast<win::WPARAM>(column), width) != 0;
    }
    int GetColumnWidth(int column) const
    {
        return static_cast<int>(SendMessage(win::LVM_GETCOLUMNWIDTH, static_cast<win::WPARAM>(column)));
    }

    // The index the row got (rows after it move down), -1 on failure.
    int InsertItem(int item, const char* text);
    int InsertItem(int item, const char* text, int image);
    int InsertItem(win::UINT mask, int item, const char* text, win::UINT state, win::UINT stateMask,
                   int image, win::LPARAM data);
    int InsertItem(const win::LVITEM* item)
    {
        return static_cast<int>(SendMessage(win::LVM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(item)));
    }
    bool DeleteItem(int item)
    {
        return SendMessage(win::LVM_DELETEITEM, static_cast<win::WPARAM>(item)) != 0;
    }
    bool DeleteAllItems() { return SendMessage(win::LVM_DELETEALLITEMS) != 0; }
    int GetItemCount() const { return static_cast<int>(SendMessage(win::LVM_GETITEMCOUNT)); }

    bool GetItem(win::LVITEM* item) const
    {
        return SendMessage(win::LVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
    }
    bool SetItem(const win::LVITEM* item)
    {
        return SendMessage(win::LVM_SETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
    }
    bool SetItemText(int item, int subItem, const char* text);
    // The text of a row's column; empty for a row or column that does not exist.
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, char* buffer, int length) const;
    bool SetItemData(int item, win::DWORD_PTR data);
    // 0 for a row that does not exist.
    win::DWORD_PTR GetItemData(int item) const;
    // Sets the bits of mask to state (LVIS_SELECTED, LVIS_FOCUSED, the state image); item -1 is
    // every row.
    bool SetItemState(int item, win::UINT state, win::UINT mask);
    win::UINT GetItemState(int item, win::UINT mask) const
    {
        return static_cast<win::UINT>(
            SendMessage(win::LVM_GETITEMSTATE, static_cast<win::WPARAM>(item), mask));
    }
    // Check boxes (LVS_EX_CHECKBOXES): ticked or not.
    bool GetCheck(int item) const;
    bool SetCheck(int item, bool check = true);

    // The next row after start (-1: from the top) with the LVNI_ flags, -1 when none.
    int GetNextItem(int start, int flags) const
    {
        return static_cast<int>(SendMessage(win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(start),
                                            win::MAKELPARAM(static_cast<win::WORD>(flags), 0)));
    }
    win::UINT GetSelectedCount() const
    {
        return static_cast<win::UINT>(SendMessage(win::LVM_GETSELECTEDCOUNT));
    }
    POSITION GetFirstSelectedItemPosition() const;
    // The row at position, and position moved to the next selected row.
    int GetNextSelectedItem(POSITION& position) const;
    int GetSelectionMark() const { return static_cast<int>(SendMessage(win::LVM_GETSELECTIONMARK)); }
    int SetSelectionMark(int item)
    {
        return static_cast<int>(SendMessage(win::LVM_SETSELECTIONMARK, 0, item));
    }
    bool EnsureVisible(int item, bool partialOk)
    {
        return SendMessage(win::LVM_ENSUREVISIBLE, static_cast<win::WPARAM>(item), partialOk ? 1 : 0) != 0;
    }
    bool GetItemRect(int item, win::RECT* rect, win::UINT code) const;
    int HitTest(win::POINT point, win::UINT* flags = nullptr) const;
    int FindItem(const win::LVFINDINFO* info, int start = -1) const
    {
        return static_cast<int>(SendMessage(win::LVM_FINDITEM, static_cast<win::WPARAM>(start),
                                            reinterpret_cast<win::LPARAM>(info)));
    }

    // The list previously set; the control does not own the list.
    win::HIMAGELIST SetImageList(CImageList* list, int type);
    win::HIMAGELIST SetImageList(win::HIMAGELIST list, int type)
    {
        return reinterpret_cast<win::HIMAGELIST>(SendMessage(
            win::LVM_SETIMAGELIST, static_cast<win::WPARAM>(type), reinterpret_cast<win::LPARAM>(list)));
    }
    win::HIMAGELIST GetImageList(int type) const
    {
        return reinterpret_cast<win::HIMAGELIST>(
            SendMessage(win::LVM_GETIMAGELIST, static_cast<win::WPARAM>(type)));
    }
    bool SetBkColor(win::COLORREF color)
    {
        return SendMessage(win::LVM_SETBKCOLOR, 0, static_cast<win::LPARAM>(color)) != 0;
    }
    bool SetTextColor(win::COLORREF color)
    {
        return SendMessage(win::LVM_SETTEXTCOLOR, 0, static_cast<win::LPARAM>(color)) != 0;
    }
    bool SetTextBkColor(win::COLORREF color)
    {
        return SendMessage(win::LVM_SETTEXTBKCOLOR, 0, static_cast<win::LPARAM>(color)) != 0;
    }
};
