#pragma once

#include <string>

namespace win
{

// Folder for named objects, the desktop and simhw sockets: PLATFORM_RUNTIME_DIR, else a folder
// under XDG_RUNTIME_DIR (or /tmp), created with mode 0700 on first use.
std::string RuntimeDir();
// Folder for the registry files: PLATFORM_STATE_DIR, else a folder under XDG_STATE_HOME (or
// ~/.local/state), created on first use.
std::string StateDir();

// Creates dir and its parents; the last one gets the given mode. Returns false on failure.
bool MakeDirs(const std::string& dir, unsigned mode);

} // namespace win
