// Keys on a fader of the running program, with its timers ticking and the converter polled: every
// press is one step, and a value written never gives way to a reply the converter sent before it
// saw the write.

#include <functional>

#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "platform/testing/Input.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/res/MixerIds.h"
#include "remote_app/tests/program/ProgramTestSupport.h"

namespace program_test
{
namespace
{

constexpr win::BYTE START_STEP = 40;

class FaderSteps : public OndineProgramTest
{
protected:
    void SetUp() override
    {
        MakeWorld(DefaultWorld());
        ASSERT_TRUE(Start());
        Converter()->SetVolume(MIXER_INPUT_A, 0, START_STEP, 0);
        Run(500);
        m_fader = VisibleFader(Frame()->GetSafeHwnd());
        ASSERT_NE(m_fader, nullptr);
        m_value = win::GetDlgItem(win::GetParent(m_fader), static_cast<int>(IDC_FADER_VALUE_FIRST));
        ASSERT_EQ(Text(), "-20.0");
        win::SetFocus(m_fader);
        Unit().ClearLog();
    }

    // Fader 1 of the monitor-mixer page on show (input A of output 1).
    static win::HWND VisibleFader(win::HWND parent)
    {
        for (win::HWND child : win::GetChildWindows(parent))
        {
            if (win::GetDlgCtrlID(child) == static_cast<int>(IDC_FADER_FIRST) && win::IsWindowVisible(child))
            {
                return child;
            }
            if (win::HWND found = VisibleFader(child))
            {
                return found;
            }
        }
        return nullptr;
    }

    std::string Text() const
    {
        char text[16] = {};
        win::SendMessage(m_value, win::WM_GETTEXT, sizeof text, reinterpret_cast<win::LPARAM>(text));
        return text;
    }

    sim::SimConverter& Unit() { return *World().Converter(0); }

    // The attenuation values written to input A of output 1, in order.
    std::vector<win::BYTE> AttenuationWrites() const
    {
        MixerRegisters regs{};
        MixerRegistersOf(MIXER_INPUT_A, 0, regs);
        std::vector<win::BYTE> values;
        for (const SysExHeader& write : m_world->World().Converter(0)->ReceivedCommands(CMD_REGISTER_WRITE))
        {
            if (write.reg == regs.attenuation)
            {
                values.push_back(write.value);
            }
        }
        return values;
    }

    // Runs the program for ms, one millisecond at a time, and lists every text the value box
    // showed, each change once.
    std::vector<std::string> TextsFor(win::DWORD ms)
    {
        std::vector<std::string> seen{Text()};
        for (win::DWORD t = 0; t < ms; ++t)
        {
            Run(1);
            if (Text() != seen.back())
            {
                seen.push_back(Text());
            }
        }
        return seen;
    }

    win::HWND m_fader = nullptr;
    win::HWND m_value = nullptr;
};

TEST_F(FaderSteps, FourQuickPressesAreFourStepsOnTheWireAndOnTheScreen)
{
    for (int k = 0; k < 4; ++k)
    {
        win::testing::PressKey(win::VK_DOWN);
        Run(5);
    }
    Run(1000);
    const std::vector<win::BYTE> expected = {START_STEP + 1, START_STEP + 2, START_STEP + 3, START_STEP + 4};
    EXPECT_EQ(AttenuationWrites(), expected);
    EXPECT_EQ(Text(), "-22.0");
    EXPECT_EQ(GetFaderPos(m_fader), 400 - 5 * (START_STEP + 4));
}

TEST_F(FaderSteps, AfterHomeNoOlderValueShowsAgain)
{
    // Pressed at any moment, and pressed right after the converter took a request for the
    // register range of the fader (its answer then carries the value from before the press).
    MixerRegisters regs{};
    MixerRegistersOf(MIXER_INPUT_A, 0, regs);
    const std::function<bool()> whenToPress[] = {
        [] { return true; },
        [&]
        {
            for (const SysExHeader& request : Unit().ReceivedCommands(CMD_REQUEST_STATUS))
            {
                if (request.reg <= regs.attenuation && regs.attenuation <= request.reg + request.value)
                {
                    return true;
                }
            }
            return false;
        },
    };
    for (const auto& ready : whenToPress)
    {
        Converter()->SetVolume(MIXER_INPUT_A, 0, START_STEP, 0);
        Run(500);
        ASSERT_EQ(Text(), "-20.0");
        Unit().ClearLog();
        ASSERT_TRUE(win::testing::RunUntil(ready, 2000));

        win::testing::PressKey(win::VK_HOME);
        const std::vector<std::string> seen = TextsFor(1000);
        const std::vector<std::string> expected = {"-20.0", "-0.0"};
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
} // namespace program_test
