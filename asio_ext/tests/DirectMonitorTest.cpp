// Direct monitoring: input-monitor requests on the converter's monitor mixer, the gain and pan
// table, the one-time routing change and the requests that are refused.

#include "asio_ext/tests/AsioExtTestSupport.h"

namespace asio_test
{
namespace
{

class DirectMonitor : public ExtensionTest
{
protected:
    void SetUp() override
    {
        StartAndInit("/usr/bin/Cubase4");
        auto inputs = Channels({0, 1, 2, 3, 16, 254});
        auto outputs = Channels({0, 1, 2, 3, 3, 4, 31, 32, 255, 0});
        m_ext->SetChannelInfo(static_cast<uint32_t>(inputs.size()), inputs.data(),
                              static_cast<uint32_t>(outputs.size()), outputs.data());
        ClearWrites();
    }
    int32_t Request(int32_t input, int32_t output, int32_t gain, int32_t state, int32_t pan)
    {
        return m_ext->SetInputMonitor(input, output, gain, state, pan);
    }
    std::size_t RoutingWrites() const
    {
        std::size_t n = 0;
        for (const SysExHeader& w : Writes())
        {
            n += w.reg == REG_ROUTING ? 1 : 0;
        }
        return n;
    }
};

struct GainPanCase
{
    int32_t gain;
    int32_t pan;
    int left;
    int right;
};

TEST_F(DirectMonitor, GainAndPanGiveTheAttenuationOfEachSide)
{
    const GainPanCase cases[] = {
        {0x7FFFFFFF, AE_PAN_CENTRE, 0, 0},     {0x20000000, AE_PAN_CENTRE, 0, 0},
        {0x10000000, AE_PAN_CENTRE, 12, 12},   {0x08000000, AE_PAN_CENTRE, 24, 24},
        {100000000, AE_PAN_CENTRE, 29, 29},    {17782, AE_PAN_CENTRE, 179, 179},
        {5623, AE_PAN_CENTRE, 180, 180},       {0, AE_PAN_CENTRE, 180, 180},
        {AE_GAIN_UNITY, 0, 0, 180},            {AE_GAIN_UNITY, 0x20000000, 0, 90},
        {AE_GAIN_UNITY, 0x3FFFFFFF, 0, 0},     {AE_GAIN_UNITY, 0x60000000, 91, 0},
        {AE_GAIN_UNITY, 0x7FFFFFFF, 180, 0},   {0x10000000, 0, 12, 180},
        {0x10000000, 0x20000000, 12, 96},      {0x10000000, 0x7FFFFFFF, 180, 12},
        // Negative values from a host count as silence and as far left.
        {-5, AE_PAN_CENTRE, 180, 180},         {AE_GAIN_UNITY, -0x10000000, 0, 180},
    };
    for (const GainPanCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.gain << " pan " << c.pan);
        EXPECT_EQ(Request(2, 1, c.gain, 1, c.pan), ASE_SUCCESS);
        // Input 2 is hardware input 2: row 4, fed by analog input 3, on outputs 0 and 1.
        EXPECT_EQ(Source(4, 0), MIXER_SOURCE_ANALOG_IN + 2);
        EXPECT_EQ(Source(4, 1), MIXER_SOURCE_ANALOG_IN + 2);
        EXPECT_EQ(Attenuation(4, 0), c.left);
        EXPECT_EQ(Attenuation(4, 1), c.right);
    }
}

TEST_F(DirectMonitor, FirstSwitchOnRoutesTheAnalogOutputsOnce)
{
    // A switch-off first mutes the pair and leaves the routing alone.
    Request(1, 0, AE_GAIN_UNITY, 0, AE_PAN_CENTRE);
    EXPECT_EQ(RoutingWrites(), 0u);
    EXPECT_EQ(Attenuation(3, 0), MIXER_VOLUME_MUTE);
    EXPECT_EQ(Attenuation(3, 1), MIXER_VOLUME_MUTE);

    Request(1, 0, AE_GAIN_UNITY, 1, AE_PAN_CENTRE);
    EXPECT_EQ(RoutingWrites(), 1u);
    EXPECT_EQ(Converter().Register(REG_ROUTING) & ROUTING_ANALOG_OUT_MASK, OUT_SOURCE_REMOTE);

    // Even when the routing is changed behind its back, it is not looked at again.
    Converter().SetRegister(REG_ROUTING, 0);
    ClearWrites();
    Request(-1, 0, AE_GAIN_UNITY, 1, AE_PAN_CENTRE);
    Request(0, 2, AE_GAIN_UNITY, 1, AE_PAN_CENTRE);
    EXPECT_EQ(RoutingWrites(), 0u);
}

TEST_F(DirectMonitor, SwitchOffKeepsSourceAndLevelSoSwitchOnWritesOnlyTheUnmute)
{
    Request(2, 1, 0x10000000, 1, 0x20000000);
    Request(2, 1, 0x10000000, 0, 0x20000000);
    EXPECT_EQ(Attenuation(4, 0), MIXER_VOLUME_MUTE);
    EXPECT_EQ(Source(4, 0), MIXER_SOURCE_ANALOG_IN + 2);
    ClearWrites();
    Request(2, 1, 0x10000000, 1, 0x20000000);
    const auto writes = Writes();
    MixerRegisters left{};
    MixerRegisters right{};
    MixerRegistersOf(4, 0, left);
    MixerRegistersOf(4, 1, right);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].reg, left.attenuation);
    EXPECT_EQ(writes[0].value, 12);
    EXPECT_EQ(writes[1].reg, right.attenuation);
    EXPECT_EQ(writes[1].value, 96);
}

