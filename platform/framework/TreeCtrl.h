/*
 * Wraps a tree-view control window. Create makes a child window of the WC_TREEVIEW class through
 * CWnd::Create. Each inline member turns one call into a SendMessage of the matching TVM_ message,
 * passing item handles and item structures through LPARAM and turning a nonzero reply into true.
 * Root, child, sibling, parent and selected-item lookups all go through GetNextItem with a TVGN_
 * code, so ItemHasChildren, GetSelectedItem and DeleteAllItems are built on other members rather
 * than messages of their own.
 */
#pragma once

// Wrapper of a "SysTreeView32" control: items under items, one selected item.

#include "platform/framework/CString.h"
#include "platform/framework/ImageList.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/controls/TreeView.h"

class CTreeCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTreeCtrl)

public:
    bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id)
    {
        // CWnd::Create adds WS_CHILD to the style and gives the control no window text. The
        // control class's procedure is not AfxWndProc, so CWnd::CreateEx attaches this object by
        // subclassing the window once CreateWindowEx returns.
        return CWnd::Create(win::WC_TREEVIEW, nullptr, style, rect, parent, id);
    }

    // The new item, null on failure.
    win::HTREEITEM InsertItem(const win::TVINSERTSTRUCT* insert)
    {
        return reinterpret_cast<win::HTREEITEM>(
            SendMessage(win::TVM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(insert)));
    }
    win::HTREEITEM InsertItem(win::UINT mask, const char* text, int image, int selectedImage, win::UINT state,
                              win::UINT stateMask, win::LPARAM data, win::HTREEITEM parent,
                              win::HTREEITEM after);
    win::HTREEITEM InsertItem(const char* text, win::HTREEITEM parent = win::TVI_ROOT,
                              win::HTREEITEM after = win::TVI_LAST);
    win::HTREEITEM InsertItem(const char* text, int image, int selectedImage,
                              win::HTREEITEM parent = win::TVI_ROOT, win::HTREEITEM after = win::TVI_LAST);
    bool DeleteItem(win::HTREEITEM item)
    {
        // False when the control reports failure, for example for a handle that no longer names an
        // item.
        return SendMessage(win::TVM_DELETEITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
    }
    // TVI_ROOT as the item asks the control to delete every item, top-level items and all their
    // descendants.
    bool DeleteAllItems() { return DeleteItem(win::TVI_ROOT); }
    win::UINT GetCount() const { return static_cast<win::UINT>(SendMessage(win::TVM_GETCOUNT)); }

    // Makes item the selected one (null: none); TVN_SELCHANGED goes out only on a change.
    bool SelectItem(win::HTREEITEM item) { return Select(item, win::TVGN_CARET); }
    bool Select(win::HTREEITEM item, win::WPARAM code)
    {
        return SendMessage(win::TVM_SELECTITEM, code, reinterpret_cast<win::LPARAM>(item)) != 0;
    }
    // A null item with TVGN_CARET asks for the current selection; the result is null when nothing
    // is selected.
    win::HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, win::TVGN_CARET); }
    win::HTREEITEM GetNextItem(win::HTREEITEM item, win::WPARAM code) const
    {
        return reinterpret_cast<win::HTREEITEM>(
            SendMessage(win::TVM_GETNEXTITEM, code, reinterpret_cast<win::LPARAM>(item)));
    }
    win::HTREEITEM GetRootItem() const { return GetNextItem(nullptr, win::TVGN_ROOT); }
    win::HTREEITEM GetChildItem(win::HTREEITEM item) const { return GetNextItem(item, win::TVGN_CHILD); }
    win::HTREEITEM GetNextSiblingItem(win::HTREEITEM item) const { return GetNextItem(item, win::TVGN_NEXT); }
    win::HTREEITEM GetPrevSiblingItem(win::HTREEITEM item) const
    {
        return GetNextItem(item, win::TVGN_PREVIOUS);
    }
    win::HTREEITEM GetParentItem(win::HTREEITEM item) const { return GetNextItem(item, win::TVGN_PARENT); }
    // Looks for an inserted first child rather than reading the item's children count, so this is
    // false for an item whose children have not been inserted yet.
    bool ItemHasChildren(win::HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE.
    bool Expand(win::HTREEITEM item, win::WPARAM code)
    {
        return SendMessage(win::TVM_EXPAND, code, reinterpret_cast<win::LPARAM>(item)) != 0;
    }
    bool EnsureVisible(win::HTREEITEM item)
    {
        return SendMessage(win::TVM_ENSUREVISIBLE, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
    }

    // The caller fills hItem and mask before the call; only the members named in mask are read
    // back into the structure.
    bool GetItem(win::TVITEM* item) const
    {
        return SendMessage(win::TVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
    }
    bool SetItem(const win::TVITEM* item)
    {
        return SendMessage(win::TVM_SETITEM, 0, reinterpret_cast<win::LPARAM>(item)) != 0;
    }
    // 0 for an item that does not exist.
    win::DWORD_PTR GetItemData(win::HTREEITEM item) const;
    bool SetItemData(win::HTREEITEM item, win::DWORD_PTR data);
    CString GetItemText(win::HTREEITEM item) const;
    bool SetItemText(win::HTREEITEM item, const char* text);
    bool SetItemImage(win::HTREEITEM item, int image, int selectedImage);
    win::UINT GetItemState(win::HTREEITEM item, win::UINT mask) const;
    bool SetItemState(win::HTREEITEM item, win::UINT state, win::UINT mask);
    bool GetItemRect(win::HTREEITEM item, win::RECT* rect, bool textOnly) const;
    win::HTREEITEM HitTest(win::POINT point, win::UINT* flags = nullptr) const;

    // The list previously set (TVSIL_NORMAL or TVSIL_STATE); the control does not own the list.
    win::HIMAGELIST SetImageList(CImageList* list, int type);
    // The type is passed as WPARAM, so TVSIL_NORMAL and TVSIL_STATE return different lists; the
    // result is null when none was set for that type.
    win::HIMAGELIST GetImageList(int type) const
    {
        return reinterpret_cast<win::HIMAGELIST>(
            SendMessage(win::TVM_GETIMAGELIST, static_cast<win::WPARAM>(type)));
    }
};
