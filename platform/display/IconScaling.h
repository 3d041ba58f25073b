#pragma once

// An icon's picture fitted into a box of another size (a tray gives its icons the size it
// wants): scaled by area, keeping its proportions, centred, transparent around. A target
// pixel shows when the icon covers at least half of it, in the average colour of what covers
// it, so edges keep the icon's colours instead of darkening with the transparent black.

#include "platform/display/Presenter.h"

namespace win::display
{

IconPicture FitIconPicture(const IconPicture& picture, int width, int height);

} // namespace win::display
