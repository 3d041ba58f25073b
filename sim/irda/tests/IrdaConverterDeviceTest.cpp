/*
 * Exercises IrdaConverterDevice through the platform's IrDA socket calls (discovery,
 * information-base queries, connect, send and recv) against the SimIrda singleton. Each fixture
 * clears the singleton before and after, so no device from another test is listed, and creates a
 * device that is not yet in range. Each test therefore calls EnterRange itself. Time is driven by
 * VirtualTime, so a scheduled return to range happens only when a test advances it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "platform/irda/IrdaSockets.h"
#include "platform/testing/VirtualTime.h"
#include "sim/irda/IrdaConverterDevice.h"

namespace sim
{
namespace
{

using namespace win;

// Drives the platform's sockets the way a host program would.
class IrdaConverterDeviceTest : public ::testing::Test
{
protected:
    IrdaConverterDeviceTest()
    {
        // Cleared before the device is made, so Discover() counts only this test's device.
        SimIrda::Instance().Clear();
        m_converter = std::make_shared<SimConverter>();
        m_device = std::make_shared<IrdaConverterDevice>(m_converter);
        WSADATA data{};
        EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        // The win:: socket functions are used so that calls reach the simulated stack.
        m_socket = win::socket(AF_IRDA, SOCK_STREAM, 0);
    }
    ~IrdaConverterDeviceTest() override
    {
        closesocket(m_socket);
        WSACleanup();
        SimIrda::Instance().Clear();
    }

    ULONG Discover()
    {
        char list[528] = {};
        int length = sizeof(list);
        // The call must succeed. Its result list begins with the device count, which is copied out
        // of the first bytes.
        EXPECT_EQ(getsockopt(m_socket, SOL_IRLMP, IRLMP_ENUMDEVICES, list, &length), 0);
        ULONG count = 0;
        std::memcpy(&count, list, sizeof(count));
        return count;
    }

    int Connect()
    {
        SOCKADDR_IRDA address{};
        address.irdaAddressFamily = AF_IRDA;
        DWORD id = m_device->DeviceId();
        // The device id is copied bytewise into the address, and the IrCOMM service name is set so
        // that Accept's service check passes.
        std::memcpy(address.irdaDeviceID, &id, 4);
        std::strcpy(address.irdaServiceName, IRCOMM_SERVICE_NAME);
        return win::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    }

    // Declared before the other members, so it is constructed ahead of the fixture body and
    // destroyed after it.
    win::testing::VirtualTime m_time;
    std::shared_ptr<SimConverter> m_converter;
    std::shared_ptr<IrdaConverterDevice> m_device;
    SOCKET m_socket = INVALID_SOCKET;
};

TEST_F(IrdaConverterDeviceTest, ListedOnlyWhileInRangeAndBackAfterAnAbsence)
{
    // Constructing a device does not list it; only EnterRange does.
    EXPECT_EQ(Discover(), 0u);
    m_device->EnterRange();
    EXPECT_EQ(Discover(), 1u);
    // LeaveRangeFor removes the device at once. The first advance is short of the scheduled
    // return, and the device is listed again only after the second advance completes it.
    m_device->LeaveRangeFor(500'000);
    EXPECT_EQ(Discover(), 0u);
    m_time.Advance(499);
    EXPECT_EQ(Discover(), 0u);
    m_time.Advance(1);
    EXPECT_EQ(Discover(), 1u);
}

TEST_F(IrdaConverterDeviceTest, InformationBaseOffersIrCommParametersOrRefuses)
{
    m_device->EnterRange();
    IAS_QUERY query{};
    DWORD id = m_device->DeviceId();
    std::memcpy(query.irdaDeviceID, &id, 4);
    std::strcpy(query.irdaClassName, IRCOMM_SERVICE_NAME);
    std::strcpy(query.irdaAttribName, IRCOMM_PARAMETERS);
    int length = sizeof(query);
    // The class and attribute match the device's Parameters entry, so the answer is an octet
    // sequence that is not empty.
    ASSERT_EQ(getsockopt(m_socket, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &length), 0);
    EXPECT_EQ(query.irdaAttribType, IAS_ATTRIB_OCTETSEQ);
    EXPECT_GT(query.irdaAttribute.irdaAttribOctetSeq.Len, 0u);

    // An injected information-base error comes back as SOCKET_ERROR, with the same code available
    // from WSAGetLastError.
    m_device->SetFaults({.iasError = WSAECONNREFUSED});
    length = sizeof(query);
    EXPECT_EQ(getsockopt(m_socket, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &length),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(IrdaConverterDeviceTest, ConverterAnswersAStatusRequestOverTheStream)
{
    m_device->EnterRange();
    int nineWire = 1;
    // Nine-wire mode is set on the socket before connecting; the device records what the connect
    // asked for.
    ASSERT_EQ(setsockopt(m_socket, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<const char*>(&nineWire),
                         sizeof(nineWire)),
              0);
    ASSERT_EQ(Connect(), 0);
    EXPECT_TRUE(m_device->NineWire());
    ShortFrame request{};
    ASSERT_TRUE(MakeStatusRequest(REG_DEVICE_ID, REG_DEVICE_ID, request));
    // An eight-byte status request goes out over the stream. The converter's reply comes back
    // through the sink as one ten-byte frame that decodes as accepted for the same register.
    ASSERT_EQ(win::send(m_socket, reinterpret_cast<const char*>(request.data()), 8, 0), 8);
    char reply[32] = {};
    int n = win::recv(m_socket, reply, sizeof(reply), 0);
    ASSERT_EQ(n, 10);
    ReceivedFrame frame;
    ASSERT_EQ(DecodeReceivedFrame(reinterpret_cast<BYTE*>(reply), 10, frame), ReplyVerdict::Accepted);
    EXPECT_EQ(frame.first, REG_DEVICE_ID);
    EXPECT_EQ(frame.values[0], DEVICE_ID_ONDINE_16);
}

TEST_F(IrdaConverterDeviceTest, LostLinkResetsTheHostAndTheNextConnectIsTaken)
{
    m_device->EnterRange();
    ASSERT_EQ(Connect(), 0);
    // Breaking the link makes the host's next recv fail with a reset. The socket is then replaced,
    // and a fresh connect is accepted.
    m_device->BreakLink();
    char buffer[16];
    EXPECT_EQ(win::recv(m_socket, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(m_socket);
    m_socket = win::socket(AF_IRDA, SOCK_STREAM, 0);
    EXPECT_EQ(Connect(), 0);
    EXPECT_TRUE(m_device->IsConnected());
}

TEST_F(IrdaConverterDeviceTest, RefusedConnectAndLeavingRangeEndTheLink)
{
    m_device->EnterRange();
    // A refused connect fails at the socket. Passing {} resets every fault field, so the next
    // connect is taken.
    m_device->SetFaults({.refuseConnect = true});
    EXPECT_EQ(Connect(), SOCKET_ERROR);
    m_device->SetFaults({});
    ASSERT_EQ(Connect(), 0);
    // Leaving range ends the link for both sides: the host's recv fails and the device no longer
    // reports a connection.
    m_device->LeaveRange();
    char buffer[16];
    EXPECT_EQ(win::recv(m_socket, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_FALSE(m_device->IsConnected());
}

} // namespace
} // namespace sim
