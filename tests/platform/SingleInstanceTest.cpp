#include "platform/SingleInstance.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orbelane::platform
{
namespace
{
// What a primary received, waited for from the test's thread.
class Received
{
public:
    std::function<void(const juce::String&)> handler()
    {
        return [this](const juce::String& text) {
            const std::scoped_lock lock(mutex);
            texts.push_back(text);
            arrived.notify_all();
        };
    }

    std::vector<juce::String> waitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(5), [&] { return texts.size() >= count; });
        return texts;
    }

    std::vector<juce::String> now()
    {
        const std::scoped_lock lock(mutex);
        return texts;
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<juce::String> texts;
};

class SingleInstanceTest : public ::testing::Test
{
protected:
    testing::ScratchFolder folder;
    Received received;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsCommandLineToTheFirst)
{
    SingleInstance first(folder.path(), "tessaro");
    ASSERT_TRUE(first.becomePrimary(received.handler()));

    SingleInstance second(folder.path(), "tessaro");
    EXPECT_FALSE(second.becomePrimary([](const juce::String&) { FAIL(); }));
    const juce::String withSpacesAndUmlaut(juce::CharPointer_UTF8("/home/someone/Song with spaces \xc3\xbc.tsr"));
    EXPECT_TRUE(second.handOver(withSpacesAndUmlaut, 3000));
    EXPECT_TRUE(second.handOver("", 3000));

    EXPECT_EQ(received.waitFor(2), (std::vector<juce::String>{withSpacesAndUmlaut, ""}));
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheFirstAndAStaleSocketIsReplaced)
{
    {
        SingleInstance first(folder.path(), "tessaro");
        ASSERT_TRUE(first.becomePrimary([](const juce::String&) {}));
    }
    // As a crashed primary would leave it.
    folder.file_named("tessaro.socket", "stale");

    SingleInstance next(folder.path(), "tessaro");
    ASSERT_TRUE(next.becomePrimary(received.handler()));
    EXPECT_TRUE(SingleInstance(folder.path(), "tessaro").handOver("b.tsr", 3000));
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"b.tsr"});
}

TEST_F(SingleInstanceTest, HandingOverWaitsForAPrimaryThatIsStillStarting)
{
    SingleInstance first(folder.path(), "tessaro");
    auto handedOver = std::async(std::launch::async, [&] {
        return SingleInstance(folder.path(), "tessaro").handOver("late.tsr", 5000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(first.becomePrimary(received.handler()));

    EXPECT_TRUE(handedOver.get());
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"late.tsr"});
}

TEST_F(SingleInstanceTest, WithoutAPrimaryHandingOverFailsAtItsTimeout)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SingleInstance(folder.path(), "tessaro").handOver("a.tsr", 200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(SingleInstanceTest, RefusesAnOversizedCommandLine)
{
    SingleInstance first(folder.path(), "tessaro");
    ASSERT_TRUE(first.becomePrimary(received.handler()));

    const auto tooLong = juce::String::repeatedString("x", SingleInstance::maxMessageBytes + 1);
    EXPECT_FALSE(SingleInstance(folder.path(), "tessaro").handOver(tooLong, 3000));
    const auto longest = juce::String::repeatedString("y", SingleInstance::maxMessageBytes);
    EXPECT_TRUE(SingleInstance(folder.path(), "tessaro").handOver(longest, 3000));
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{longest});
}

// A child process of another user connects; only raw system calls after fork.
int hand_over_as_stranger(const juce::File& socketFile)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof(address.sun_path) - 1);
    const auto child = ::fork();
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const auto fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        const char message[] = "/tmp/planted.tsr";
        // The listener may hang up before the message is sent: refused all the same.
        ::send(fd, message, sizeof(message) - 1, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[8];
        ::_exit(::recv(fd, answer, sizeof(answer), 0) > 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstanceTest, IgnoresAProcessOfAnotherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    SingleInstance first(folder.path(), "tessaro");
    ASSERT_TRUE(first.becomePrimary(received.handler()));
    // Opened to everyone, so that only the check of the peer's user stands in the way.
    ::chmod(folder.path().getFullPathName().toRawUTF8(), 0755);
    ::chmod(folder.path().getChildFile("tessaro.socket").getFullPathName().toRawUTF8(), 0666);

    EXPECT_EQ(hand_over_as_stranger(folder.path().getChildFile("tessaro.socket")), 1);
    EXPECT_TRUE(SingleInstance(folder.path(), "tessaro").handOver("mine.tsr", 3000));
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"mine.tsr"});
}
} // namespace
} // namespace orbelane::platform
