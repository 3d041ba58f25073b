#pragma once

// The resource tables of the application, the main frame and the About box, registered for the
// program's module. Start-up calls it, which also keeps the tables linked into the program.

#include "platform/ui/Resources.h"

const win::ResourceRegistration& ProgramResources();
