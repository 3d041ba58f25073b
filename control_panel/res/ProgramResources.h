#pragma once

// The program's own resources in module "KIV_CPL": the About box and the main form, the main
// and notification-area menus, the accelerators and the icons.

#include "platform/ui/UiTypes.h"

// The module they are registered with; using it links the registration into the program.
win::HINSTANCE KivCplProgramResourceModule();
