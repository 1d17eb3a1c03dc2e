#pragma once

namespace orbelane::music::track_plugins
{
// A TCP socket of the link on the loopback interface, in blocking mode. Every one is opened close-on-exec, in
// the same call that creates it: a program the host starts must not inherit it (an inherited
// listener keeps the link's port bound after Tessaro Main has gone).
class LinkSocket
{
public:
    LinkSocket() = default;
    ~LinkSocket();
    LinkSocket(LinkSocket&& other) noexcept;
    LinkSocket& operator=(LinkSocket&& other) noexcept;
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    // Listening on 127.0.0.1:port (0 picks a free port); not open when the port is taken.
    static LinkSocket listenOnLoopback(int port);
    // Connected to 127.0.0.1:port, or not open when that fails within timeoutMs.
    static LinkSocket connectToLoopback(int port, int timeoutMs);

    // The next connection of a listening socket; not open when accepting fails.
    LinkSocket accept() const;

    bool isOpen() const noexcept { return fd >= 0; }
    int handle() const noexcept { return fd; }
    // The port this socket is bound to locally, 0 when it is not open.
    int localPort() const;

    // Wakes any thread blocked on this socket; the handle stays valid until close.
    void shutdown() const;
    void close();

private:
    explicit LinkSocket(int handle) noexcept : fd(handle) {}

    int fd = -1;
};
} // namespace orbelane::music::track_plugins