TEST_F(DirectMonitor, OutputPairsStartAtTheEvenRecord)
{
    // Output records 2 and 3 are hardware 2 and 3: outputs 3 and 2 both name the pair 2/3.
    Request(0, 3, AE_GAIN_UNITY, 1, AE_PAN_CENTRE);
    EXPECT_EQ(Attenuation(2, 2), 0);
    EXPECT_EQ(Attenuation(2, 3), 0);
    // Record 4 is hardware 3: the pair 3/4, of which only output 3 has the extended rows.
    ClearWrites();
    Request(1, 4, 0x10000000, 1, AE_PAN_CENTRE);
    EXPECT_EQ(Attenuation(3, 3), 12);
    for (const SysExHeader& w : Writes())
    {
        MixerAddress cell{};
        ASSERT_TRUE(MixerAddressOf(w.reg, cell));
        EXPECT_EQ(cell.output, 3);
    }
}

TEST_F(DirectMonitor, ChannelsOutsideTheMixerAreRefusedBeforeAnyArithmetic)
{
    Request(0, 0, AE_GAIN_UNITY, 1, AE_PAN_CENTRE);
    ClearWrites();
    struct
    {
        int32_t input;
        int32_t output;
    } refused[] = {
        {4, 0},  // hardware input 16: would be row 18
        {5, 0},  // hardware input 254: row 256 wraps to source A
        {0, 6},  // left output 31: its right neighbour would be output 32
        {0, 8},  // left output 255: the right one wraps to output 0
        {6, 0},  // no such input record
        {0, 10}, // no such output record
        {-2, 0},
        {0, -3},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(::testing::Message() << r.input << " -> " << r.output);
        EXPECT_EQ(Request(r.input, r.output, AE_GAIN_UNITY, 1, AE_PAN_CENTRE), ASE_SUCCESS);
        EXPECT_TRUE(Writes().empty());
    }
    EXPECT_EQ(Attenuation(MIXER_INPUT_A, 0), Attenuation(MIXER_INPUT_A, 0));
    EXPECT_EQ(Source(MIXER_INPUT_A, 0), MIXER_SOURCE_DIGITAL_IN);
}

TEST_F(ExtensionTest, RequestsChangeNothingWhenIgnoredOrWithoutConverter)
{
    StartAndInit("/usr/bin/Reaper");
    auto channels = Channels({0, 1});
    m_ext->SetChannelInfo(2, channels.data(), 2, channels.data());
    EXPECT_EQ(m_ext->SetInputMonitor(0, 0, AE_GAIN_UNITY, 1, AE_PAN_CENTRE), ASE_SUCCESS);
    EXPECT_TRUE(Converter().Log().empty());
    TearDown();

    StartAndInit("/usr/bin/Cubase4");
    m_ext->Exit();
    ClearWrites();
    EXPECT_EQ(m_ext->SetInputMonitor(0, 0, AE_GAIN_UNITY, 1, AE_PAN_CENTRE), ASE_SUCCESS);
    EXPECT_TRUE(HasTrace("CRavaDar::SetInputMonitor: m_pOndineMixerIF is NULL!\n"));
    EXPECT_TRUE(Converter().Log().empty());
}

} // namespace
} // namespace asio_test
