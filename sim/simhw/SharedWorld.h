#pragma once

// The shared world of simhw as one process sees it: the link to simhw and the backends that
// forward this process's devices, MIDI ports, infrared stack and mixer devices to it. Made by
// InstallWorld when PLATFORM_WORLD is "simhw"; destroying it takes the backends out again.

#include <memory>
#include <string>

#include "sim/world/World.h"

namespace sim::simhw
{

// Connects to simhw at its socket in the runtime folder and installs the backends. While simhw is
// not running they stand empty and error says so ("simhw is not running: start it with 'simhw
// start'"); its devices arrive when it starts. Null, with the reason in error, when simhw cannot
// be used.
std::unique_ptr<World::ServedLink> ConnectSharedWorld(std::string& error);
// The same with a given socket (tests).
std::unique_ptr<World::ServedLink> ConnectSharedWorld(const std::string& socketPath, std::string& error);

} // namespace sim::simhw
