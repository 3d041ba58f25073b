#pragma once

// The standard and common controls: one include for every control class, and the calls that
// register their window classes.

#include "platform/base/WinTypes.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DialogCodes.h"
#include "platform/ui/controls/DrawItem.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/controls/Tooltips.h"
#include "platform/ui/controls/Trackbar.h"
#include "platform/ui/controls/TreeView.h"

namespace win
{

constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
constexpr DWORD ICC_HOTKEY_CLASS = 0x00000040;
constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080;
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
constexpr DWORD ICC_USEREX_CLASSES = 0x00000200;
constexpr DWORD ICC_COOL_CLASSES = 0x00000400;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;

struct INITCOMMONCONTROLSEX
{
    DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
    DWORD dwICC = 0;
};

// "Button", "Static", "Edit" and "ComboBox": the classes the system always has. The dialog
// manager calls this before it creates a template's controls.
void RegisterStandardControlClasses();
// Registers every class of the library (the standard ones too); safe to call again.
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

} // namespace win
