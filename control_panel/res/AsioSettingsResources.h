#pragma once

// The Settings page's dialog template, registered with KIV_CPL's resource module.

#include "platform/ui/DialogTemplate.h"

// Template 103 as registered; the page refers to it so that the registration is always linked.
const win::DialogTemplate& AsioSettingsTemplate();
