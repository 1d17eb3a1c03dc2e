/*
 * Implements a single-instance protocol over a Unix stream socket guarded by an exclusive flock on
 * a lock file. becomePrimary must run first: it takes the lock, replaces any leftover socket,
 * binds it with mode 0600 and starts a listener thread. That thread serves one connection at a
 * time: it checks the peer's uid, reads until the peer shuts its write side, calls onHandOver and
 * replies "ok\n". handOver is the client side: it connects, sends the command line, half-closes
 * and waits for that exact reply. The destructor wakes the listener through a pipe and joins it
 * before closing descriptors.
 */
#include "platform/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orbelane::platform
{
namespace
{
// Bounds how long the listener waits for one client's whole message, so a silent client holds up
// later hand-overs for at most this long.
constexpr int receiveTimeoutMs = 2000;
// Pause between connect attempts while the primary holds the lock but has not bound or started
// listening on its socket yet.
constexpr int retryDelayMs = 50;
// Both sides use these three bytes without the terminating null: serve sends sizeof minus one, and
// handOver compares against a std::string built from it.
const char acknowledgement[] = "ok\n";

// The address of a socket file. A path longer than an address holds is reached through the
// folder's descriptor in /proc/self/fd, which is short wherever the folder is.
class SocketAddress
{
public:
    // The path and its null must fit in sun_path; otherwise the folder is opened with O_PATH, and
    // folderFd must stay open for as long as the address is used.
    explicit SocketAddress(const juce::File& socketFile)
    {
        address.sun_family = AF_UNIX;
        auto path = socketFile.getFullPathName().toStdString();
        if (path.size() >= sizeof(address.sun_path))
        {
            const auto folder = socketFile.getParentDirectory().getFullPathName();
            folderFd = ::open(folder.toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folderFd < 0)
                throw std::runtime_error("cannot open " + folder.toStdString() + ": " + std::strerror(errno));
            // Example: for folder descriptor 5 and "tessaro.socket" this gives
            // "/proc/self/fd/5/tessaro.socket", 30 characters.
            path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + socketFile.getFileName().toStdString();
            if (path.size() >= sizeof(address.sun_path))
                throw std::runtime_error("socket name too long: " + socketFile.getFileName().toStdString());
        }
        // size() + 1 also copies the null; the checks above guarantee that it fits.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    }

    ~SocketAddress()
    {
        if (folderFd >= 0)
            ::close(folderFd);
    }

    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
    // The whole structure's size is passed, not the path length; the path ends at its null inside
    // it.
    socklen_t size() const { return sizeof(address); }

private:
    sockaddr_un address{};
    int folderFd = -1;
};

// Waits for fd to become readable; false on timeout or error.
bool wait_readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    // EINTR restarts poll with the full timeout, so repeated signals can stretch the wait.
    int result;
    do
        result = ::poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // which would end the process.
        const auto written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        // A send that writes zero bytes while bytes remain counts as a failure, so the loop cannot
        // spin on it.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Reads until the peer closes its side; nothing when it sends too much or too slowly.
std::optional<std::string> read_until_closed(int fd, size_t maxBytes, int timeoutMs)
{
    // One deadline covers the whole read, so a peer that trickles bytes cannot restart the timeout
    // with each chunk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    char buffer[512];
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !wait_readable(fd, static_cast<int>(left.count())))
            return std::nullopt;
        const auto got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        // Zero from recv means the peer shut its write side; only then is the message complete,
        // and an empty message is valid.
        if (got == 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
        // Checked after appending: with maxBytes 16, a 17-byte reply yields nothing.
        if (text.size() > maxBytes)
            return std::nullopt;
    }
}

bool peer_is_this_user(int connection)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // SO_PEERCRED reports the peer's credentials as the kernel recorded them at connect; a failed
    // query counts as another user.
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && credentials.uid == ::getuid();
}
} // namespace

SingleInstance::SingleInstance(juce::File folder, juce::String name)
    : lockFile(folder.getChildFile(name + ".lock")),
      socketFile(folder.getChildFile(name + ".socket"))
{
}

