#pragma once

// KIV_CPL's string table. The texts are bytes in code page 1252, as the program shows them;
// the table is registered with the windowing layer's resources of module "KIV_CPL".

#include <span>

#include "platform/framework/CString.h"
#include "platform/ui/Resources.h"

inline constexpr char KIV_CPL_MODULE_NAME[] = "KIV_CPL";

// Every string of the table, in id order.
std::span<const win::StringResource> KivCplStrings();

// The module the table is registered with (the program makes it its main resource module).
win::HINSTANCE KivCplResourceModule();

// A string of the table ("" when there is none).
CString LoadText(win::UINT id);
