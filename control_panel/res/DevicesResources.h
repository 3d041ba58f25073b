#pragma once

// The Devices page's templates: the page (IDD_PAGE_DEVICES) and the device-name dialog
// (IDD_EDIT_DEVICE_NAME), registered with module "KIV_CPL".

#include "platform/ui/DialogTemplate.h"

win::DialogTemplate DevicesPageTemplate();
win::DialogTemplate DeviceNameEditTemplate();

// The module the templates are registered with; calling it also keeps the registration linked
// into every program that uses the page.
win::HINSTANCE DevicesResourceModule();
