#pragma once

// The Windows-sockets functions the IrDA transport calls: start-up with a reference count,
// one kind of socket (AF_IRDA stream), discovery and the IAS query, the nine-wire option,
// connect, send, receive, a readiness test and close. Errors are reported through
// WSAGetLastError with the Windows codes.

#include "platform/irda/IrdaTypes.h"

namespace win
{

// Counts up per successful call; every other call needs a count above zero.
int WSAStartup(WORD versionRequested, WSADATA* data);
// Counts down, never below zero (then SOCKET_ERROR and WSANOTINITIALISED); the last cleanup
// closes every socket still open.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int connect(SOCKET s, const sockaddr* name, int namelen);
// Blocks only while the send buffer is full; returns the bytes taken, which may be fewer.
int send(SOCKET s, const char* buf, int len, int flags);
// Blocks until bytes arrive or the stream ends (0) or is lost (SOCKET_ERROR, WSAECONNRESET).
int recv(SOCKET s, char* buf, int len, int flags);
// A zero time-out tests and returns at once; null waits until something is ready.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);

// Sockets open in this process (tests that check nothing is left open).
std::size_t OpenSocketCount();

} // namespace win
