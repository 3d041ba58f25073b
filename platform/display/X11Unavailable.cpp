// Built without X11: every request for the X11 display falls back to offscreen.

#include "platform/display/Presenter.h"

namespace win::display
{

std::unique_ptr<Presenter> CreateX11Presenter(const char*, const std::string&)
{
    return nullptr;
}

} // namespace win::display
