/*
 * Tests the lookup of which user owns the far end of a loopback TCP connection. find_socket_owner
 * is checked against fixed text tables laid out like the kernel's TCP tables, each case giving the
 * two endpoints of one connection and the owner expected, or none. The other tests open a real
 * connection to a LoopbackListener on an ephemeral port and wait for the server's accepted handle
 * through AcceptedSocket. They then ask loopback_peer_user and is_same_user_peer about that
 * handle: for a client in this process over IPv4 and over IPv6, and, when run as root, for a
 * forked client running as another user.
 */
#include "engine/link/PeerUser.h"

#include "engine/link/LoopbackListener.h"
#include "tests/engine/link/RawPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <condition_variable>
#include <mutex>

namespace orbelane::music::track_plugins
{
namespace
{
using namespace std::chrono_literals;

// Every endpoint is built in the four-word IPv6 form, so one value serves the IPv4 table and the
// tcp6 table alike: two zero words, a third word filled from mappedBytes, and the loopback address
// in network order.
TcpEndpoint loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bytes are copied into the word rather than assigned as a number, so their order in
    // memory is the same on any host byte order.
    std::uint32_t mapped = 0;
    const std::uint8_t mappedBytes[4]{0, 0, 0xff, 0xff};
    std::memcpy(&mapped, mappedBytes, 4);
    return {{0, 0, mapped, address.sin_addr.s_addr}, port};
}

// Laid out as /proc/net/tcp is, with the column titles first; the last row does not parse.
constexpr char tcpTable[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:2332 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2070 1\n"
    "   1: 0100007F:2332 0100007F:A1B2 01 00000000:00000000 00:00000000 00000000     0        0 2071 1\n"
    "   2: 0100007F:A1B2 0100007F:2332 01 00000000:00000000 00:00000000 00000000  1000        0 2072 1\n"
    "   3: garbage\n";

constexpr char tcp6Table[] =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:C0DE 0000000000000000FFFF00000100007F:2332 01 00000000:00000000 00:00000000 00000000  1001        0 4000 1\n";

// One table lookup: `table` is searched for the connection from `local` to `remote`, and
// `expected` is the owner it should yield, or nullopt when no row matches.
struct OwnerCase
{
    const char* name;
    const char* table;
    TcpEndpoint local;
    TcpEndpoint remote;
    std::optional<unsigned> expected;
};

class FindSocketOwner : public ::testing::TestWithParam<OwnerCase>
{
};

TEST_P(FindSocketOwner, MatchesBothEndsOfTheConnection)
{
    const auto& c = GetParam();
    EXPECT_EQ(find_socket_owner(c.table, c.local, c.remote), c.expected);
}

// The peer side and the server side of one connection expect different owners, so swapping local
// and remote must change the answer. Using the same endpoint at both ends, or a table that holds
// only titles, finds no owner.
INSTANTIATE_TEST_SUITE_P(
    Tables, FindSocketOwner,
    ::testing::Values(OwnerCase{"peer_side", tcpTable, loopback(0xA1B2), loopback(0x2332), 1000u},
                      OwnerCase{"server_side", tcpTable, loopback(0x2332), loopback(0xA1B2), 0u},
                      OwnerCase{"other_port", tcpTable, loopback(0xA1B3), loopback(0x2332), std::nullopt},
                      OwnerCase{"reversed_ends_only", tcpTable, loopback(0x2332), loopback(0x2332), std::nullopt},
                      OwnerCase{"mapped_ipv4_in_tcp6", tcp6Table, loopback(0xC0DE), loopback(0x2332), 1001u},
                      OwnerCase{"titles_only", "  sl  local_address\n", loopback(1), loopback(2), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's end of one connection accepted on an ephemeral loopback port.
class AcceptedSocket
{
public:
    // Port 0 lets the listener take any free port, which port() then reports.
    AcceptedSocket()
    {
        EXPECT_TRUE(listener.start(0));
    }

    ~AcceptedSocket() { listener.stop(); }

    int port() const { return listener.port(); }

    // Returns -1 when no connection is accepted within 5 seconds. A connection that arrived before
    // the wait began is still seen, because the predicate is checked before waiting.
    int waitForHandle()
    {
        std::unique_lock lock(mutex);
        if (!accepted.wait_for(lock, 5s, [&] { return socket.isOpen(); }))
            return -1;
        return socket.handle();
    }

private:
    std::mutex mutex;
    std::condition_variable accepted;
    LinkSocket socket;
    // The accepted socket is handed over under the mutex because waitForHandle reads it from the
    // test thread. The listener is declared after the members its callback uses, so they already
    // exist when it is constructed.
    LoopbackListener listener{[this](LinkSocket s) {
        const std::lock_guard lock(mutex);
        socket = std::move(s);
        accepted.notify_all();
    }};
};

// The client is a RawPeer in this same process, so the owner found must be this process's
// effective user.
TEST(LoopbackPeerUser, IsThisProcessesUserForOurOwnClient)
{
    AcceptedSocket server;
    testing::RawPeer peer(server.port());
    const int fd = server.waitForHandle();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(loopback_peer_user(fd), static_cast<unsigned>(::geteuid()));
    EXPECT_TRUE(is_same_user_peer(fd));
}

TEST(LoopbackPeerUser, FindsAClientOnAnIpv6SocketThroughItsMappedAddress)
{
    AcceptedSocket server;
    // A client on an IPv6 socket that connects to the IPv4-mapped loopback address must still be
    // found.
    const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(server.port()));
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr), 1);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const int fd = server.waitForHandle();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(loopback_peer_user(fd), static_cast<unsigned>(::geteuid()));
    ::close(client);
}

// The client must belong to a different user, which only root can arrange by forking and dropping
// to nobody.
TEST(LoopbackPeerUser, IsTheOtherUserForAClientOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start a client as another user";

    AcceptedSocket server;
    constexpr uid_t nobody = 65534;
    // The pipe keeps the child, and with it the connection, alive until the parent has looked up
    // the owner.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    // In the child the `server` object is not touched beyond reading its port, and it leaves only
    // through _exit, so the parent's objects are never destroyed twice.
    if (child == 0)
    {
        // Only system calls from here: the parent has threads.
        ::close(ready[1]);
        // The group is changed first, because once the user is nobody, setgid is no longer
        // permitted.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        // read blocks until the parent closes its write end and then returns 0. The child closed
        // its own copy of that end above, so this close can be seen.
        char byte = 0;
        ::read(ready[0], &byte, 1); // until the parent has looked
        ::_exit(0);
    }

    const int fd = server.waitForHandle();
    EXPECT_GE(fd, 0);
    if (fd >= 0)
    {
        EXPECT_EQ(loopback_peer_user(fd), nobody);
        EXPECT_FALSE(is_same_user_peer(fd));
    }
    ::close(ready[1]);
    // Exit code 2 means dropping privileges failed and 3 means the connect failed. Either one
    // fails the check on the last line.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
} // namespace orbelane::music::track_plugins
