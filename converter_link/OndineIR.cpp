/*
 * Talks to an infrared converter over a socket. Open starts the socket library, looks for devices
 * in range, checks that the first one offers IrCOMM and connects to that service. Write sends
 * until every byte is out. Read polls without waiting and reopens a closed link, so a caller may
 * start reading without calling Open. Close releases the socket and the library startup, and the
 * connection calls report one fixed connection.
 */
#include "converter_link/OndineIR.h"

#include <cstddef>
#include <cstring>

#include "converter_link/OndineMixerInterface.h"
#include "platform/base/StringBounded.h"
#include "platform/irda/IrdaSockets.h"
#include "platform/time/Clock.h"

using namespace win;

namespace
{

constexpr char IRCOMM_SERVICE[] = "IrDA:IrCOMM";
constexpr char IRCOMM_PARAMETERS[] = "Parameters";
constexpr char CONNECTION_NAME[] = "IrDA";

// The bytes in front of the first device record, which hold the device count the list begins with.
constexpr int DEVICE_LIST_HEADER = static_cast<int>(offsetof(DEVICELIST, Device));

} // namespace

COndineIR::COndineIR() = default;

COndineIR::~COndineIR()
{
    // The owner closes first; a socket left open here would only be closed by the last
    // clean-up of the sockets.
    if (m_Socket != INVALID_SOCKET)
    {
        Close();
    }
}

