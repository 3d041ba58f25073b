#pragma once

// WM_GETDLGCODE answers live with the dialog manager that reads them.

#include "platform/ui/Dialog.h"
