#pragma once

// A clean test platform (win::testing::TestWorld) with a simulated world on it: the clock,
// registry and clean platform come first, the world is built on them and goes before them.
//
//   sim::TestWorldWith world;                                    // the default world
//   sim::TestWorldWith world(sim::WorldBuilder().Converter(...)); // one of the test's own

#include <memory>

#include "platform/testing/TestWorld.h"
#include "sim/world/World.h"
#include "sim/world/WorldBuilder.h"

namespace sim
{

class TestWorldWith : public win::testing::TestWorld
{
public:
    TestWorldWith();
    // Fails the test (and leaves World() empty) when the description cannot be built.
    explicit TestWorldWith(const WorldBuilder& builder);
    ~TestWorldWith();

    sim::World& World() { return *m_world; }
    bool HasWorld() const { return m_world != nullptr; }
    // Takes the world out before the platform is cleaned, to look at the empty platform.
    void RemoveWorld() { m_world.reset(); }

private:
    std::unique_ptr<sim::World> m_world;
};

} // namespace sim
