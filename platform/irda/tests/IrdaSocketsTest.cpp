/*
 * Tests the IrDA socket functions against the simulated stack on virtual time. Each test registers
 * EchoDevice instances in the SimIrda singleton, which the fixture clears before and after, and
 * drives sockets through start-up, enumeration, IAS queries, connect, transfer and close. The
 * fixture's destructor drains the start-up count and then expects no socket left open. Arrival and
 * wait times are checked exactly against m_time, which moves when a test advances it or a call
 * waits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/irda/IrdaSockets.h"
#include "platform/irda/SimIrda.h"
#include "platform/testing/VirtualTime.h"

namespace win::testing
{
namespace
{

const char* const IRCOMM = "IrDA:IrCOMM";

// An infrared device with one service that answers every message with a fixed reply.
class EchoDevice final : public IrdaDevice
{
public:
    // Byte time and connect time are not overridden, so the links use IrdaDevice's values; the
    // tests expect 87 us per byte.
    EchoDevice(DWORD id, std::string name) : m_id(id), m_name(std::move(name)) {}

    DWORD DeviceId() const override { return m_id; }
    std::string Name() const override { return m_name; }
    BYTE Hints1() const override { return 0x82; }

    // Only an unreachable device makes a query fail, and that comes from SimIrda; a missing class
    // or attribute is a successful answer whose type says what was missing.
    int QueryIas(const std::string& className, const std::string& attribute, IasAttribute& answer) override
    {
        answer = IasAttribute{};
        if (className != IRCOMM)
        {
            answer.type = IAS_ATTRIB_NO_CLASS;
        }
        else if (attribute != "Parameters")
        {
            answer.type = IAS_ATTRIB_NO_ATTRIB;
        }
        else
        {
            answer.type = IAS_ATTRIB_OCTETSEQ;
            answer.octets = {0x00, 0x01, 0x04}; // service type: nine-wire
        }
        return 0;
    }

    // Any service but IrCOMM is refused, which the socket reports as WSAECONNREFUSED. On
    // acceptance the link is stored for device-side sends, replacing the link of any earlier
    // connection.
    bool Accept(const std::string& service, bool nineWire, std::shared_ptr<IrdaLink> link) override
    {
        if (service != IRCOMM)
        {
            return false;
        }
        m_nineWire = nineWire;
        m_link = std::move(link);
        return true;
    }

    // One reply per delivery, not per byte, so a request sent in one piece gets one reply, queued
    // behind any reply still in flight.
    void OnReceive(const BYTE* data, std::size_t size, Micros arrival) override
    {
        m_heard.insert(m_heard.end(), data, data + size);
        m_lastArrival = arrival;
        if (!reply.empty())
        {
            m_link->Send(reply.data(), reply.size());
        }
    }

    void OnHostClosed() override { ++hostClosed; }

    // Public so tests can set the reply and read what the device saw.
    std::vector<BYTE> reply;
    int hostClosed = 0;
    std::vector<BYTE> m_heard;
    Micros m_lastArrival = 0;
    bool m_nineWire = false;
    std::shared_ptr<IrdaLink> m_link;

private:
    DWORD m_id;
    std::string m_name;
};

class IrdaSocketsTest : public ::testing::Test
{
protected:
    // The registry is a process-wide singleton, so it is cleared on both sides of each test.
    IrdaSocketsTest() { SimIrda::Instance().Clear(); }
    ~IrdaSocketsTest() override
    {
        // WSACleanup is called until it fails, however many start-ups the test made; the last
        // successful cleanup closes every socket still open.
        while (WSACleanup() == 0)
        {
        }
        EXPECT_EQ(OpenSocketCount(), 0u);
        SimIrda::Instance().Clear();
    }

    void Start()
    {
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }

    std::shared_ptr<EchoDevice> AddDevice(DWORD id = 0x11223344, const std::string& name = "Ondine 16")
    {
        auto device = std::make_shared<EchoDevice>(id, name);
        SimIrda::Instance().AddDevice(device);
        return device;
    }

    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only compile in functions
    // returning void.
    SOCKET Connected(DWORD id = 0x11223344)
    {
        SOCKET s = socket(AF_IRDA, SOCK_STREAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        SOCKADDR_IRDA address = Address(id, IRCOMM);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        return s;
    }

    // The ID goes in host byte order, as the tests read it back. The zeroed address and the size-1
    // limit leave the service name terminated.
    static SOCKADDR_IRDA Address(DWORD id, const char* service)
    {
        SOCKADDR_IRDA address{};
        address.irdaAddressFamily = AF_IRDA;
        std::memcpy(address.irdaDeviceID, &id, 4);
        std::strncpy(address.irdaServiceName, service, sizeof(address.irdaServiceName) - 1);
        return address;
    }

    // select drops unready sockets from the set, so its count must equal FD_ISSET for the one
    // socket.
    static int Readable(SOCKET s)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval zero{0, 0};
        int n = select(0, &set, nullptr, nullptr, &zero);
        EXPECT_EQ(n, FD_ISSET(s, &set));
        return n;
    }

    VirtualTime m_time;
};

TEST_F(IrdaSocketsTest, StartupCountNeverGoesBelowZero)
{
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_IRDA, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    WSADATA data{};
    // Version 1.0 fails and does not count as a start-up.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    // A 3.0 request succeeds but is answered with 2.2. Two start-ups now count, so two cleanups
    // are needed.
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));

    // Sockets outlive the first cleanup and go with the last.
    auto device = AddDevice();
    SOCKET s = Connected();
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(OpenSocketCount(), 1u);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(OpenSocketCount(), 0u);
    // The device hears of the close through a scheduled event, so time must move before hostClosed
    // is counted.
    m_time.Advance(1);
    EXPECT_EQ(device->hostClosed, 1);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    Start();
    // After the last cleanup and a restart, the old handle no longer names a socket.
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(IrdaSocketsTest, OnlyIrdaStreamSocketsAreMade)
{
    Start();
    struct Case
    {
        int af, type, protocol, error;
    };
    // Each case breaks one argument and expects that argument's own error.
    for (const Case& c : {Case{2, SOCK_STREAM, 0, WSAEAFNOSUPPORT}, Case{AF_IRDA, 2, 0, WSAESOCKTNOSUPPORT},
                          Case{AF_IRDA, SOCK_STREAM, 6, WSAEPROTONOSUPPORT}})
    {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(socket(c.af, c.type, c.protocol), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
    SOCKET a = socket(AF_IRDA, SOCK_STREAM, 0);
    SOCKET b = socket(AF_IRDA, SOCK_STREAM, 0);
    EXPECT_NE(a, INVALID_SOCKET);
    // Handles avoid 0 as well as INVALID_SOCKET; the invalid-socket test treats 0 as no socket.
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(closesocket(a), 0);
    EXPECT_EQ(closesocket(b), 0);
}

TEST_F(IrdaSocketsTest, EnumerationListsTheDevicesInRange)
{
    Start();
    SOCKET s = socket(AF_IRDA, SOCK_STREAM, 0);
    // alignas lets the bytes be read as a DEVICELIST. getsockopt writes the bytes used back into
    // size, so size is reset before each call.
    alignas(DEVICELIST) char list[528];
    int size = sizeof(list);
    ASSERT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_ENUMDEVICES, list, &size), 0);
    EXPECT_EQ(reinterpret_cast<DEVICELIST*>(list)->numDevice, 0u);

    AddDevice(0x11223344, "A name longer than twenty-two bytes");
    size = sizeof(list);
    ASSERT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_ENUMDEVICES, list, &size), 0);
    auto* devices = reinterpret_cast<DEVICELIST*>(list);
    ASSERT_EQ(devices->numDevice, 1u);
    // A 4-byte count plus one 29-byte IRDA_DEVICE_INFO.
    EXPECT_EQ(size, 4 + 29);
    DWORD id = 0;
    std::memcpy(&id, devices->Device[0].irdaDeviceID, 4);
    EXPECT_EQ(id, 0x11223344u);
    // The name is cut to its 22-byte field with no room for a terminator, so exactly 22 bytes are
    // compared.
    EXPECT_EQ(std::string(devices->Device[0].irdaDeviceName, 22),
              std::string("A name longer than twenty-two bytes", 22));
    EXPECT_EQ(devices->Device[0].irdaDeviceHints1, 0x82);

    // A list too short for every device holds as many as fit.
    AddDevice(0x55, "Second");
    // 43 bytes hold the count and one entry but not a second, so one device is listed instead of
    // an error.
    size = 4 + 29 + 10;
    ASSERT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_ENUMDEVICES, list, &size), 0);
    EXPECT_EQ(devices->numDevice, 1u);
    // Three bytes cannot hold even the count.
    size = 3;
    EXPECT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_ENUMDEVICES, list, &size), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(getsockopt(s, SOL_IRLMP, 0x7E, list, &size), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(IrdaSocketsTest, IasQueryOfTheIrcommParameters)
{
    Start();
    AddDevice();
    SOCKET s = socket(AF_IRDA, SOCK_STREAM, 0);
    struct Case
    {
        DWORD id;
        const char* className;
        const char* attribute;
        int result;
        ULONG type;
    };
    // An unknown class or attribute still returns 0, with the type saying what was missing; only
    // the unknown device fails.
    for (const Case& c : {Case{0x11223344, IRCOMM, "Parameters", 0, IAS_ATTRIB_OCTETSEQ},
                          Case{0x11223344, "IrDA:IrLPT", "Parameters", 0, IAS_ATTRIB_NO_CLASS},
                          Case{0x11223344, IRCOMM, "Other", 0, IAS_ATTRIB_NO_ATTRIB},
                          Case{0x99, IRCOMM, "Parameters", SOCKET_ERROR, 0}})
    {
        SCOPED_TRACE(c.className);
        IAS_QUERY query{};
        std::memcpy(query.irdaDeviceID, &c.id, 4);
        std::strcpy(query.irdaClassName, c.className);
        std::strcpy(query.irdaAttribName, c.attribute);
        int size = sizeof(query);
        ASSERT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &size),
                  c.result);
        if (c.result == 0)
        {
            EXPECT_EQ(query.irdaAttribType, c.type);
        }
        else
        {
            EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
        }
        if (c.type == IAS_ATTRIB_OCTETSEQ)
        {
            // EchoDevice's answer has three octets, the last 0x04.
            ASSERT_EQ(query.irdaAttribute.irdaAttribOctetSeq.Len, 3u);
            EXPECT_EQ(query.irdaAttribute.irdaAttribOctetSeq.OctetSeq[2], 0x04);
        }
    }
    IAS_QUERY query{};
    // The full IAS_QUERY size is required; one byte short is rejected.
    int size = sizeof(query) - 1;
    EXPECT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &size),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(IrdaSocketsTest, ConnectWithNineWireMode)
{
    Start();
    auto device = AddDevice();
    SOCKET s = socket(AF_IRDA, SOCK_STREAM, 0);
    int one = 1;
    // The option value must be a whole int; two bytes are rejected. It is set before connecting,
    // since a connected socket refuses it.
    EXPECT_EQ(setsockopt(s, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<char*>(&one), 2), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    ASSERT_EQ(setsockopt(s, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<char*>(&one), sizeof(one)), 0);

    struct Case
    {
        DWORD id;
        const char* service;
        int error;
    };
    // A failed connect leaves the socket unconnected, so the same socket serves the later cases
    // and the final connect.
    for (const Case& c : {Case{0x99, IRCOMM, WSAETIMEDOUT}, Case{0x11223344, "IrDA:IrLPT", WSAECONNREFUSED}})
    {
        SOCKADDR_IRDA address = Address(c.id, c.service);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
    SOCKADDR_IRDA address = Address(0x11223344, IRCOMM);
    // An address length one byte short of SOCKADDR_IRDA is rejected.
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address) - 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    address.irdaAddressFamily = 2;
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    address.irdaAddressFamily = AF_IRDA;
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The option set before connecting reached the device through Accept.
    EXPECT_TRUE(device->m_nineWire);
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
    EXPECT_EQ(setsockopt(s, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<char*>(&one), sizeof(one)),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
    // Closing the socket closes its link at once, without advancing time.
    EXPECT_EQ(SimIrda::Instance().OpenLinkCount(), 1u);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(SimIrda::Instance().OpenLinkCount(), 0u);
}

TEST_F(IrdaSocketsTest, SendReceiveAndReadinessFollowTheLinkTime)
{
    Start();
    auto device = AddDevice();
    device->reply = {0xF0, 0x00, 0x01, 0x54, 0x70, 0x00, 0x00, 0x00, 0x00, 0xF7};
    SOCKET s = Connected();
    const char request[8] = {'\xF0', 0x00, 0x01, 0x54, 0x68, 0x00, 0x00, '\xF7'};
    Micros t0 = m_time.Now();
    ASSERT_EQ(send(s, request, sizeof(request), 0), 8);
    // send returns once the bytes are queued; nothing has come back yet.
    EXPECT_EQ(Readable(s), 0);

    // 8 bytes out and 10 back at 87 us each: the reply is complete 1566 us after the send.
    m_time.Advance(1);
    EXPECT_EQ(device->m_heard.size(), 8u);
    // The request's arrival is 8 × 87 = 696 us after the send.
    EXPECT_EQ(device->m_lastArrival, t0 + 8 * 87);
    // The reply is still in flight: it starts when the request arrives and takes 10 × 87 = 870 us
    // more.
    EXPECT_EQ(Readable(s), 0);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{0, 5000};
    // The wait ends when the reply is complete, at t0 + 1566 us, well before the 5000 us time-out.
    ASSERT_EQ(select(0, &set, nullptr, nullptr, &wait), 1);
    EXPECT_EQ(m_time.Now(), t0 + 18 * 87);

    char buffer[32] = {};
    // A peek leaves the bytes queued, so the full read below still gets all ten.
    ASSERT_EQ(recv(s, buffer, 4, MSG_PEEK), 4);
    ASSERT_EQ(recv(s, buffer, sizeof(buffer), 0), 10);
    EXPECT_EQ(std::memcmp(buffer, device->reply.data(), 10), 0);
    EXPECT_EQ(Readable(s), 0);

    // Writable while connected; a timed wait for data that never comes ends at its time-out.
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval zero{0, 0};
    EXPECT_EQ(select(0, nullptr, &writable, nullptr, &zero), 1);
    device->reply.clear();
    FD_SET(s, &set);
    Micros before = m_time.Now();
    // With no data coming, select waits out the full time-out and empties the set.
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &wait), 0);
    EXPECT_EQ(set.fd_count, 0u);
    EXPECT_EQ(m_time.Now(), before + 5000);
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(IrdaSocketsTest, AFullSendBufferTakesWhatFitsAndWaitsForRoom)
{
    Start();
    auto device = AddDevice();
    SOCKET s = Connected();
    std::vector<char> big(10000, 0x11);
    // The send buffer cannot take all 10000 bytes, so the first call takes only part.
    int first = send(s, big.data(), static_cast<int>(big.size()), 0);
    ASSERT_GT(first, 0);
    ASSERT_LT(first, 10000);
    Micros t0 = m_time.Now();
    int second = send(s, big.data() + first, static_cast<int>(big.size()) - first, 0);
    ASSERT_GT(second, 0);
    // The second call waits until there is room again; the clock has moved by first × 87 us, the
    // time to transmit the bytes the first call took.
    EXPECT_EQ(m_time.Now(), t0 + static_cast<Micros>(first) * 87);
    m_time.Advance(2000);
    // Every byte taken by the two calls reaches the device.
    EXPECT_EQ(device->m_heard.size(), static_cast<std::size_t>(first + second));
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(IrdaSocketsTest, TheDeviceHangingUpOrLeavingEndsTheStream)
{
    Start();
    auto device = AddDevice();
    SOCKET s = Connected();
    const BYTE tail[3] = {1, 2, 3};
    // The device sends three bytes and then ends gracefully; the end is due after those bytes, so
    // the host reads them before end of stream.
    device->m_link->Send(tail, sizeof(tail));
    device->m_link->Close();
    m_time.Advance(1);
    char buffer[8];
    EXPECT_EQ(Readable(s), 1);
    EXPECT_EQ(recv(s, buffer, sizeof(buffer), 0), 3);
    // A stream that has ended still counts as readable, and recv then returns 0.
    EXPECT_EQ(Readable(s), 1);
    EXPECT_EQ(recv(s, buffer, sizeof(buffer), 0), 0);
    // Sending after the device ended the stream fails as a reset.
    EXPECT_EQ(send(s, buffer, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(closesocket(s), 0);

    // The new connection replaces the device's stored link.
    s = Connected();
    device->m_link->Send(tail, sizeof(tail));
    // Removing the device breaks the link; the new epoch drops the three bytes in flight, so the
    // host sees a reset instead of data.
    SimIrda::Instance().RemoveDevice(device);
    m_time.Advance(1);
    // A reset stream counts as readable, so a waiting reader wakes to find the error.
    EXPECT_EQ(Readable(s), 1);
    EXPECT_EQ(recv(s, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(IrdaSocketsTest, InvalidSocketsAreRefused)
{
    Start();
    SOCKET closed = socket(AF_IRDA, SOCK_STREAM, 0);
    ASSERT_EQ(closesocket(closed), 0);
    char buffer[8] = {};
    int size = sizeof(buffer);
    SOCKADDR_IRDA address = Address(1, IRCOMM);
    // INVALID_SOCKET, 0 and a closed handle are all treated as no socket.
    for (SOCKET s : {INVALID_SOCKET, SOCKET(0), closed})
    {
        SCOPED_TRACE(s);
        SetLastError(0);
        EXPECT_EQ(closesocket(s), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        EXPECT_EQ(send(s, buffer, 1, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        EXPECT_EQ(recv(s, buffer, 1, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        EXPECT_EQ(getsockopt(s, SOL_IRLMP, IRLMP_ENUMDEVICES, buffer, &size), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        EXPECT_EQ(setsockopt(s, SOL_IRLMP, IRLMP_9WIRE_MODE, buffer, 4), SOCKET_ERROR);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval zero{0, 0};
        // One bad socket in the set fails the whole select.
        EXPECT_EQ(select(0, &set, nullptr, nullptr, &zero), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
    // An unconnected socket has no stream, and a readiness test needs a socket to test.
    SOCKET s = socket(AF_IRDA, SOCK_STREAM, 0);
    EXPECT_EQ(send(s, buffer, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(recv(s, buffer, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    // An unconnected socket is simply not readable; it does not make select fail.
    EXPECT_EQ(Readable(s), 0);
    fd_set empty;
    FD_ZERO(&empty);
    timeval zero{0, 0};
    EXPECT_EQ(select(0, &empty, nullptr, nullptr, &zero), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(closesocket(s), 0);
}

} // namespace
} // namespace win::testing
