#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace orbelane::testing
{
// Holds a fixed TCP port for one test across every test process (ctest runs them in
// parallel): an exclusive flock on a file in /tmp that every test using the port shares.
class PortLock
{
public:
    explicit PortLock(int port)
        : fd(::open(("/tmp/tessaro-port-" + std::to_string(port) + ".lock").c_str(),
                    O_CREAT | O_RDWR | O_CLOEXEC, 0666))
    {
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock port " + std::to_string(port));
    }

    ~PortLock()
    {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }

    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

private:
    int fd;
};

// True when nothing listens on 127.0.0.1:port, so a test can take the port.
inline bool is_port_free(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}
} // namespace orbelane::testing
