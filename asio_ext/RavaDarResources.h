#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/UiTypes.h"

// The library's own resource module (its panel template); the module handle the library keeps.
win::HINSTANCE RavaDarModule();
// The resource name of the panel in that module.
win::LPCSTR RavaDarPanelName();

// The panel, dialog 104.
win::DialogTemplate RavaDarPanelTemplate();
