/*
 * Builds each test's world on the clean platform, from the default description unless one is
 * given.
 */
#include "sim/world/TestWorldWith.h"

#include <gtest/gtest.h>

#include "sim/world/DefaultWorld.h"

namespace sim
{

TestWorldWith::TestWorldWith() : TestWorldWith(DefaultWorldBuilder()) {}

TestWorldWith::TestWorldWith(const WorldBuilder& builder)
{
    std::string error;
    m_world = builder.Build(&error);
    // EXPECT, not ASSERT: the test runs on with HasWorld false.
    EXPECT_NE(m_world, nullptr) << "the test's world cannot be built: " << error;
}

TestWorldWith::~TestWorldWith()
{
    m_world.reset();
}

} // namespace sim
