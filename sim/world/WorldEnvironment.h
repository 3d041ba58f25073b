#pragma once

// The world a program runs on, as PLATFORM_WORLD chooses it: unset or empty, the default world;
// "simhw", the world the simhw process shares (when simhw is not running the program is told so on
// standard error and runs without devices until simhw starts); anything else, a world file.

#include <memory>
#include <string>

#include "sim/world/World.h"

namespace sim
{

inline constexpr char WORLD_ENVIRONMENT_VARIABLE[] = "PLATFORM_WORLD";
inline constexpr char SHARED_WORLD_CHOICE[] = "simhw";

// Builds and installs the chosen world. Null with a message for the user in error when the
// choice cannot be had; the program then ends rather than run on another world.
std::unique_ptr<World> InstallWorldFromEnvironment(std::string& error);
// The same for a given choice (null: unset).
std::unique_ptr<World> InstallWorld(const char* choice, std::string& error);

} // namespace sim
