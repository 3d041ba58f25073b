#pragma once

// Where simhw listens and how both sides reach the socket: a Unix stream socket in the
// runtime folder (mode 0700), with the peer's user checked on every connection.

#include <string>

namespace sim::simhw
{

// <runtime folder>/simhw.sock
std::string SocketPath();

// A connected socket, or -1 with error set ("simhw is not running..." when nobody listens).
int ConnectSocket(const std::string& path, std::string& error);
// A listening, non-blocking socket, in a folder only this user can reach (made if missing). A
// socket file nobody answers on is a leftover and is replaced; one that answers means simhw runs
// already (-1 with error).
int ListenSocket(const std::string& path, std::string& error);
// Whether the process at the other end runs as this user.
bool PeerIsSameUser(int fd);
// Writes all of bytes on a blocking socket; false when the peer is gone.
bool WriteAll(int fd, const std::string& bytes);

inline constexpr char NOT_RUNNING_MESSAGE[] = "simhw is not running: start it with 'simhw start'";

} // namespace sim::simhw
