#pragma once

// The framework's access to the program's resource module (the application's instance, else
// the main module): strings, menus and accelerator tables by id.

#include "platform/base/WinTypes.h"
#include "platform/ui/Accelerator.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Message.h"

using AfxAccelTable = win::HACCEL;

// String id from the resource module, falling back to the framework's own strings ("Ready",
// "Untitled"); null when neither has it. The text stays valid for the life of the process.
const char* LoadResourceString(win::UINT id);
// A new menu for menu id (the caller destroys it), or null.
win::HMENU AfxLoadMenu(win::UINT id);
AfxAccelTable AfxLoadAccelerators(win::UINT id);
bool AfxTranslateAccelerator(win::HWND window, AfxAccelTable table, const win::MSG* msg);
// The module the framework loads resources from.
win::HINSTANCE AfxGetResourceModule();
// A dialog template by id (MAKEINTRESOURCE) or name from the resource module, and the module
// its controls load their images from; null when there is none.
const win::DialogTemplate* AfxFindDialogTemplate(const char* name, win::HINSTANCE* module);
