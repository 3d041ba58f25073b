// The script commands of asio_host against a recording set of exports.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tools/asio_host/AsioHostScript.h"

namespace
{

// The exports' lambdas capture nothing, so they record into these static members; the log is
// cleared by each test, while inputs and outputs are simply overwritten by the next channels call.
struct Calls
{
    static inline std::vector<std::string> log;
    static inline std::vector<AE_CHANNEL_INFO> inputs;
    static inline std::vector<AE_CHANNEL_INFO> outputs;
};

AsioExports Recording()
{
    AsioExports e;
    e.GetInterfaceVersion = [] { return AE_INTERFACE_VERSION; };
    e.Init = [](const AE_INIT_INFO* info)
    {
        // Only words 0 and 3 are logged, so "init 7 0 0 0x10" records "init 7 16", with the hex
        // word read as 16.
        Calls::log.push_back("init " + std::to_string(info->Words[0]) + " " + std::to_string(info->Words[3]));
        return 0;
    };
    e.Exit = [] { Calls::log.push_back("exit"); };
    e.SetChannelInfo = [](uint32_t ni, const AE_CHANNEL_INFO* in, uint32_t no, const AE_CHANNEL_INFO* out)
    {
        // The arrays are copied so the test can inspect them after the call: "channels 0,1,2 0,1"
        // gives three inputs and two outputs.
        Calls::inputs.assign(in, in + ni);
        Calls::outputs.assign(out, out + no);
        return 0;
    };
    // Non-success codes here show that ResultName prints names; Init and SetChannelInfo return 0,
    // which prints as a plain number.
    e.CanInputMonitor = [] { return ASE_NotPresent; };
    e.SetInputMonitor = [](int32_t i, int32_t o, int32_t g, int32_t s, int32_t p)
    {
        Calls::log.push_back("monitor " + std::to_string(i) + " " + std::to_string(o) + " " + std::to_string(g) + " " +
                             std::to_string(s) + " " + std::to_string(p));
        return ASE_SUCCESS;
    };
    e.ControlPanel = [] { return ASE_InvalidMode; };
    return e;
}

TEST(AsioHostScript, EachCommandCallsItsExportAndPrintsTheResult)
{
    Calls::log.clear();
    std::ostringstream out;
    unsigned ran = 0;
    // The loop callback only adds up milliseconds, so "run 250" is checked without a real message
    // loop.
    CAsioHostScript script(Recording(), out, [&](unsigned ms) { ran += ms; });
    const char* lines[] = {"# a comment", "", "version", "init 7 0 0 0x10", "channels 0,1,2 0,1", "can",
                           "monitor -1 1 0x20000000 1 0x40000000", "panel", "run 250", "exit"};
    for (const char* line : lines)
    {
        EXPECT_EQ(script.RunLine(line), ScriptResult::Continue) << line;
    }
    EXPECT_EQ(script.RunLine("quit"), ScriptResult::Quit);
    EXPECT_EQ(out.str(), "AE_GetInterfaceVersion = 0x0001000C\n"
                         "AE_Init = 0\n"
                         "AE_SetChannelInfo = 0\n"
                         "AE_CanInputMonitor = ASE_NotPresent\n"
                         "AE_SetInputMonitor = ASE_SUCCESS\n"
                         "AE_ControlPanel = ASE_InvalidMode\n"
                         "ran 250 ms\n"
                         "AE_Exit done\n");
    EXPECT_EQ(ran, 250u);
    ASSERT_EQ(Calls::inputs.size(), 3u);
    EXPECT_EQ(Calls::inputs[2].HardwareChannel, 2u);
    EXPECT_EQ(Calls::outputs.size(), 2u);
    // Hex arguments arrive as ordinary values, so 0x20000000 is logged as 536870912, and -1 stays
    // signed.
    EXPECT_EQ(Calls::log, (std::vector<std::string>{"init 7 16", "monitor -1 1 536870912 1 1073741824", "exit"}));
}

TEST(AsioHostScript, BadLinesAreReportedAndCallNothing)
{
    Calls::log.clear();
    std::ostringstream out;
    CAsioHostScript script(Recording(), out, [](unsigned) {});
    // Wrong argument counts, non-numbers, two init words instead of zero or four, a bad channel, a
    // negative time, an unknown command, and a value wider than 32 bits.
    for (const char* line : {"monitor 1 2", "monitor a b c d e", "init 1 2", "channels 1,x -", "run -5", "frobnicate",
                             "monitor 0 0 0x100000000 1 0"})
    {
        EXPECT_EQ(script.RunLine(line), ScriptResult::Error) << line;
    }
    // Each bad line must fail before any export runs.
    EXPECT_TRUE(Calls::log.empty());
    EXPECT_NE(out.str().find("error: monitor: usage"), std::string::npos);
}

} // namespace
