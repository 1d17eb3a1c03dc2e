/*
 * Finds the user owning the other end of a loopback TCP connection by reading the kernel's socket
 * tables. Both ends of the descriptor are read with `getsockname` and `getpeername` and put into
 * the four-word layout that /proc/net/tcp6 prints, with IPv4 addresses in mapped form (::ffff:
 * prefix). Table lines are parsed into that same layout. The line whose local end is our peer and
 * whose remote end is us then gives the owner's uid. Equality of endpoints works only because both
 * sources end up in this one layout.
 */
#include "engine/link/PeerUser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace orbelane::music::track_plugins
{
namespace
{
std::uint32_t words_of(const std::uint8_t (&bytes)[4])
{
    std::uint32_t word = 0;
    // `memcpy` keeps memory order, so the word matches what the kernel prints for the same bytes
    // read in machine byte order.
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

TcpEndpoint endpoint_of(const sockaddr_storage& address)
{
    TcpEndpoint endpoint;
    if (address.ss_family == AF_INET)
    {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        // `s_addr` holds the address bytes in network order, the same bytes the kernel prints as
        // one word.
        endpoint.addressWords = {0, 0, words_of({0, 0, 0xff, 0xff}), v4.sin_addr.s_addr};
        endpoint.port = ntohs(v4.sin_port);
    }
    else if (address.ss_family == AF_INET6)
    {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        // The 16 address bytes fill the four words in memory order.
        std::memcpy(endpoint.addressWords.data(), &v6.sin6_addr, sizeof v6.sin6_addr);
        endpoint.port = ntohs(v6.sin6_port);
    }
    // Any other family leaves an all-zero address and port 0.
    return endpoint;
}

std::optional<std::uint32_t> parse_hex_word(std::string_view text)
{
    std::uint32_t value = 0;
    // Parses base 16; values above 32 bits, empty text or trailing characters give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "0100007F:2332" (IPv4) or 32 hex digits, a colon and the port (IPv6), as the kernel
// prints them: each 32-bit word of the address in the machine's byte order.
std::optional<TcpEndpoint> parse_endpoint(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto address = text.substr(0, colon);
    const auto port = parse_hex_word(text.substr(colon + 1));
    // The port must fit 16 bits, and the address must be 8 hex digits (IPv4) or 32 (IPv6).
    if (!port || *port > 0xffff || (address.size() != 8 && address.size() != 32))
        return std::nullopt;

    TcpEndpoint endpoint;
    endpoint.port = static_cast<std::uint16_t>(*port);
    if (address.size() == 8)
    {
        const auto word = parse_hex_word(address);
        if (!word)
            return std::nullopt;
        endpoint.addressWords = {0, 0, words_of({0, 0, 0xff, 0xff}), *word};
        return endpoint;
    }
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Each group of 8 digits is one word, taken as printed.
        const auto word = parse_hex_word(address.substr(8 * i, 8));
        if (!word)
            return std::nullopt;
        endpoint.addressWords[i] = *word;
    }
    return endpoint;
}

// `query` is either `getsockname` or `getpeername`; both have the same signature.
std::optional<TcpEndpoint> socket_end(int fd, decltype(&::getsockname) query)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (query(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::nullopt;
    return endpoint_of(address);
}

std::string read_file(const char* path)
{
    // A file that cannot be opened yields an empty string, so no line matches.
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
} // namespace

std::optional<unsigned> find_socket_owner(std::string_view procNetTcp, const TcpEndpoint& local,
                                          const TcpEndpoint& remote)
{
    std::istringstream lines{std::string(procNetTcp)};
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string slot, localText, remoteText, state, queues, timer, retransmits;
        unsigned owner = 0;
        // Skips seven columns (slot, both ends, state, queues, timer, retransmits) and reads the
        // eighth, the uid; lines that do not parse are skipped.
        if (!(fields >> slot >> localText >> remoteText >> state >> queues >> timer >> retransmits >> owner))
            continue;
        if (parse_endpoint(localText) == local && parse_endpoint(remoteText) == remote)
            return owner;
    }
    return std::nullopt;
}

std::optional<unsigned> loopback_peer_user(int fd)
{
    // `ours` is our local end and `theirs` is the peer's address as we see it.
    const auto ours = socket_end(fd, ::getsockname);
    const auto theirs = socket_end(fd, ::getpeername);
    if (!ours || !theirs)
        return std::nullopt;
    // The peer's socket is the one whose local end is our remote end.
    for (const auto* table : {"/proc/net/tcp", "/proc/net/tcp6"})
        if (const auto owner = find_socket_owner(read_file(table), *theirs, *ours))
            return owner;
    return std::nullopt;
}

bool is_same_user_peer(int fd)
{
    // An unknown owner compares unequal to the effective uid, so it counts as another user.
    return loopback_peer_user(fd) == static_cast<unsigned>(::geteuid());
}
} // namespace orbelane::music::track_plugins
