// Programs on the shared world: separate processes that install PLATFORM_WORLD=simhw and use
// only the platform's functions meet in one driver and one set of ports.

#include <gtest/gtest.h>

#include "driver_client/KivDriverDefs.h"
#include "sim/simhw/tests/ChildProcess.h"
#include "sim/simhw/tests/SimHwTestSupport.h"

namespace sim::simhw
{
namespace
{

using testing::ChildProcess;
using testing::ServedWorld;

ChildProcess Program(std::vector<std::string> steps)
{
    steps.insert(steps.begin(), SIMHW_TEST_CLIENT);
    return ChildProcess(steps, {{"PLATFORM_WORLD", "simhw"}});
}

TEST(SharedWorldTest, ProgramsMeetInOneDriverAndOneSetOfPorts)
{
    ServedWorld served;
    {
        ChildProcess panel = Program({"event-wait"});
        ASSERT_EQ(panel.ReadLine(), "registered");
        ChildProcess setter = Program({"ports", "depth-set", "2000"});
        EXPECT_EQ(setter.ReadLine(), "inputs 1 outputs 1");
        EXPECT_EQ(setter.ReadLine(), "set 0");
        EXPECT_EQ(panel.ReadLine(), "signalled " + std::to_string(EvtType_AsioBufferSizeChanged))
            << "the driver's event travels to the process that registered it";
        ChildProcess reader = Program({"depth-get"});
        EXPECT_EQ(reader.ReadLine(), "depth 2000 bytes 16");
    }

    ChildProcess holder = Program({"midi-out-open", "0", "hold"});
    ASSERT_EQ(holder.ReadLine(), "open 0");
    {
        ChildProcess other = Program({"midi-out-open", "0"});
        EXPECT_EQ(other.ReadLine(), "open " + std::to_string(win::MMSYSERR_ALLOCATED));
    }
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
    served.Settle();
    ChildProcess after = Program({"midi-out-open", "0"});
    EXPECT_EQ(after.ReadLine(), "open 0") << "the port is free once its holder ended";
}

TEST(SharedWorldTest, WithoutSimhwTheProgramIsToldAndFindsNoDevices)
{
    // No server in this test: the socket is not there.
    ChildProcess lonely = Program({"ports", "depth-get"});
    EXPECT_EQ(lonely.ReadLine(), "inputs 0 outputs 0");
    EXPECT_EQ(lonely.ReadLine(), "depth 0 bytes 0");
    EXPECT_EQ(lonely.Wait(), 0);
    EXPECT_NE(lonely.Errors().find("simhw is not running: start it with 'simhw start'"), std::string::npos)
        << lonely.Errors();
}

} // namespace
} // namespace sim::simhw
