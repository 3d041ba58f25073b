/*
 * Exercises COndineIR, the IrDA transport, against a simulated converter reached through SimIrda
 * sockets under virtual time. The fixture builds the converter and its IrDA device. Each test then
 * brings the device into range or keeps it out, drives Open, Read, Write and Close, and checks
 * elapsed ticks, socket state and what the device saw. Discovery is checked as six looks 250 ms
 * apart. A failed Read is shown to close the link so that the next Read reopens it. The fixture
 * destructor requires every socket to be closed when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "converter_link/OndineIR.h"
#include "converter_link/OndineMixerInterface.h"
#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "platform/irda/IrdaSockets.h"
#include "platform/irda/SimIrda.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"
#include "sim/irda/IrdaConverterDevice.h"

namespace transport_testing
{
namespace
{

using namespace win;

class OndineIRTest : public ::testing::Test
{
protected:
    OndineIRTest()
    {
        // The simulated IrDA world is a process-wide singleton, so it is emptied before this
        // test's device is made; otherwise a device left from an earlier test could still be
        // found.
        SimIrda::Instance().Clear();
        m_converter = std::make_shared<sim::SimConverter>();
        m_converter->SetMetersMoving(false);
        // The device starts out of range; each test decides when, or whether, it calls EnterRange.
        m_device = std::make_shared<sim::IrdaConverterDevice>(m_converter);
    }
    ~OndineIRTest() override
    {
        // Every test must leave no IrDA socket open, including the probe sockets that
        // SocketsStarted makes and closes.
        EXPECT_EQ(OpenSocketCount(), 0u);
        SimIrda::Instance().Clear();
    }

    // Whether the sockets are still started (by anyone in the process).
    static bool SocketsStarted()
    {
        // A socket can be created only while socket use is started, so success here means some
        // code still holds it; the probe is closed at once so it does not count in the
        // destructor's check.
        SOCKET s = win::socket(AF_IRDA, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET)
        {
            return false;
        }
        closesocket(s);
        return true;
    }

    std::vector<BYTE> Request(COndineIR& ir, WORD first, WORD last)
    {
        ShortFrame request{};
        EXPECT_TRUE(MakeStatusRequest(first, last, request));
        EXPECT_EQ(ir.Write(request.data(), 8), RESULT_OK);
        std::vector<BYTE> got;
        // The reply size depends on the register count: one register, as in the reconnect test,
        // gives 10 bytes.
        const std::size_t want = StatusReplySize(last - first + 1u);
        // Reads are gathered until the whole reply arrives or 200 one-millisecond pauses pass; a
        // failed Read ends the loop early, so callers must check the size they get back.
        for (int spins = 0; spins < 200 && got.size() < want; ++spins)
        {
            BYTE buffer[310];
            int received = 0;
            if (ir.Read(buffer, sizeof(buffer), &received) != RESULT_OK)
            {
                break;
            }
            got.insert(got.end(), buffer, buffer + received);
            Sleep(1);
        }
        return got;
    }

    // Tests move this clock forward with Advance to let time pass between steps.
    win::testing::VirtualTime m_time;
    std::shared_ptr<sim::SimConverter> m_converter;
    std::shared_ptr<sim::IrdaConverterDevice> m_device;
};

TEST_F(OndineIRTest, NoDeviceInRangeFailsAfterSixPausesAndEndsTheSocketUse)
{
    COndineIR ir;
    WORD count = 0;
    // One connection is reported even before Open, with no device in range.
    ir.GetNumConnections(&count);
    EXPECT_EQ(count, 1);
    const DWORD start = GetTickCount();
    EXPECT_EQ(ir.Open(), RESULT_FAILED);
    // Six looks, each followed by a 250 ms pause: 6 × 250 = 1500 ms exactly, with no other delay.
    EXPECT_EQ(GetTickCount() - start, 6u * 250u);
    EXPECT_FALSE(ir.IsOpen());
    EXPECT_FALSE(SocketsStarted());
    char name[80];
    // No name is given while the link is not open.
    EXPECT_EQ(ir.GetConnectionName(0, name, sizeof(name)), RESULT_FAILED);
}

TEST_F(OndineIRTest, DeviceArrivingBeforeTheSixthLookIsConnectedAndLaterOnesAreNot)
{
    struct Case
    {
        DWORD arrivalMs;
        bool found;
    };
    // Looks happen at 0, 250, ..., 1250 ms.
    for (Case c : {Case{0, true}, Case{1249, true}, Case{1251, false}})
    {
        SCOPED_TRACE(c.arrivalMs);
        SimIrda::Instance().Clear();
        auto device = std::make_shared<sim::IrdaConverterDevice>(m_converter);
        auto arrive = [device] { device->EnterRange(); };
        // An arrival at 0 must happen before Open starts, so it is not scheduled; the other
        // arrivals fire from the clock while Open waits.
        if (c.arrivalMs == 0)
        {
            arrive();
        }
        else
        {
            GetClock().Schedule(MillisToMicros(c.arrivalMs), arrive);
        }
        COndineIR ir;
        const DWORD start = GetTickCount();
        EXPECT_EQ(ir.Open() == RESULT_OK, c.found);
        EXPECT_EQ(ir.IsOpen(), c.found);
        if (c.found)
        {
            // Each look is followed by its pause, even the one that found the device.
            EXPECT_EQ((GetTickCount() - start) % 250, 0u);
            EXPECT_TRUE(device->IsConnected());
            EXPECT_TRUE(device->NineWire());
            char name[80];
            ASSERT_EQ(ir.GetConnectionName(0, name, sizeof(name)), RESULT_OK);
            EXPECT_STREQ(name, "IrDA");
        }
        ir.Close();
        m_time.Advance(1000);
    }
}

TEST_F(OndineIRTest, TheDeviceIsAskedForIrCommAndARefusalFailsTheOpen)
{
    m_device->EnterRange();
    COndineIR ir;
    ASSERT_EQ(ir.Open(), RESULT_OK);
    auto events = m_device->Events();
    ASSERT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const auto& e) { return e.what == "IAS query IrDA:IrCOMM Parameters"; }));
    ir.Close();

    // The same object is reopened after Close; an IAS query error of connection refused stops Open
    // before the device is connected.
    m_device->SetFaults({.iasError = WSAECONNREFUSED});
    EXPECT_EQ(ir.Open(), RESULT_FAILED);
    EXPECT_FALSE(ir.IsOpen());
    EXPECT_FALSE(m_device->IsConnected());

    // A refused connect also fails Open, and afterwards the sockets are no longer started.
    m_device->SetFaults({.refuseConnect = true});
    EXPECT_EQ(ir.Open(), RESULT_FAILED);
    EXPECT_FALSE(ir.IsOpen());
    EXPECT_FALSE(SocketsStarted());
}

TEST_F(OndineIRTest, MessagesGoBothWaysAndAnIdleReadClearsTheBuffer)
{
    m_device->EnterRange();
    COndineIR ir;
    ASSERT_EQ(ir.Open(), RESULT_OK);
    EXPECT_EQ(ir.SelectConnection(0), RESULT_OK);
    WORD selected = 9;
    ir.GetSelectedConnection(&selected);
    EXPECT_EQ(selected, 0);

    BYTE buffer[64];
    // The buffer and count are preset to nonzero values so the idle Read is seen to zero the whole
    // buffer and set the count to 0.
    std::memset(buffer, 0xAA, sizeof(buffer));
    int received = 5;
    EXPECT_EQ(ir.Read(buffer, sizeof(buffer), &received), RESULT_OK);
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(std::all_of(buffer, buffer + sizeof(buffer), [](BYTE b) { return b == 0; }));

    // 24 registers starting at REG_DEVICE_ID; the decoded frame carries 24 values, the first being
    // the device id.
    std::vector<BYTE> reply = Request(ir, REG_DEVICE_ID, REG_DEVICE_ID + 23);
    ReceivedFrame frame;
    ASSERT_EQ(DecodeReceivedFrame(reply.data(), reply.size(), frame), ReplyVerdict::Accepted);
    EXPECT_EQ(frame.count, 24);
    EXPECT_EQ(frame.values[0], DEVICE_ID_ONDINE_16);
    ir.Close();
}

TEST_F(OndineIRTest, HangUpAndLinkLossFailOneReadAndTheNextReadReconnects)
{
    m_device->EnterRange();
    for (bool lost : {false, true})
    {
        SCOPED_TRACE(lost ? "link lost" : "hang up");
        COndineIR ir;
        ASSERT_EQ(ir.Open(), RESULT_OK);
        // One pass hangs up and the other breaks the link; Advance(10) gives the loss time to
        // reach the socket before the Read.
        lost ? m_device->BreakLink() : m_device->HangUp();
        m_time.Advance(10);
        BYTE buffer[32];
        int received = 0;
        // The first Read after the loss fails and closes the link; the next Read reopens it and
        // returns OK with the device connected again.
        EXPECT_EQ(ir.Read(buffer, sizeof(buffer), &received), RESULT_FAILED);
        EXPECT_FALSE(ir.IsOpen());
        EXPECT_EQ(ir.Read(buffer, sizeof(buffer), &received), RESULT_OK);
        EXPECT_TRUE(ir.IsOpen());
        EXPECT_TRUE(m_device->IsConnected());
        EXPECT_EQ(Request(ir, REG_DEVICE_ID, REG_DEVICE_ID).size(), 10u);
        ir.Close();
    }
}

TEST_F(OndineIRTest, OutOfRangeWhileConnectedComesBackAfterTheDeviceReturns)
{
    m_device->EnterRange();
    COndineIR ir;
    ASSERT_EQ(ir.Open(), RESULT_OK);
    // The device is away for 2000 ms: the first Read fails at once, the second Read's reopen
    // searches for 1500 ms and fails, and the third starts near 1500 ms and finds the device back
    // by 2000 ms.
    m_device->LeaveRangeFor(MillisToMicros(2000));
    BYTE buffer[32];
    int received = 0;
    EXPECT_EQ(ir.Read(buffer, sizeof(buffer), &received), RESULT_FAILED);
    // Still away during the next discovery: the re-open gives up after 1.5 s.
    EXPECT_EQ(ir.Read(buffer, sizeof(buffer), &received), RESULT_FAILED);
    // Back in range by the following one.
    EXPECT_EQ(ir.Read(buffer, sizeof(buffer), &received), RESULT_OK);
    EXPECT_TRUE(ir.IsOpen());
    ShortFrame w = MakeRegisterWrite(REG_TRIM, 0x0F);
    EXPECT_EQ(ir.Write(w.data(), 8), RESULT_OK);
    // The clock is moved on 20 ms before the converter's register is checked.
    m_time.Advance(20);
    EXPECT_EQ(m_converter->Register(REG_TRIM), 0x0F);
    ir.Close();
    // After Close, a Write fails instead of reopening the link.
    EXPECT_EQ(ir.Write(w.data(), 8), RESULT_FAILED);
}

} // namespace
} // namespace transport_testing
