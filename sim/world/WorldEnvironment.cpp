/*
 * Turns a world choice into an installed World, or into a message for the user when that fails.
 * InstallWorld picks the source from the choice text. A null or empty choice gives the default
 * world, SHARED_WORLD_CHOICE gives the world simhw shares, and any other text is loaded as a world
 * file path. InstallWorldFromEnvironment passes it the environment variable.
 */
#include "sim/world/WorldEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "sim/world/DefaultWorld.h"
#include "sim/world/WorldFile.h"
#include "sim/simhw/SharedWorld.h"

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
        std::unique_ptr<World::ServedLink> link = simhw::ConnectSharedWorld(why);
        // A non-empty why is only a warning here, whether or not a link came back; the world is
        // still built, and only a null result from World::Served sets error.
        if (!why.empty())
        {
            // The program runs on as on a machine whose devices are switched off: it finds none,
            // or none until simhw starts.
            std::cerr << WORLD_ENVIRONMENT_VARIABLE << "=" << SHARED_WORLD_CHOICE << ": " << why
                      << (link ? "; its devices arrive when it starts\n" : "; running without devices\n");
        }
        std::unique_ptr<World> world = World::Served(std::move(link));
        if (!world)
        {
            error = "another world is installed";
        }
        return world;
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
