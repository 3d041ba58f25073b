#include "sim/world/WorldEnvironment.h"

#include <cstdlib>
#include <cstring>

#include "sim/world/DefaultWorld.h"
#include "sim/world/WorldFile.h"

namespace sim
{

std::unique_ptr<World> InstallWorld(const char* choice, std::string& error)
{
    std::string why;
    if (choice == nullptr || *choice == '\0')
    {
        std::unique_ptr<World> world = MakeDefaultWorld(&why);
        if (!world)
        {
            error = std::string("the default world: ") + why;
        }
        return world;
    }
    if (std::strcmp(choice, SHARED_WORLD_CHOICE) == 0)
    {
        error = std::string(WORLD_ENVIRONMENT_VARIABLE) + "=" + SHARED_WORLD_CHOICE +
                ": the shared world of simhw is not available yet; unset " + WORLD_ENVIRONMENT_VARIABLE +
                " for the default world or name a world file";
        return nullptr;
    }
    std::unique_ptr<World> world = LoadWorldFile(choice, why);
    if (!world)
    {
        error = std::string(WORLD_ENVIRONMENT_VARIABLE) + ": " + why;
    }
    return world;
}

std::unique_ptr<World> InstallWorldFromEnvironment(std::string& error)
{
    return InstallWorld(std::getenv(WORLD_ENVIRONMENT_VARIABLE), error);
}

} // namespace sim
