// The run-time classes of the thin control wrappers and their few members that are not inline.

#include <string>

#include "platform/framework/ComboBox.h"
#include "platform/framework/Edit.h"
#include "platform/framework/SliderCtrl.h"
#include "platform/framework/Static.h"
#include "platform/framework/TabCtrl.h"

// Registers each wrapper's run-time class with CWnd as its base, which IsKindOf walks.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

void CComboBox::GetLBText(int index, CString& text) const
{
    int length = GetLBTextLen(index);
    // CB_ERR (-1) for an index that is not an item.
    if (length < 0)
    {
        text.Empty();
        return;
    }
    // One extra character for the terminating null the control writes.
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    int copied = static_cast<int>(SendMessage(win::CB_GETLBTEXT, static_cast<win::WPARAM>(index),
                                              reinterpret_cast<win::LPARAM>(buffer.data())));
    // Keeps only the characters reported as copied; a negative error leaves the text empty.
    buffer.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
    text = CString(buffer);
}

int CTabCtrl::InsertItem(int item, const char* text)
{
    // The mask has no image flag, so the -1 image is not used.
    return InsertItem(win::TCIF_TEXT, item, text, -1, 0);
}

int CTabCtrl::InsertItem(int item, const char* text, int image)
{
    return InsertItem(win::TCIF_TEXT | win::TCIF_IMAGE, item, text, image, 0);
}

int CTabCtrl::InsertItem(win::UINT mask, int item, const char* text, int image, win::LPARAM data)
{
    win::TCITEM info;
    info.mask = mask;
    // A null text becomes an empty one; the cast only fits TCITEM's non-const field.
    info.pszText = const_cast<char*>(text != nullptr ? text : "");
    info.iImage = image;
    info.lParam = data;
    return InsertItem(item, &info);
}
