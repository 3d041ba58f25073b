#pragma once

// The desktop shared by every process of the user. Each process with windows listens on a Unix
// socket "<pid>.sock" in the "desktop" folder of the runtime folder (both mode 0700, owned by the
// user); a process lists the others' top-level windows by asking each, and merges their Z orders
// by the desktop-wide stamp of each window's last raise. Requests on another process's window
// travel the same way and are carried out by the window's own thread inside its message
// retrieval. Only peers of the same user are answered (peer credentials), and of their requests
// only those of desktop::IsAcceptedFromOtherProcess.
//
// Naming another process's window: this process gives it a value of its own handle counter
// (AllocateHandleValue), the same for as long as the process runs, so a remote window can never
// be mistaken for a local one and stale names fail instead of reaching another window. Values
// cross the socket in the owner's numbering and are translated at the edge.

#include <memory>
#include <string>

#include "platform/ui/DesktopBackend.h"

namespace win
{

// Starts this process's desktop service in RuntimeDir()/desktop. Null (with the reason on
// standard error) when the folder cannot be made private to the user or the socket not bound.
std::unique_ptr<DesktopBackend> CreateSharedDesktop();
// The same in a given runtime folder.
std::unique_ptr<DesktopBackend> CreateSharedDesktop(const std::string& runtimeDir);

// The folder of the desktop sockets under a runtime folder.
std::string DesktopFolder(const std::string& runtimeDir);

} // namespace win
