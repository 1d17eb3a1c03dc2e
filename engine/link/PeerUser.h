#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orbelane::music::track_plugins
{
// One end of a TCP connection as the kernel lists it: an IPv6 address (IPv4 addresses in
// their mapped form) in the words /proc/net/tcp6 prints, and a port in host order.
struct TcpEndpoint
{
    std::array<std::uint32_t, 4> addressWords{};
    std::uint16_t port = 0;

    bool operator==(const TcpEndpoint&) const = default;
};

// The owner of the socket whose local end is `local` and remote end is `remote`, looked up
// in the text of /proc/net/tcp or /proc/net/tcp6; nothing when no line matches.
std::optional<unsigned> find_socket_owner(std::string_view procNetTcp, const TcpEndpoint& local,
                                          const TcpEndpoint& remote);

// The user that owns the other end of the connected loopback socket `fd`. The kernel has no
// peer credentials for TCP, so the peer's socket is found by its address pair.
std::optional<unsigned> loopback_peer_user(int fd);

// True when the process on the other end of `fd` runs as the same user as this one.
bool is_same_user_peer(int fd);
} // namespace orbelane::music::track_plugins
