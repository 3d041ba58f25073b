// Programs on the shared world: separate processes that install PLATFORM_WORLD=simhw and use
// only the platform's functions meet in one driver and one set of ports.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "driver_client/KivDriverDefs.h"
#include "platform/base/LastError.h"
#include "platform/midi/SimMidiPorts.h"
#include "sim/simhw/tests/ChildProcess.h"
#include "sim/simhw/tests/SimHwTestSupport.h"

namespace sim::simhw
{
namespace
{

using testing::ChildProcess;
using testing::ServedWorld;

std::size_t Count(const std::string& where, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = where.find(text); at != std::string::npos; at = where.find(text, at + text.size()))
    {
        ++count;
    }
    return count;
}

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

TEST(SharedWorldTest, AProgramLosesItsDevicesWithSimhwAndHasThemBackWhenSimhwIsBack)
{
    auto served = std::make_unique<ServedWorld>();
    ChildProcess program = Program({"hold-driver", "midi-out-open", "0", "wait-gone", "driver-open",
                                    "driver-request", "wait-back", "driver-events", "driver-request",
                                    "midi-out-open", "0", "midi-out-close-first", "hold"});
    ASSERT_EQ(program.ReadLine(), "held");
    ASSERT_EQ(program.ReadLine(), "open 0");

    // simhw goes away: the link drops under the program.
    served.reset();
    EXPECT_EQ(program.ReadLine(), "gone ports 0 interfaces 0");
    EXPECT_EQ(program.ReadLine(), "driver-open " + std::to_string(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(program.ReadLine(), "request " + std::to_string(win::ERROR_DEVICE_NOT_CONNECTED));

    served = std::make_unique<ServedWorld>();
    EXPECT_EQ(program.ReadLine(), "back ports 1 interfaces 1");
    // The handle of before works again and first hears the devices arrive.
    EXPECT_EQ(program.ReadLine(), "events " + std::to_string(EvtType_BusReset) + " " +
                                      std::to_string(EvtType_DomainConfigurationChanged));
    EXPECT_EQ(program.ReadLine(), "request 0");
    // The port opened before is dead; it opens anew, and closing the dead one leaves the new
    // one open in simhw, though both had the same handle there.
    EXPECT_EQ(program.ReadLine(), "open 0");
    EXPECT_EQ(program.ReadLine(), "closed 0");
    served->Settle();
    std::promise<bool> open;
    served->Server().Post([&] { open.set_value(win::SimMidiPorts::Instance().IsOutputOpen(0)); });
    EXPECT_TRUE(open.get_future().get());

    program.CloseInput();
    EXPECT_EQ(program.Wait(), 0);
    const std::string& errors = program.Errors();
    EXPECT_EQ(1u, Count(errors, "simhw went away; waiting for it to come back")) << errors;
    EXPECT_EQ(1u, Count(errors, "simhw is back")) << errors;
}

TEST(SharedWorldTest, AProgramThatEndsWhileSimhwIsAwayEndsAtOnce)
{
    auto served = std::make_unique<ServedWorld>();
    ChildProcess program = Program({"ports", "wait-gone"});
    ASSERT_EQ(program.ReadLine(), "inputs 1 outputs 1");
    served.reset();
    EXPECT_EQ(program.ReadLine(), "gone ports 0 interfaces 0");
    EXPECT_EQ(program.Wait(), 0);
}

// A program started before simhw is told and finds no devices; they arrive when simhw starts,
// as a driver's do when its hardware is switched on.
TEST(SharedWorldTest, AProgramStartedBeforeSimhwFindsItsDevicesWhenSimhwStarts)
{
    ChildProcess early = Program({"ports", "depth-get", "wait-back", "driver-open", "hold"});
    EXPECT_EQ(early.ReadLine(), "inputs 0 outputs 0");
    EXPECT_EQ(early.ReadLine(), "depth 0 bytes 0");

    ServedWorld served;
    EXPECT_EQ(early.ReadLine(), "back ports 1 interfaces 1");
    EXPECT_EQ(early.ReadLine(), "driver-open 0");
    early.CloseInput();
    EXPECT_EQ(early.Wait(), 0);
    const std::string& errors = early.Errors();
    EXPECT_EQ(1u, Count(errors, "simhw is not running: start it with 'simhw start'")) << errors;
    EXPECT_EQ(1u, Count(errors, "simhw started")) << errors;
    EXPECT_EQ(0u, Count(errors, "simhw went away")) << errors;
}

} // namespace
} // namespace sim::simhw
