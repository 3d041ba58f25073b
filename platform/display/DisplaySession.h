#pragma once

// The display of a program that shows windows. Every program makes one at start-up, before its
// first window: it chooses the presenter (PLATFORM_DISPLAY, else x11 when DISPLAY is set, else
// offscreen), installs it for the windowing layer and takes it down again when the program ends.

#include <string>

namespace win::display
{

class DisplaySession
{
public:
    // programName names the program to the desktop (its X11 class) and in its messages.
    explicit DisplaySession(std::string programName);
    ~DisplaySession();
    DisplaySession(const DisplaySession&) = delete;
    DisplaySession& operator=(const DisplaySession&) = delete;

    // True when nothing is shown to a person: the windows live only in memory.
    bool Offscreen() const { return m_offscreen; }
    const std::string& ProgramName() const { return m_programName; }

private:
    std::string m_programName;
    bool m_offscreen = true;
};

} // namespace win::display
