/*
 * Constants and a record for owner drawing. ODT_ values name the kind of control in CtlType. ODA_
 * bits in itemAction say what to redraw, and ODS_ bits in itemState give the item's state. Every
 * field of DRAWITEMSTRUCT starts zeroed or null.
 */
#pragma once

// Owner drawing: the record WM_DRAWITEM carries to the owner of an owner-drawn control.

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;

// These values are single bits, so itemAction and itemState can combine several of them. The ODT_
// values above are plain numbers, not bits.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;

constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
constexpr UINT ODS_NOACCEL = 0x0100;
constexpr UINT ODS_NOFOCUSRECT = 0x0200;

struct DRAWITEMSTRUCT
{
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    HDC hDC = nullptr;
    RECT rcItem{};
    ULONG_PTR itemData = 0;
};

} // namespace win
