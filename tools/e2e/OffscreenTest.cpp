// A program offscreen shows its message boxes to nobody: it says them on standard error and
// takes their default answer, so it never waits for a window no one can see.

#include <gtest/gtest.h>

#include "platform/base/Paths.h"
#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

using OffscreenTest = SharedMachine;

TEST_F(OffscreenTest, OndineWithoutAConverterSaysSoAndEnds)
{
    // Its own runtime folder holds no simhw: the world has no converter at all.
    std::map<std::string, std::string> environment = ProgramEnvironment();
    environment["PLATFORM_RUNTIME_DIR"] = m_folder + "/nothing";
    ASSERT_TRUE(win::MakeDirs(m_folder + "/nothing", 0700));
    FinishedProgram ondine = RunToEnd(m_folder, "Ondine-alone", {ONDINE_PROGRAM}, environment);
    EXPECT_EQ(std::optional<int>(0), ondine.status) << ondine.err;
    EXPECT_EQ(1u, Count(ondine.err, "Tern Ondine Remote Control: Unable to locate an Ondine! [OK]\n")) << ondine.err;
}

} // namespace
} // namespace e2e
