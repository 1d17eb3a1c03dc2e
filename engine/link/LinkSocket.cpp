/*
 * Owns one POSIX socket descriptor, move-only, closing it on destruction; -1 means not open.
 * Listening sockets bind to loopback with `SO_REUSEADDR`. Connecting sockets start non-blocking so
 * that `connect` can be bounded by a poll timeout, and are then switched back to blocking.
 * Accepted and connected sockets get the same stream options.
 */
#include "engine/link/LinkSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace orbelane::music::track_plugins
{
namespace
{
sockaddr_in loopback_address(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose; `localPort` reads the chosen one back afterwards.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void set_option(int fd, int level, int name, int value)
{
    ::setsockopt(fd, level, name, &value, sizeof value);
}

// Frames are small and due at once; the buffers stay modest so that a peer that stops reading
// shows soon.
void set_stream_options(int fd)
{
    set_option(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    set_option(fd, SOL_SOCKET, SO_RCVBUF, 65536);
    set_option(fd, SOL_SOCKET, SO_SNDBUF, 65536);
}

bool wait_until_connected(int fd, int timeoutMs)
{
    // A non-blocking connect signals completion by becoming writable.
    pollfd status{fd, POLLOUT, 0};
    int ready = 0;
    do
        ready = ::poll(&status, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    // `poll` returns 0 on timeout; `SO_ERROR` holds the connect result, for example a refusal when
    // nothing listens on the port.
    return ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}
} // namespace

LinkSocket::~LinkSocket()
{
    close();
}

LinkSocket::LinkSocket(LinkSocket&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

LinkSocket& LinkSocket::operator=(LinkSocket&& other) noexcept
{
    if (this != &other)
    {
        // Releases the current descriptor first so that it is not leaked.
        close();
        // Leaves `other` at -1 so its destructor closes nothing.
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

LinkSocket LinkSocket::listenOnLoopback(int port)
{
    LinkSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return socket;
    // A port left in TIME_WAIT by an earlier Main may be taken again at once.
    set_option(socket.fd, SOL_SOCKET, SO_REUSEADDR, 1);
    const auto address = loopback_address(port);
    // On failure the socket is closed and returned not open; the caller checks `isOpen`.
    if (::bind(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.fd, SOMAXCONN) != 0)
        socket.close();
    return socket;
}

LinkSocket LinkSocket::connectToLoopback(int port, int timeoutMs)
{
    LinkSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isOpen())
        return socket;
    set_stream_options(socket.fd);
    const auto address = loopback_address(port);
    // `errno` is read only when `connect` failed, because `||` short-circuits; a non-blocking
    // connect usually fails with `EINPROGRESS`.
    const bool connected = ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                           (errno == EINPROGRESS && wait_until_connected(socket.fd, timeoutMs));
    if (!connected)
        socket.close();
    else
        ::fcntl(socket.fd, F_SETFL, ::fcntl(socket.fd, F_GETFL) & ~O_NONBLOCK);
    return socket;
}

LinkSocket LinkSocket::accept() const
{
    // Retries only when a signal interrupted `accept4`; any other error returns a socket that is
    // not open.
    LinkSocket accepted;
    do
        accepted.fd = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    while (!accepted.isOpen() && errno == EINTR);
    if (accepted.isOpen())
        set_stream_options(accepted.fd);
    return accepted;
}

int LinkSocket::localPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (!isOpen() || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void LinkSocket::shutdown() const
{
    if (isOpen())
        ::shutdown(fd, SHUT_RDWR);
}

void LinkSocket::close()
{
    // Sets `fd` to -1 before closing, so a second call does nothing.
    if (isOpen())
        ::close(std::exchange(fd, -1));
}
} // namespace orbelane::music::track_plugins
