/*
 * Wraps a tree-view control. Each accessor fills a TVITEM with TVIF_HANDLE and the flag of the one
 * field it needs, then sends a single get or set message. A null item fails before any message is
 * sent, giving 0, false or an empty string. A null text pointer is sent as an empty string.
 */
#include "platform/framework/TreeCtrl.h"

#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

win::HTREEITEM CTreeCtrl::InsertItem(win::UINT mask, const char* text, int image, int selectedImage,
                                     win::UINT state, win::UINT stateMask, win::LPARAM data,
                                     win::HTREEITEM parent, win::HTREEITEM after)
{
    // The control reads only the fields named by mask, so the convenience overloads can pass zeros
    // for the rest.
    win::TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<char*>(text != nullptr ? text : "");
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = data;
    return InsertItem(&insert);
}

win::HTREEITEM CTreeCtrl::InsertItem(const char* text, win::HTREEITEM parent, win::HTREEITEM after)
{
    return InsertItem(win::TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

win::HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, win::HTREEITEM parent,
                                     win::HTREEITEM after)
{
    return InsertItem(win::TVIF_TEXT | win::TVIF_IMAGE | win::TVIF_SELECTEDIMAGE, text, image, selectedImage,
                      0, 0, 0, parent, after);
}

win::DWORD_PTR CTreeCtrl::GetItemData(win::HTREEITEM item) const
{
    win::TVITEM info;
    info.mask = win::TVIF_HANDLE | win::TVIF_PARAM;
    info.hItem = item;
    // A stored value of 0 and a failed lookup both come back as 0.
    return item != nullptr && GetItem(&info) ? static_cast<win::DWORD_PTR>(info.lParam) : 0;
}

bool CTreeCtrl::SetItemData(win::HTREEITEM item, win::DWORD_PTR data)
{
    win::TVITEM info;
    info.mask = win::TVIF_HANDLE | win::TVIF_PARAM;
    info.hItem = item;
    info.lParam = static_cast<win::LPARAM>(data);
    return item != nullptr && SetItem(&info);
}

CString CTreeCtrl::GetItemText(win::HTREEITEM item) const
{
    if (item == nullptr)
    {
        return CString();
    }
    // Grows the buffer until the text fits (the control copies at most the buffer less one).
    std::string buffer(256, '\0');
    for (;;)
    {
        win::TVITEM info;
        info.mask = win::TVIF_HANDLE | win::TVIF_TEXT;
        info.hItem = item;
        info.pszText = buffer.data();
        info.cchTextMax = static_cast<int>(buffer.size());
        if (!GetItem(&info))
        {
            return CString();
        }
        // Measured up to the first zero byte, since the control writes a terminated string that
        // may be shorter than the buffer.
        std::size_t length = std::string(buffer.c_str()).size();
        // Text that fits leaves at least one spare byte. A full buffer means the text may be cut,
        // so the buffer grows fourfold (256, 1024, up to 1048576) and the read repeats; at 1048576
        // bytes the result is returned as it is. For example, a 300-character text first reads as
        // 255 characters, filling the buffer, and then fits in 1024.
        if (length + 1 < buffer.size() || buffer.size() >= (1u << 20))
        {
            return CString(buffer.c_str());
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
}

bool CTreeCtrl::SetItemText(win::HTREEITEM item, const char* text)
{
    win::TVITEM info;
    info.mask = win::TVIF_HANDLE | win::TVIF_TEXT;
    info.hItem = item;
    info.pszText = const_cast<char*>(text != nullptr ? text : "");
    return item != nullptr && SetItem(&info);
}

bool CTreeCtrl::SetItemImage(win::HTREEITEM item, int image, int selectedImage)
{
    win::TVITEM info;
    info.mask = win::TVIF_HANDLE | win::TVIF_IMAGE | win::TVIF_SELECTEDIMAGE;
    info.hItem = item;
    info.iImage = image;
    info.iSelectedImage = selectedImage;
    return item != nullptr && SetItem(&info);
}

win::UINT CTreeCtrl::GetItemState(win::HTREEITEM item, win::UINT mask) const
{
    win::TVITEM info;
    info.mask = win::TVIF_HANDLE | win::TVIF_STATE;
    info.hItem = item;
    info.stateMask = mask;
    // Only the bits in mask are returned, so state bits that were not asked for never show.
    return item != nullptr && GetItem(&info) ? (info.state & mask) : 0;
}

bool CTreeCtrl::SetItemState(win::HTREEITEM item, win::UINT state, win::UINT mask)
{
    win::TVITEM info;
    info.mask = win::TVIF_HANDLE | win::TVIF_STATE;
    info.hItem = item;
    info.state = state;
    info.stateMask = mask;
    return item != nullptr && SetItem(&info);
}

bool CTreeCtrl::GetItemRect(win::HTREEITEM item, win::RECT* rect, bool textOnly) const
{
    if (rect == nullptr || item == nullptr)
    {
        return false;
    }
    // The item goes in where the rectangle comes out.
    static_assert(sizeof(win::RECT) >= sizeof(win::HTREEITEM));
    // TVM_GETITEMRECT reads the item handle from the start of the RECT and overwrites it with the
    // rectangle; textOnly asks for the text's bounds rather than the whole row.
    std::memcpy(static_cast<void*>(rect), &item, sizeof item);
    return SendMessage(win::TVM_GETITEMRECT, textOnly ? 1 : 0, reinterpret_cast<win::LPARAM>(rect)) != 0;
}

win::HTREEITEM CTreeCtrl::HitTest(win::POINT point, win::UINT* flags) const
{
    win::TVHITTESTINFO info;
    // The point is in the tree's client coordinates.
    info.pt = point;
    auto item = reinterpret_cast<win::HTREEITEM>(
        SendMessage(win::TVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&info)));
    // info.flags tells where the point fell, even when no item is hit and the result is null.
    if (flags != nullptr)
    {
        *flags = info.flags;
    }
    return item;
}

win::HIMAGELIST CTreeCtrl::SetImageList(CImageList* list, int type)
{
    // type picks which image list is set, such as the normal or the state list; the previous
    // list's handle is returned.
    return reinterpret_cast<win::HIMAGELIST>(
        SendMessage(win::TVM_SETIMAGELIST, static_cast<win::WPARAM>(type),
                    reinterpret_cast<win::LPARAM>(list != nullptr ? list->m_hImageList : nullptr)));
}
