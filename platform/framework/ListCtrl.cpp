/*
 * Builds the list-view message structures for the column, row, text, state and selection calls,
 * filling only the fields each message reads, and sends them to the control. Null texts become
 * empty strings. The CString text reader grows its buffer until the copy fits. The selected-row
 * walk encodes a row index as a POSITION so callers can loop until it is null.
 */
#include "platform/framework/ListCtrl.h"

#include <cstdint>
#include <string>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem)
{
    win::LVCOLUMN info;
    info.mask = win::LVCF_FMT | win::LVCF_TEXT;
    info.fmt = format;
    info.pszText = const_cast<char*>(heading != nullptr ? heading : "");
    // The mask tells the control which fields to read, so cx and iSubItem stay unread unless their
    // bits are added here.
    if (width != -1)
    {
        info.mask |= win::LVCF_WIDTH;
        info.cx = width;
    }
    if (subItem != -1)
    {
        info.mask |= win::LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return InsertColumn(column, &info);
}

int CListCtrl::InsertItem(int item, const char* text)
{
    return InsertItem(win::LVIF_TEXT, item, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int item, const char* text, int image)
{
    return InsertItem(win::LVIF_TEXT | win::LVIF_IMAGE, item, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(win::UINT mask, int item, const char* text, win::UINT state, win::UINT stateMask,
                          int image, win::LPARAM data)
{
    win::LVITEM row;
    row.mask = mask;
    row.iItem = item;
    row.iSubItem = 0;
    row.pszText = const_cast<char*>(text != nullptr ? text : "");
    row.state = state;
    row.stateMask = stateMask;
    row.iImage = image;
    row.lParam = data;
    return InsertItem(&row);
}

bool CListCtrl::SetItemText(int item, int subItem, const char* text)
{
    win::LVITEM row;
    // LVM_SETITEMTEXT takes the row from wParam and reads only the sub-item and text pointer, so
    // the other fields are left unset.
    row.iSubItem = subItem;
    row.pszText = const_cast<char*>(text != nullptr ? text : "");
    return SendMessage(win::LVM_SETITEMTEXT, static_cast<win::WPARAM>(item),
                       reinterpret_cast<win::LPARAM>(&row)) != 0;
}

int CListCtrl::GetItemText(int item, int subItem, char* buffer, int length) const
{
    if (buffer == nullptr || length <= 0)
    {
        return 0;
    }
    win::LVITEM row;
    row.iSubItem = subItem;
    row.pszText = buffer;
    row.cchTextMax = length;
    // The buffer is emptied first so the caller sees an empty string if the control writes nothing
    // into it.
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(win::LVM_GETITEMTEXT, static_cast<win::WPARAM>(item),
                                        reinterpret_cast<win::LPARAM>(&row)));
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    // The control copies at most the buffer less one: grow until the text fits.
    std::string buffer(256, '\0');
    for (;;)
    {
        int copied = GetItemText(item, subItem, buffer.data(), static_cast<int>(buffer.size()));
        // 100 characters copied into 256 returns at once; 255 copied means the text may have been
        // cut, so the buffer grows to 1024, then 4096, and so on. At 1048576 the loop stops and
        // returns what was read.
        if (copied < static_cast<int>(buffer.size()) - 1 || buffer.size() >= (1u << 20))
        {
            buffer.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
            return CString(buffer);
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
}

bool CListCtrl::SetItemData(int item, win::DWORD_PTR data)
{
    win::LVITEM row;
    row.mask = win::LVIF_PARAM;
    row.iItem = item;
    row.lParam = static_cast<win::LPARAM>(data);
    return SetItem(&row);
}

win::DWORD_PTR CListCtrl::GetItemData(int item) const
{
    win::LVITEM row;
    row.mask = win::LVIF_PARAM;
    row.iItem = item;
    // A failed LVM_GETITEM, as for a missing row, gives 0, the same as a row whose data is 0.
    return GetItem(&row) ? static_cast<win::DWORD_PTR>(row.lParam) : 0;
}

bool CListCtrl::SetItemState(int item, win::UINT state, win::UINT mask)
{
    win::LVITEM row;
    row.state = state;
    row.stateMask = mask;
    return SendMessage(win::LVM_SETITEMSTATE, static_cast<win::WPARAM>(item),
                       reinterpret_cast<win::LPARAM>(&row)) != 0;
}

bool CListCtrl::GetCheck(int item) const
{
    // State image 2 is the ticked box, 1 the clear one, 0 none.
    return (GetItemState(item, win::LVIS_STATEIMAGEMASK) >> 12) == 2;
}

bool CListCtrl::SetCheck(int item, bool check)
{
    // INDEXTOSTATEIMAGEMASK shifts the image index into the state-image bits, the reverse of the
    // shift by 12 in GetCheck.
    return SetItemState(item, win::INDEXTOSTATEIMAGEMASK(check ? 2 : 1), win::LVIS_STATEIMAGEMASK);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // The position is the row index plus one, so that null ends the walk.
    int first = GetNextItem(-1, win::LVNI_SELECTED);
    // With rows 2 and 5 selected, first is 2 and the position is 3. With none selected, -1 becomes
    // 0, a null position.
    return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(first + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& position) const
{
    // Position 3 decodes to row 2. The next selected row, 5, is stored as position 6. After row 5,
    // GetNextItem gives -1, so the position becomes null.
    int item = static_cast<int>(reinterpret_cast<std::uintptr_t>(position)) - 1;
    int next = item >= 0 ? GetNextItem(item, win::LVNI_SELECTED) : -1;
    position = reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(next + 1));
    return item;
}

bool CListCtrl::GetItemRect(int item, win::RECT* rect, win::UINT code) const
{
    if (rect == nullptr)
    {
        return false;
    }
    // LVM_GETITEMRECT reads which part of the row to measure from the rectangle's left field
    // before filling the whole rectangle.
    rect->left = static_cast<win::LONG>(code);
    return SendMessage(win::LVM_GETITEMRECT, static_cast<win::WPARAM>(item),
                       reinterpret_cast<win::LPARAM>(rect)) != 0;
}

int CListCtrl::HitTest(win::POINT point, win::UINT* flags) const
{
    win::LVHITTESTINFO info;
    info.pt = point;
    // The control writes the hit flags into info; they are copied out only when the caller passed
    // somewhere to put them.
    int item = static_cast<int>(SendMessage(win::LVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&info)));
    if (flags != nullptr)
    {
        *flags = info.flags;
    }
    return item;
}

win::HIMAGELIST CListCtrl::SetImageList(CImageList* list, int type)
{
    // Only the handle is passed on, and the CImageList keeps ownership of it.
    return SetImageList(list != nullptr ? list->m_hImageList : nullptr, type);
}