WORD COndineIR::Open()
{
    // Reset first, so any failure below leaves m_pFirstDevice null.
    m_usSelected = 0;
    m_Socket = INVALID_SOCKET;
    m_pFirstDevice = nullptr;

    WSADATA data{};
    // Every failure after this point goes through Close, whose WSACleanup matches this startup.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
    {
        return RESULT_FAILED;
    }
    m_Socket = win::socket(AF_IRDA, SOCK_STREAM, 0);
    if (m_Socket == INVALID_SOCKET)
    {
        Close();
        return RESULT_FAILED;
    }

    // Up to six looks with a 250 ms pause after each, found or not, so discovery spends between
    // 250 ms and 1.5 s pausing.
    for (int attempt = 0; attempt < DISCOVERY_ATTEMPTS && m_pFirstDevice == nullptr; ++attempt)
    {
        std::memset(m_DeviceList, 0, sizeof(m_DeviceList));
        // Reset on every look, because getsockopt writes back how many bytes it filled.
        int length = DEVICE_LIST_SIZE;
        if (getsockopt(m_Socket, SOL_IRLMP, IRLMP_ENUMDEVICES, m_DeviceList, &length) == SOCKET_ERROR)
        {
            Close();
            return RESULT_FAILED;
        }
        Sleep(DISCOVERY_PAUSE_MS);
        ULONG numDevice = 0;
        // The count is copied out of the list's first field rather than read in place.
        std::memcpy(&numDevice, m_DeviceList, sizeof(numDevice));
        // Only a record that lies inside both the list and what the stack wrote counts.
        if (numDevice > 0 && length >= DEVICE_LIST_HEADER + static_cast<int>(sizeof(IRDA_DEVICE_INFO)))
        {
            // Only the first device is used. The pointer aims into m_DeviceList, so it stays valid
            // until the next Open overwrites the list.
            m_pFirstDevice = reinterpret_cast<const IRDA_DEVICE_INFO*>(m_DeviceList + DEVICE_LIST_HEADER);
        }
    }
    if (m_pFirstDevice == nullptr)
    {
        Close();
        return RESULT_FAILED;
    }

    // The converter must offer IrCOMM; what its parameters say is not needed.
    IAS_QUERY query{};
    std::memcpy(query.irdaDeviceID, m_pFirstDevice->irdaDeviceID, sizeof(query.irdaDeviceID));
    FormatBounded(query.irdaClassName, sizeof(query.irdaClassName), "%s", IRCOMM_SERVICE);
    FormatBounded(query.irdaAttribName, sizeof(query.irdaAttribName), "%s", IRCOMM_PARAMETERS);
    int queryLength = sizeof(query);
    // A device without the IrCOMM service, or a failed query, ends Open here.
    if (getsockopt(m_Socket, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &queryLength) ==
        SOCKET_ERROR)
    {
        Close();
        return RESULT_FAILED;
    }

    // Nine-wire mode carries the serial control lines; a stack without it still connects.
    int nineWire = 1;
    setsockopt(m_Socket, SOL_IRLMP, IRLMP_9WIRE_MODE, reinterpret_cast<const char*>(&nineWire),
               sizeof(nineWire));

    SOCKADDR_IRDA address{};
    address.irdaAddressFamily = AF_IRDA;
    std::memcpy(address.irdaDeviceID, m_pFirstDevice->irdaDeviceID, sizeof(address.irdaDeviceID));
    FormatBounded(address.irdaServiceName, sizeof(address.irdaServiceName), "%s", IRCOMM_SERVICE);
    // Connects to the IrCOMM service of the first device, addressed by its device id.
    if (win::connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == SOCKET_ERROR)
    {
        Close();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

WORD COndineIR::Close()
{
    if (m_Socket != INVALID_SOCKET)
    {
        closesocket(m_Socket);
        m_Socket = INVALID_SOCKET;
    }
    // Called on every Close, matching the WSAStartup of Open. Close always reports RESULT_OK.
    WSACleanup();
    return RESULT_OK;
}

bool COndineIR::IsOpen()
{
    return m_Socket != INVALID_SOCKET;
}

WORD COndineIR::GetNumConnections(WORD* count)
{
    // One infrared connection is reported whatever the state of the link.
    if (count != nullptr)
    {
        *count = 1;
    }
    return RESULT_OK;
}

WORD COndineIR::SelectConnection(WORD index)
{
    // The index is only stored; nothing checks it against the single connection.
    m_usSelected = index;
    return RESULT_OK;
}

WORD COndineIR::GetSelectedConnection(WORD* index)
{
    if (index != nullptr)
    {
        *index = m_usSelected;
    }
    return RESULT_OK;
}

WORD COndineIR::GetConnectionName(WORD index, char* name, int size)
{
    (void)index;
    // The name does not depend on the index, but the link must be open.
    if (m_Socket == INVALID_SOCKET || name == nullptr || size <= 0)
    {
        return RESULT_FAILED;
    }
    FormatBounded(name, static_cast<std::size_t>(size), "%s", CONNECTION_NAME);
    return RESULT_OK;
}

WORD COndineIR::Write(const BYTE* data, int length)
{
    // A length of 0 sends nothing and succeeds. Otherwise partial sends are repeated until every
    // byte is out, for example 10 bytes sent as 6 and then 4.
    if (m_Socket == INVALID_SOCKET || length < 0 || (data == nullptr && length > 0))
    {
        return RESULT_FAILED;
    }
    int sent = 0;
    while (sent < length)
    {
        int n = win::send(m_Socket, reinterpret_cast<const char*>(data) + sent, length - sent, 0);
        // A send that takes nothing would spin here for ever.
        if (n == SOCKET_ERROR || n <= 0)
        {
            return RESULT_FAILED;
        }
        sent += n;
    }
    return RESULT_OK;
}

WORD COndineIR::Read(BYTE* buffer, int size, int* received)
{
    if (received != nullptr)
    {
        *received = 0;
    }
    // A closed link is opened here, so the first Read can wait through the discovery pauses.
    if (m_Socket == INVALID_SOCKET && Open() != RESULT_OK)
    {
        return RESULT_FAILED;
    }
    // A null or empty buffer only opens the link and reports nothing received.
    if (buffer == nullptr || size <= 0)
    {
        return RESULT_OK;
    }
    // Cleared so that the bytes past what arrives read as zero.
    std::memset(buffer, 0, static_cast<std::size_t>(size));

    win::fd_set readable;
    win::FD_ZERO(&readable);
    win::FD_SET(m_Socket, &readable);
    win::timeval noWait{0, 0};
    // The zero timeout makes this a poll: with nothing waiting, Read returns RESULT_OK with 0
    // received.
    int ready = win::select(0, &readable, nullptr, nullptr, &noWait);
    if (ready == SOCKET_ERROR)
    {
        Close();
        return RESULT_FAILED;
    }
    if (ready == 0 || !win::FD_ISSET(m_Socket, &readable))
    {
        return RESULT_OK;
    }
    int n = win::recv(m_Socket, reinterpret_cast<char*>(buffer), size, 0);
    if (n == SOCKET_ERROR || n == 0)
    {
        // Lost or hung up: the next Read opens the link again.
        Close();
        return RESULT_FAILED;
    }
    if (received != nullptr)
    {
        *received = n;
    }
    return RESULT_OK;
}
