/*
 * Runs a loopback TCP listener in a forked child that has dropped to the user nobody, and reports
 * each accepted connection back over a pipe. The constructor forks and then blocks until the child
 * writes one ready byte. After that, the child writes one VisitRecord per connection. stop() kills
 * and reaps the child, then drains the pipe to its end, turning each record into a Visit.
 */
#include "tests/trackplugin/StrangerListener.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace orbelane::music::track_plugins::testing
{
namespace
{
constexpr uid_t nobody = 65534;

// One report per accepted connection, small enough for the pipe to keep it whole.
struct VisitRecord
{
    std::int64_t acceptedNs;
    char sentBytes;
};

// After fork only system calls: the test process has other threads.
[[noreturn]] void serve_as_nobody(int port, int reportFd)
{
    // Group first: once the user id is nobody, the process no longer has the right to change its
    // group.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
        ::_exit(3);
    const char ready = 'L';
    if (::write(reportFd, &ready, 1) != 1)
        ::_exit(4);
    for (;;)
    {
        const int connection = ::accept(fd, nullptr, nullptr);
        if (connection < 0)
            continue;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        char byte = 0;
        // The time is stamped before the read, so it marks acceptance. The read waits until the
        // peer sends a byte (result 1) or closes (result 0).
        const VisitRecord visit{now.tv_sec * 1'000'000'000LL + now.tv_nsec, static_cast<char>(::read(connection, &byte, 1) > 0)};
        if (::write(reportFd, &visit, sizeof visit) != sizeof visit)
            ::_exit(5);
        ::close(connection);
    }
}
} // namespace

bool StrangerListener::canRun()
{
    // Switching to another user in the child requires an effective user id of root.
    return ::geteuid() == 0;
}

StrangerListener::StrangerListener(int port)
{
    if (::pipe(report) != 0)
        return;
    child = ::fork();
    if (child == 0)
    {
        ::close(report[0]);
        serve_as_nobody(port, report[1]);
    }
    ::close(report[1]);
    char ready = 0;
    // If the child exits before listening, its write end closes and this read returns 0, so
    // listening stays false.
    listening = child > 0 && ::read(report[0], &ready, 1) == 1 && ready == 'L';
}

StrangerListener::~StrangerListener()
{
    kill();
    ::close(report[0]);
}

void StrangerListener::kill()
{
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Reset, so that the destructor's kill() after stop() does nothing.
    child = -1;
}

// steady_clock is CLOCK_MONOTONIC, which the child stamps with.
std::vector<StrangerListener::Visit> StrangerListener::stop()
{
    kill();
    std::vector<Visit> visits;
    VisitRecord record{};
    while (::read(report[0], &record, sizeof record) == sizeof record)
        visits.push_back({std::chrono::steady_clock::time_point(std::chrono::nanoseconds(record.acceptedNs)),
                          record.sentBytes != 0});
    return visits;
}
} // namespace orbelane::music::track_plugins::testing