SingleInstance::~SingleInstance()
{
    // The byte written to the pipe makes the listener's poll return with the pipe readable, which
    // ends its loop. The join must finish before the descriptors below close.
    if (listener.joinable())
    {
        const char stop = 0;
        [[maybe_unused]] const auto written = ::write(wakePipe[1], &stop, 1);
        listener.join();
    }
    for (const auto fd : {wakePipe[0], wakePipe[1], listenFd})
        if (fd >= 0)
            ::close(fd);
    // listenFd is set only in an object that bound the socket, so a start that merely handed over
    // never removes the primary's socket file.
    if (listenFd >= 0)
        ::unlink(socketFile.getFullPathName().toRawUTF8());
    // Closing the lock file releases the lock; the file stays, so that no later start
    // locks a file that another start has just replaced.
    if (lockFd >= 0)
        ::close(lockFd);
}

bool SingleInstance::becomePrimary(std::function<void(const juce::String&)> onHandOver_)
{
    // O_NOFOLLOW refuses a symbolic link at the lock path; the file is created with mode 0600 when
    // it is missing.
    lockFd = ::open(lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        throw std::runtime_error("cannot open " + lockFile.getFullPathName().toStdString() + ": "
                                 + std::strerror(errno));
    // LOCK_NB makes a held lock fail at once, returning false instead of waiting; the lock lasts
    // while lockFd stays open.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(lockFd);
        lockFd = -1;
        return false;
    }

    // A socket left by a primary that crashed is ours to replace: we hold the lock.
    const auto path = socketFile.getFullPathName();
    ::unlink(path.toRawUTF8());
    const SocketAddress address(socketFile);
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // chmod after bind limits the socket file to its owner, on top of the uid check in serve.
    if (listenFd < 0 || ::bind(listenFd, address.get(), address.size()) != 0
        || ::chmod(path.toRawUTF8(), 0600) != 0 || ::listen(listenFd, 8) != 0
        || ::pipe2(wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot listen on " + path.toStdString() + ": " + std::strerror(errno));

    // Set before the thread starts, so the listener never sees it empty.
    onHandOver = std::move(onHandOver_);
    listener = std::thread([this] { listen(); });
    return true;
}

// Blocks without a timeout; activity on the wake pipe ends the loop even when a connection is also
// pending.
void SingleInstance::listen()
{
    for (;;)
    {
        pollfd entries[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            // Any other poll error ends the thread, and no further hand-overs are served.
            return;
        }
        if (entries[1].revents != 0)
            return;
        const auto connection = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Connections are served one after another on this thread, so onHandOver never runs
        // concurrently with itself.
        serve(connection);
        ::close(connection);
    }
}

void SingleInstance::serve(int connection) const
{
    // Messages from other users, and ones that are too long, too slow or cut off, are dropped
    // without calling onHandOver or replying.
    if (!peer_is_this_user(connection))
        return;
    const auto text = read_until_closed(connection, maxMessageBytes, receiveTimeoutMs);
    if (!text)
        return;
    onHandOver(juce::String::fromUTF8(text->data(), static_cast<int>(text->size())));
    // The reply goes out only after onHandOver returns; a failed reply is ignored.
    write_all(connection, acknowledgement, sizeof(acknowledgement) - 1);
}

bool SingleInstance::handOver(const juce::String& commandLine, int timeoutMs) const
{
    // Every connect attempt and the wait for the reply share this one deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const SocketAddress address(socketFile);
    const auto message = commandLine.toStdString();
    while (std::chrono::steady_clock::now() < deadline)
    {
        const auto fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Each failed connect costs retryDelayMs, so a 5000 ms timeout allows roughly 100
        // attempts.
        if (::connect(fd, address.get(), address.size()) != 0)
        {
            // The primary holds the lock but may not listen yet.
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(retryDelayMs));
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Shutting the write side is how the primary learns that the message ended: its recv then
        // returns 0.
        const auto sent = write_all(fd, message.data(), message.size()) && ::shutdown(fd, SHUT_WR) == 0;
        // The reply gets at least 1 ms even if the deadline passed during connect and send; 16
        // bytes is ample for the 3-byte reply.
        const auto answer = sent ? read_until_closed(fd, 16, static_cast<int>(std::max<long>(left.count(), 1)))
                                 : std::nullopt;
        ::close(fd);
        // Once connected, there is no second attempt: only the exact acknowledgement counts as
        // success.
        return answer == std::string(acknowledgement);
    }
    return false;
}
} // namespace orbelane::platform
