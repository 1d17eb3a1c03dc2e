#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orbelane::music::track_plugins::testing
{
// A program started by the test process as a host starts one: it inherits every handle that
// is not close-on-exec.
class SpawnedChild
{
public:
    SpawnedChild()
    {
        char program[] = "sleep";
        char seconds[] = "60";
        char* arguments[] = {program, seconds, nullptr};
        // Returns once the program runs: glibc's posix_spawn waits for the exec.
        if (::posix_spawnp(&pid, program, nullptr, nullptr, arguments, environ) != 0)
            pid = -1;
    }

    ~SpawnedChild()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    SpawnedChild(const SpawnedChild&) = delete;
    SpawnedChild& operator=(const SpawnedChild&) = delete;

    bool isRunning() const { return pid > 0; }

    // What each handle of the program refers to, as /proc names it ("socket:[1234]",
    // "anon_inode:[eventfd]", "/dev/null", ...).
    std::vector<std::string> handles() const
    {
        std::vector<std::string> targets;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
            targets.push_back(std::filesystem::read_symlink(entry.path(), error).string());
        return targets;
    }

    // The handles that are TCP sockets or event counters, leaving out the sockets `except`.
    std::vector<std::string> tcpSocketsAndEventCounters(const std::set<std::string>& except = {}) const
    {
        const auto tcp = tcp_socket_names();
        std::vector<std::string> found;
        for (const auto& target : handles())
            if ((tcp.count(target) > 0 || target == "anon_inode:[eventfd]") && except.count(target) == 0)
                found.push_back(target);
        return found;
    }

private:
    // "socket:[inode]" of every TCP socket on this computer.
    static std::set<std::string> tcp_socket_names()
    {
        std::set<std::string> names;
        for (const auto* table : {"/proc/net/tcp", "/proc/net/tcp6"})
        {
            std::ifstream file(table);
            std::string line;
            std::getline(file, line); // column titles
            while (std::getline(file, line))
            {
                std::istringstream fields(line);
                std::string field;
                for (int column = 0; column < 10 && fields >> field; ++column)
                    if (column == 9)
                        names.insert("socket:[" + field + "]");
            }
        }
        return names;
    }

    pid_t pid = -1;
};

// The name /proc gives the socket behind a handle of this process.
inline std::string socket_name(int handle)
{
    struct stat status{};
    ::fstat(handle, &status);
    return "socket:[" + std::to_string(status.st_ino) + "]";
}
} // namespace orbelane::music::track_plugins::testing
