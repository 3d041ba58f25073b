/*
 * Sets up and uses the Unix stream sockets between simhw and its clients. ListenSocket and
 * ConnectSocket both build the address with MakeAddress. ConnectSocket ends by checking the
 * listener's user with PeerIsSameUser. ListenSocket first calls ConnectSocket as a probe: a socket
 * file that answers means simhw is running, and one that does not is unlinked and bound afresh.
 * WriteAll and WriteAllWithDescriptor send on a connected socket, the latter handing a descriptor
 * over with the first byte, and ReceiveWithDescriptor is the receiving side of that.
 */
#include "sim/simhw/SimHwSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/Paths.h"

namespace sim::simhw
{

namespace
{

// Zeroes the address and copies path with its terminating NUL. It returns false when the path plus
// that NUL does not fit in sun_path, so the longest accepted path is sizeof sun_path minus one
// characters.
bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
    {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

std::string SocketPath()
{
    return win::RuntimeDir() + "/simhw.sock";
}

int ConnectSocket(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!MakeAddress(path, address))
    {
        error = "the socket path " + path + " is too long";
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int connected = 0;
    do
    {
        // connect is retried for as long as a signal interrupts it.
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0)
    {
        // errno is saved first, because close may change it.
        const int why = errno;
        ::close(fd);
        // ENOENT means there is no socket file, and ECONNREFUSED means a file nobody listens on:
        // both read as simhw not running.
        if (why == ENOENT || why == ECONNREFUSED)
        {
            error = NOT_RUNNING_MESSAGE;
        }
        else
        {
            error = "cannot reach simhw at " + path + ": " + std::strerror(why);
        }
        return -1;
    }
    // A listener running as another user is refused even though the connection itself succeeded.
    if (!PeerIsSameUser(fd))
    {
        ::close(fd);
        error = "the socket " + path + " belongs to another user";
        return -1;
    }
    return fd;
}

int ListenSocket(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!MakeAddress(path, address))
    {
        error = "the socket path " + path + " is too long";
        return -1;
    }
    // Another user who could write to the folder could take the socket away from the clients.
    const std::size_t slash = path.rfind('/');
    // The folder is everything before the last slash: "/run/a/simhw.sock" gives "/run/a",
    // "/simhw.sock" gives "/" and a bare "simhw.sock" gives ".".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!win::MakePrivateFolder(folder, &error))
    {
        return -1;
    }
    std::string probeError;
    // Only a listener that accepts the connection makes the probe succeed. Any failure, whose
    // reason is dropped, lets the file be unlinked and replaced.
    int probe = ConnectSocket(path, probeError);
    if (probe >= 0)
    {
        ::close(probe);
        error = "simhw is already running (" + path + ")";
        return -1;
    }
    ::unlink(path.c_str());
    // Non-blocking, so accept on it returns instead of waiting when no client is queued.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
    {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // Only this user may connect, whatever the umask says.
    const mode_t old = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(old);
    // Up to 32 connections may wait to be accepted. errno is read from whichever of bind or listen
    // failed.
    if (bound != 0 || ::listen(fd, 32) != 0)
    {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED gives the credentials the peer had when the connection was made. A short result
    // counts as another user, and the peer's uid is compared with this process's effective uid.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof credentials && credentials.uid == ::geteuid();
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE. A
        // partial send advances done and the loop sends the rest; an empty string returns true
        // without any call.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        // Zero bytes sent, or any error other than EINTR (including EAGAIN on a non-blocking
        // socket), ends with false.
        if (n <= 0)
        {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAllWithDescriptor(int fd, const std::string& bytes, int passed)
{
    // The descriptor has to travel with data, so at least one byte is needed.
    if (bytes.empty())
    {
        return false;
    }
    // Only the first byte goes with the descriptor; the rest follows through WriteAll.
    iovec first{const_cast<char*>(bytes.data()), 1};
    // Zeroed, aligned room for one control message holding one int.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &first;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &passed, sizeof passed);
    ssize_t n = 0;
    do
    {
        n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // True only when sendmsg took exactly that one byte and the rest was then written in full.
    return n == 1 && WriteAll(fd, bytes.substr(1));
}

ssize_t ReceiveWithDescriptor(int fd, char* buffer, std::size_t size, int& passed)
{
    iovec into{buffer, size};
    // Room for up to four descriptors in one message. MSG_CMSG_CLOEXEC below marks each received
    // descriptor close-on-exec.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &into;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (n < 0)
    {
        return n;
    }
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part))
    {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS)
        {
            continue;
        }
        // The payload length divided by sizeof(int). A message carrying one descriptor has
        // cmsg_len CMSG_LEN(4), which gives a count of 1 with 4-byte ints.
        const std::size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i)
        {
            int received = -1;
            std::memcpy(&received, CMSG_DATA(part) + i * sizeof(int), sizeof received);
            // Each new descriptor closes the one held before, so after several only the last stays
            // in passed.
            if (passed >= 0)
            {
                ::close(passed);
            }
            passed = received;
        }
    }
    // As with recv, n is 0 when the peer has closed.
    return n;
}

} // namespace sim::simhw
