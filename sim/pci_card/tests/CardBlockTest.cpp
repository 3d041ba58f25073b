// The 450-byte "Fast Controls" and "Slow Controls" blocks: every field at its offset, meters
// that move, overloads that hold.

#include <gtest/gtest.h>

#include "platform/testing/VirtualTime.h"
#include "sim/pci_card/PciCardSystem.h"
#include "sim/pci_card/tests/CardTestHelpers.h"

namespace sim
{
namespace
{

using namespace win;
using namespace sim::testing;

class CardBlockTest : public ::testing::Test
{
protected:
    CardBlockTest() : m_card(m_system.AddCard()) {}

    win::testing::VirtualTime m_time;
    PciCardSystem m_system;
    std::shared_ptr<PciCard> m_card;
};

// Each field in the table is read back from the slow block as a 32-bit value. Trims alternate 0
// and 1 by g % 2, so offsets 142 and 146 expect 0 and 1. The later entries follow the other
// settings below in block order, with offsets four bytes apart.
TEST_F(CardBlockTest, EveryFieldSitsAtItsOffset)
{
    m_card->Converter().Modify(
        [](CardConverterState& s)
        {
            for (std::size_t g = 0; g < 8; ++g)
            {
                s.trims[g] = static_cast<DWORD>(g % 2);
            }
            s.clockSource = CARD_CLOCK_VSLOT;
            s.phaseHold = 1;
            s.sampleRate = 176400;
            s.analogOutSource = 1;
            s.digitalOutSource = 2;
            s.dualWireIn = 1;
            s.dualWireOut = 1;
            s.meterSource = 1;
            s.vslotOutSource = 1;
            s.trimOrigin = 1;
            s.frontPanelTrim = 1;
            s.digitalInputLock = 0xA5;
            s.editionXR = true;
            s.mixerSource[31] = {63, 62};
            s.mixerAttenuation[31] = {255, 7};
            s.mixerMute[31] = {1, 0};
            s.mixerAttenuation[0] = {9, 10};
        });
    OpenCard card(0);
    std::vector<BYTE> b = card.Slow();
    ASSERT_EQ(b.size(), CARD_CONTROLS_BLOCK_SIZE);
    struct Field
    {
        std::size_t offset;
        DWORD value;
    };
    const Field fields[] = {
        {142, 0}, {146, 1}, {170, 1}, {174, 5}, {178, 1}, {182, 176400}, {186, 1},    {190, 2},
        {194, 1}, {198, 1}, {202, 1}, {206, 1}, {210, 1}, {214, 1},      {218, 0xA5},
    };
    for (const Field& f : fields)
    {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(Le32(b, f.offset), f.value);
    }
    // Bit 14 must be set and bit 15 clear while editionXR is true. The lamp bits 2 to 5 take the
    // low nibble of digitalInputLock: 0xA5 & 0x0F = 5, and 5 << 2 = 0x14.
    DWORD phaseHoldStatus = Le32(b, 222);
    EXPECT_TRUE(phaseHoldStatus & (1u << 14)); // /XR
    EXPECT_FALSE(phaseHoldStatus & (1u << 15));
    EXPECT_EQ(phaseHoldStatus & 0x3C, (0xA5u & 0x0F) << 2); // lamps follow the input locks
    // The mixer tables are 64 bytes each: sources at 226, attenuation at 290 and mute at 354. They
    // hold two bytes per mixer, so mixer 31 lands at +62 and +63, and mixer 0 at +0 and +1.
    EXPECT_EQ(b[226 + 62], 63);
    EXPECT_EQ(b[226 + 63], 62);
    EXPECT_EQ(b[290 + 62], 255);
    EXPECT_EQ(b[290 + 63], 7);
    EXPECT_EQ(b[290 + 0], 9);
    EXPECT_EQ(b[290 + 1], 10);
    EXPECT_EQ(b[354 + 62], 1);
    EXPECT_EQ(b[354 + 63], 0);
    // The tail from the end of data to the block size must stay zero.
    for (std::size_t i = CARD_BLOCK_END_OF_DATA; i < CARD_CONTROLS_BLOCK_SIZE; ++i)
    {
        EXPECT_EQ(b[i], 0) << i;
    }
    // The same open card sees the edition change on its next Slow() read, so the block reflects
    // the converter state at each read.
    m_card->Converter().Modify(
        [](CardConverterState& s)
        {
            s.editionXR = false;
            s.editionQS = true;
        });
    EXPECT_TRUE(Le32(card.Slow(), 222) & (1u << 15));
}

TEST_F(CardBlockTest, MetersMoveWithTimeAndFollowTheMonitorMixer)
{
    // The mute below is checked right after it is written, so the apply delay is set to zero.
    m_card->Converter().SetApplyDelay(0);
    OpenCard card(0);
    std::vector<BYTE> first = card.Fast();
    m_time.Advance(30);
    std::vector<BYTE> later = card.Fast();
    // Bytes 12 to 75 hold the 64 meters. After 30 ms of virtual time at least one of them must
    // differ.
    EXPECT_NE(std::vector<BYTE>(first.begin() + 12, first.begin() + 76),
              std::vector<BYTE>(later.begin() + 12, later.begin() + 76));
    for (int n = 0; n < 64; ++n)
    {
        EXPECT_LE(later[12 + static_cast<std::size_t>(n)], 15) << n;
    }

    // Muting analog output 3's only open input silences its meter (meter 16 + 3).
    std::vector<MIXERCONTROLA> out3 = card.Output(3);
    ASSERT_EQ(WriteValue(card.mixer, Find(out3, "MuteA"), 1), MMSYSERR_NOERROR);
    for (int step = 0; step < 32; ++step)
    {
        m_time.Advance(10);
        ASSERT_EQ(card.Fast()[12 + 16 + 3], 0) << step;
    }
    // Its input meter keeps moving.
    int moved = 0;
    BYTE last = card.Fast()[12 + 3];
    for (int step = 0; step < 32; ++step)
    {
        m_time.Advance(10);
        BYTE now = card.Fast()[12 + 3];
        moved += now != last;
        last = now;
    }
    EXPECT_GT(moved, 10);
}

TEST_F(CardBlockTest, OverloadHoldsForASecondAfterFullScale)
{
    m_card->Converter().Modify(
        [](CardConverterState& s)
        {
            s.sourceSignal.fill(0);
            s.sourceSignal[2] = 15;
        });
    OpenCard card(0);
    // Find the moment analog input 3 touches full scale.
    int steps = 0;
    // The loop polls every 10 ms until input 3's meter (index 2) reads full scale. It gives up
    // after 40 steps (400 ms).
    while (card.Fast()[12 + 2] != 15)
    {
        m_time.Advance(10);
        ASSERT_LT(++steps, 40);
    }
    // Overload flags start at byte 76 of the slow block. Only input 3's flag is set, not its
    // neighbour's.
    EXPECT_EQ(card.Slow()[76 + 2], 1);
    EXPECT_EQ(card.Slow()[76 + 3], 0);
    m_time.Advance(400);
    EXPECT_EQ(card.Slow()[76 + 2], 1);
    // The flag is still held 400 ms later. It must clear within 700 ms once the signal drops to
    // zero.
    m_card->Converter().Modify([](CardConverterState& s) { s.sourceSignal[2] = 0; });
    m_time.Advance(700);
    EXPECT_EQ(card.Slow()[76 + 2], 0);
}

} // namespace
} // namespace sim
