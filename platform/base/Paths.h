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
// This user's home folder: HOME, or the user's entry in the password database when HOME is
// unset or empty (a shared folder such as /tmp would put the user's settings where others can
// reach them); "/" when there is neither.
std::string HomeDir();

// Creates dir and its parents; the last one gets the given mode. Returns false on failure.
bool MakeDirs(const std::string& dir, unsigned mode);

// Makes sure dir is a folder only this user can reach, as every folder the platform puts a socket
// in must be: another user who can write to it could remove the socket or put one of their own
// in its place. A missing folder is created (mode 0700, its parents as needed); a symbolic link,
// something else than a folder, another user's folder or one open to others is refused. On
// refusal why says which folder and what is wrong with it.
bool MakePrivateFolder(const std::string& dir, std::string* why);

} // namespace win
