#pragma once

// Types and constants of the Windows-sockets subset the IrDA transport uses, with the values
// Windows gives them.
//
// The C library declares its own fd_set, select and FD_ macros (and, with its socket header,
// AF_IRDA with Linux's value). This header takes the macros out of the way so the names below
// are the layer's; code that also sees the C library's names writes win::fd_set. Include it
// after any system socket header.

#include <sys/select.h>

#include "platform/base/WinTypes.h"

#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#undef FD_SETSIZE
#undef AF_IRDA

namespace win
{

using SOCKET = UINT_PTR;
using u_char = unsigned char;
using u_short = unsigned short;
using u_int = unsigned int;
using u_long = ULONG;

// "No socket" is this value, never 0.
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr WORD MAKEWORD(BYTE low, BYTE high)
{
    return static_cast<WORD>(low | (static_cast<WORD>(high) << 8));
}

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA
{
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// Error codes (WSAGetLastError).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;

constexpr int SOCK_STREAM = 1;
constexpr int AF_IRDA = 26;
constexpr int MSG_PEEK = 0x2;

// IrLMP options.
constexpr int SOL_IRLMP = 0xFF;
constexpr int IRLMP_ENUMDEVICES = 0x10;
constexpr int IRLMP_IAS_SET = 0x11;
constexpr int IRLMP_IAS_QUERY = 0x12;
constexpr int IRLMP_SEND_PDU_LEN = 0x13;
constexpr int IRLMP_EXCLUSIVE_MODE = 0x14;
constexpr int IRLMP_IRLPT_MODE = 0x15;
constexpr int IRLMP_9WIRE_MODE = 0x16;

// IAS attribute types.
constexpr ULONG IAS_ATTRIB_NO_CLASS = 0x10;
constexpr ULONG IAS_ATTRIB_NO_ATTRIB = 0x00;
constexpr ULONG IAS_ATTRIB_INT = 0x01;
constexpr ULONG IAS_ATTRIB_OCTETSEQ = 0x02;
constexpr ULONG IAS_ATTRIB_STR = 0x03;

constexpr int IAS_MAX_USER_STRING = 256;
constexpr int IAS_MAX_OCTET_STRING = 1024;
constexpr int IAS_MAX_CLASSNAME = 64;
constexpr int IAS_MAX_ATTRIBNAME = 256;

constexpr ULONG LmCharSetASCII = 0;

// The C library's timeval has the same two fields; sharing it avoids two types of one name.
using timeval = ::timeval;

constexpr u_int FD_SETSIZE = 64;

struct fd_set
{
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
};

void FD_ZERO(fd_set* set);
void FD_SET(SOCKET s, fd_set* set);
void FD_CLR(SOCKET s, fd_set* set);
int FD_ISSET(SOCKET s, const fd_set* set);

struct sockaddr
{
    u_short sa_family;
    char sa_data[14];
};

struct SOCKADDR_IRDA
{
    u_short irdaAddressFamily;
    u_char irdaDeviceID[4];
    char irdaServiceName[25];
};

struct IRDA_DEVICE_INFO
{
    u_char irdaDeviceID[4];
    char irdaDeviceName[22];
    u_char irdaDeviceHints1;
    u_char irdaDeviceHints2;
    u_char irdaCharSet;
};
static_assert(sizeof(IRDA_DEVICE_INFO) == 29);

struct DEVICELIST
{
    ULONG numDevice;
    IRDA_DEVICE_INFO Device[1];
};

struct IAS_QUERY
{
    u_char irdaDeviceID[4];
    char irdaClassName[IAS_MAX_CLASSNAME];
    char irdaAttribName[IAS_MAX_ATTRIBNAME];
    ULONG irdaAttribType;
    union
    {
        LONG irdaAttribInt;
        struct
        {
            ULONG Len;
            u_char OctetSeq[IAS_MAX_OCTET_STRING];
        } irdaAttribOctetSeq;
        struct
        {
            ULONG Len;
            ULONG CharSet;
            u_char UsrStr[IAS_MAX_USER_STRING];
        } irdaAttribUsrStr;
    } irdaAttribute;
};

} // namespace win
