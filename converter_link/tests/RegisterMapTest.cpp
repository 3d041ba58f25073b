/*
 * Checks the converter's register map helpers as inverse pairs: clock and output source codes, the
 * serial number spread over registers 12 to 15, mixer register addressing and meter indexing. Each
 * test goes one way and reads back through the other, so a change to either side shows as a
 * mismatch.
 */
#include <gtest/gtest.h>

#include "converter_link/RegisterMap.h"

namespace
{

TEST(RegisterMap, ClockAndOutputCodesTranslateBothWays)
{
    for (win::BYTE source = 0; source < SYNC_SOURCE_COUNT; ++source)
    {
        // 0xEE is a sentinel: the reverse lookup may write the source only when it succeeds, which
        // the NONE code below checks.
        win::BYTE back = 0xEE;
        ASSERT_TRUE(SyncSourceFromRegisterCode(CLOCK_REGISTER_CODE[source], back));
        EXPECT_EQ(back, source);
    }
    EXPECT_EQ(CLOCK_REGISTER_CODE[SYNC_SOURCE_INTERNAL], 5);
    win::BYTE untouched = 0xEE;
    EXPECT_FALSE(SyncSourceFromRegisterCode(CLOCK_REGISTER_CODE_NONE, untouched));
    EXPECT_EQ(untouched, 0xEE);
    for (win::BYTE source = 0; source < OUT_SOURCE_COUNT; ++source)
    {
        EXPECT_EQ(OutSourceFromRegisterCode(OUT_SOURCE_REGISTER_CODE[source]), source);
    }
    EXPECT_EQ(OUT_SOURCE_REGISTER_CODE[OUT_SOURCE_ANALOG_IN], 2);
}

TEST(RegisterMap, SerialNumberSplitsOverFiveRegisters)
{
    // The top byte, 0x26, is not held in these registers; it is passed separately to
    // SerialNumberFromRegisters.
    const win::DWORD serial = 0x26ABCDEF;
    const SerialNumberRegisters regs = SerialNumberToRegisters(serial);
    EXPECT_EQ(regs.reg12, 0xBC); // bits 19-12
    EXPECT_EQ(regs.reg13, 0x0A); // bits 23-20
    EXPECT_EQ(regs.reg14, 0xEF); // bits 7-0
    EXPECT_EQ(regs.reg15, 0x0D); // bits 11-8
    EXPECT_EQ(SerialNumberFromRegisters(0x26, regs), serial);
    // A register 12 of 0 or 255 reads as no serial number, whatever the other registers hold.
    EXPECT_EQ(SerialNumberFromRegisters(0x26, SerialNumberRegisters{0, 1, 2, 3}), SERIAL_NUMBER_NONE);
    EXPECT_EQ(SerialNumberFromRegisters(0x26, SerialNumberRegisters{255, 1, 2, 3}), SERIAL_NUMBER_NONE);
    // Only the low nibbles of registers 13 and 15 carry bits.
    EXPECT_EQ(SerialNumberFromRegisters(0x26, SerialNumberRegisters{0x01, 0xF2, 0x03, 0xF4}), 0x26201403u);
}

TEST(RegisterMap, MixerAddressing)
{
    struct Case
    {
        win::BYTE input;
        win::BYTE output;
        win::WORD attenuation;
    };
    // The cases fit attenuation = 128 + 4·output + 2·input for inputs 0–1 with outputs 0–31, and
    // 256 + 32·output + 2·(input − 2) for inputs 2–17 with outputs 0–3; 17/3 gives 256 + 96 + 30 =
    // 382.
    const Case cases[] = {{0, 0, 128}, {1, 0, 130}, {1, 5, 150}, {0, 31, 252}, {2, 0, 256}, {17, 3, 382}, {2, 1, 288}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.input) << "/" << int(c.output));
        MixerRegisters regs{};
        ASSERT_TRUE(MixerRegistersOf(c.input, c.output, regs));
        EXPECT_EQ(regs.attenuation, c.attenuation);
        EXPECT_EQ(regs.source, c.attenuation + 1);
        MixerAddress address{};
        ASSERT_TRUE(MixerAddressOf(regs.source, address));
        EXPECT_EQ(address.input, c.input);
        EXPECT_EQ(address.output, c.output);
        EXPECT_TRUE(address.isSource);
        ASSERT_TRUE(MixerAddressOf(regs.attenuation, address));
        EXPECT_FALSE(address.isSource);
    }
    MixerRegisters regs{};
    // Each refusal is one past a range edge: output 4 for input 2, output 32, input 18.
    EXPECT_FALSE(MixerRegistersOf(2, 4, regs));
    EXPECT_FALSE(MixerRegistersOf(0, 32, regs));
    EXPECT_FALSE(MixerRegistersOf(18, 0, regs));
    MixerAddress address{};
    EXPECT_FALSE(MixerAddressOf(127, address));
    EXPECT_FALSE(MixerAddressOf(384, address));
}

TEST(RegisterMap, MeterChannelsMapOntoSixtyFourMeters)
{
    EXPECT_EQ(MeterIndexOfChannel(METER_ANALOG_IN), 0);
    EXPECT_EQ(MeterIndexOfChannel(METER_DIGITAL_OUT + 15), 63);
    EXPECT_EQ(MeterIndexOfChannel(0), 56) << "channels below 8 wrap";
    // The expectations fit (channel − 8) mod 64: channel 0 gives 56 and 72 gives 0.
    EXPECT_EQ(MeterIndexOfChannel(72), 0);
}

} // namespace
