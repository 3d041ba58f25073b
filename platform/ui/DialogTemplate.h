#pragma once

// Dialog templates as C++ tables: the dialog's styles, place and size in dialog units, caption,
// font, menu and class, and its controls in tab order. A module's resource table holds them and
// the dialog manager builds windows from them.

#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace win
{

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// One control. Text that names a resource (the icon of an icon static, the bitmap of a bitmap
// static) is written "#<id>", as resource names are, and the control loads it from the dialog's
// module.
struct DialogItemTemplate
{
    std::string className; // "Button", "Static", "Edit", ... or a class the program registered
    std::string text;
    int id = -1; // -1 (0xFFFF) for controls the code never addresses
    DWORD style = 0; // WS_CHILD and WS_VISIBLE are the caller's to give, as in a resource script
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
};

struct DialogTemplate
{
    UINT id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    // The place of the dialog (in its owner's client area for children; over the screen or the
    // owner with DS_CENTER) and the size of its client area.
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    std::string caption;
    std::string fontFace = "MS Sans Serif";
    WORD pointSize = 8;
    UINT menu = 0; // menu resource id in the same module, 0 for none
    std::string className; // empty: the dialog class "#32770"
    std::vector<DialogItemTemplate> items;
};

} // namespace win
