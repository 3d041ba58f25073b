#pragma once

// What the PCI-card converter's tests share: a recorder for the message boxes, and a world of
// simulated cards with the converter object driven through its interface on the virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "converter_link/MixerAPI.h"
#include "converter_link/tests/BoxRecorder.h"
#include "converter_link/OndineMixer.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"
#include "sim/pci_card/PciCardSystem.h"

namespace card_test
{


// MB_OK | MB_ICONWARNING.
inline constexpr win::UINT WARNING_OK = 0x30;

class CardPath : public ::testing::Test
{
protected:
    std::shared_ptr<sim::PciCard> AddCard(sim::PciCardConfig config = {})
    {
        return m_system.AddCard(std::move(config));
    }

    // Open, scan and select as the remote-control program does at start-up.
    void Connect(win::WORD index = 0)
    {
        ASSERT_EQ(m_mixer->Open(), RESULT_OK);
        win::WORD count = 0;
        ASSERT_EQ(m_mixer->GetNumConnections(&count), RESULT_OK);
        ASSERT_GT(count, index);
        ASSERT_EQ(m_mixer->SelectConnection(index), RESULT_OK);
    }

    // A service call that reads the slow block: one slow period after the last.
    void ReadSlowBlock()
    {
        m_time.Advance(static_cast<win::DWORD>(CARD_SLOW_READ_PERIOD_MS));
        m_mixer->Service();
    }

    std::size_t Reads(const std::string& control) const
    {
        return m_system.Log()
            ->Matching([&](const sim::CardLogEntry& e)
                       { return e.operation == "GetControlDetails" && e.control == control; })
            .size();
    }

    std::size_t Requests(win::DWORD code) const { return m_system.Log()->CountRequests(code); }

    win::testing::VirtualTime m_time;
    sim::PciCardSystem m_system;
    BoxRecorder m_boxes;
    // Destroyed before the world it talks to.
    std::unique_ptr<COndineMixerInterface> m_mixer = std::make_unique<COndineMixer>();
};

} // namespace card_test
