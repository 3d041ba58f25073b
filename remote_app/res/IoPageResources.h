#pragma once

// The analog and digital pages' templates (100, 101), their bitmaps and the trim tool tip, in
// Ondine's resource module. The pages call this before they make their windows, so the tables
// are linked in and registered whatever else the program holds.

#include "platform/ui/Resources.h"

const win::ResourceRegistration& IoPageResources();
