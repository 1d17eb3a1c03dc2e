/*
 * Exercises SingleInstance, where the first start of a name becomes primary and later starts hand
 * their command line to it over a socket in a shared folder. It also exercises instance_folder and
 * instance_folder_in, which choose that folder. Received collects the texts a primary's handler is
 * called with, under a mutex, and lets the test thread wait for a count of them. The folder tests
 * drive the choice through environment variables and through scratch folders planted with links,
 * open folders and files of the kind another local user could leave. An instance must call
 * becomePrimary before another can hand over to it.
 */
#include "platform/SingleInstance.h"
#include "platform/TempFolder.h"
#include "tests/platform/PlantedEntries.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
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
    // The returned function captures this, so it must not outlive the Received. Each call appends
    // under the lock and wakes any waiter.
    std::function<void(const juce::String&)> handler()
    {
        return [this](const juce::String& text) {
            const std::scoped_lock lock(mutex);
            texts.push_back(text);
            arrived.notify_all();
        };
    }

    // Returns once count texts have arrived, or after five seconds with whatever is there. A
    // missing text therefore fails the comparison instead of hanging the test.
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
    // Both instances use the same folder and name, and that is what makes them meet.
    SingleInstance first(folder.path(), "tessaro");
    ASSERT_TRUE(first.becomePrimary(received.handler()));

    SingleInstance second(folder.path(), "tessaro");
    // A secondary's handler must never run; the FAIL inside it would report that.
    EXPECT_FALSE(second.becomePrimary([](const juce::String&) { FAIL(); }));
    // A path with spaces and a two-byte UTF-8 character must arrive unchanged. The empty string
    // that follows must arrive too, as its own entry and in order.
    const juce::String withSpacesAndUmlaut(juce::CharPointer_UTF8("/home/someone/Song with spaces \xc3\xbc.tsr"));
    EXPECT_TRUE(second.handOver(withSpacesAndUmlaut, 3000));
    EXPECT_TRUE(second.handOver("", 3000));

    EXPECT_EQ(received.waitFor(2), (std::vector<juce::String>{withSpacesAndUmlaut, ""}));
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheFirstAndAStaleSocketIsReplaced)
{
    {
        // first is destroyed at the closing brace, which must release the lock for next.
        SingleInstance first(folder.path(), "tessaro");
        ASSERT_TRUE(first.becomePrimary([](const juce::String&) {}));
    }
    // As a crashed primary would leave it.
    folder.file_named("tessaro.socket", "stale");

    // next must become primary despite the leftover plain file. The hand-over reaching it shows
    // that a listening socket now stands at that name.
    SingleInstance next(folder.path(), "tessaro");
    ASSERT_TRUE(next.becomePrimary(received.handler()));
    EXPECT_TRUE(SingleInstance(folder.path(), "tessaro").handOver("b.tsr", 3000));
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"b.tsr"});
}

TEST_F(SingleInstanceTest, HandingOverWaitsForAPrimaryThatIsStillStarting)
{
    SingleInstance first(folder.path(), "tessaro");
    // The hand-over starts before any primary listens and keeps trying within its 5000 ms. The 300
    // ms sleep gives it time to find nothing first.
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
    // With no primary, a 200 ms timeout must give false well within the 3 s bound.
    EXPECT_FALSE(SingleInstance(folder.path(), "tessaro").handOver("a.tsr", 200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(SingleInstanceTest, RefusesAnOversizedCommandLine)
{
    SingleInstance first(folder.path(), "tessaro");
    ASSERT_TRUE(first.becomePrimary(received.handler()));

    // Each "x" is one byte, so this is one byte over the limit and is refused. Exactly
    // maxMessageBytes passes and arrives whole.
    const auto tooLong = juce::String::repeatedString("x", SingleInstance::maxMessageBytes + 1);
    EXPECT_FALSE(SingleInstance(folder.path(), "tessaro").handOver(tooLong, 3000));
    const auto longest = juce::String::repeatedString("y", SingleInstance::maxMessageBytes);
    EXPECT_TRUE(SingleInstance(folder.path(), "tessaro").handOver(longest, 3000));
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{longest});
}

// A desktop session and an ssh login of one user differ in their environment; both starts
// must meet the same lock, or two instances write one settings file.
TEST(SingleInstanceFolder, IsTheSameForEverySessionOfTheUser)
{
    // A desktop start has XDG_RUNTIME_DIR set to a private folder. An ssh start has it unset and
    // TMPDIR elsewhere. Both must resolve to the same lock.
    const testing::ScratchFolder scratch;
    const auto runtime = scratch.folder_named("runtime");
    ASSERT_EQ(::chmod(runtime.getFullPathName().toRawUTF8(), 0700), 0);
    const auto elsewhere = scratch.folder_named("tmp");
    // Clears the override so that instance_folder makes its own choice.
    const testing::ScopedEnvironment noChoice("ORBELANE_INSTANCE_FOLDER", std::nullopt);
    // Its own name: a Tessaro of this user may be running.
    const auto name = "instance-test-" + juce::String(::getpid());
    Received received;

    // The lambda limits XDG_RUNTIME_DIR to the desktop instance's construction; the variable is
    // restored before becomePrimary runs.
    auto desktop = [&] {
        const testing::ScopedEnvironment withRuntime("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());
        return std::make_unique<SingleInstance>(instance_folder(), name);
    }();
    ASSERT_TRUE(desktop->becomePrimary(received.handler()));

    const testing::ScopedEnvironment withoutRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const testing::ScopedEnvironment otherTemp("TMPDIR", elsewhere.getFullPathName().toStdString());
    const auto folder = instance_folder();
    {
        SingleInstance ssh(folder, name);
        EXPECT_FALSE(ssh.becomePrimary([](const juce::String&) { FAIL(); }));
        EXPECT_TRUE(ssh.handOver("/home/someone/b.tsr", 3000));
        EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"/home/someone/b.tsr"});
    }
    // Neither variable moved the folder: for effective user 1000 it is /tmp/orbelane-1000,
    // whatever TMPDIR says.
    EXPECT_EQ(folder.getFullPathName(), "/tmp/orbelane-" + juce::String(static_cast<int>(::geteuid())));
    // This is the real /tmp, so the desktop instance is destroyed first and then its lock file is
    // removed.
    desktop.reset();
    folder.getChildFile(name + ".lock").deleteFile();
}

// The folder a test chooses must be this user's private folder: a planted link is refused.
TEST(SingleInstanceFolder, TakesAChosenFolderOnlyWhenItIsPrivateToThisUser)
{
    const testing::ScratchFolder scratch;
    // own is private, open is readable by others, link is a symbolic link to own, and missing does
    // not exist.
    const auto own = scratch.folder_named("own");
    ASSERT_EQ(::chmod(own.getFullPathName().toRawUTF8(), 0700), 0);
    const auto open = scratch.folder_named("open");
    ASSERT_EQ(::chmod(open.getFullPathName().toRawUTF8(), 0755), 0);
    const auto link = scratch.path().getChildFile("link");
    ASSERT_EQ(::symlink(own.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    {
        const testing::ScopedEnvironment chosen("ORBELANE_INSTANCE_FOLDER", own.getFullPathName().toStdString());
        EXPECT_EQ(instance_folder(), own);
    }
    // Each refused folder must throw std::system_error instead of falling back to another place.
    for (const auto& refused : {open, link, scratch.path().getChildFile("missing")})
    {
        const testing::ScopedEnvironment chosen("ORBELANE_INSTANCE_FOLDER", refused.getFullPathName().toStdString());
        EXPECT_THROW(instance_folder(), std::system_error) << refused.getFullPathName();
    }
    // A relative path is refused as well.
    const testing::ScopedEnvironment relative("ORBELANE_INSTANCE_FOLDER", "own");
    EXPECT_THROW(instance_folder(), std::system_error);
}

juce::String per_user_name()
{
    // For example, orbelane-1000 for effective user 1000.
    return "orbelane-" + juce::String(static_cast<int>(::geteuid()));
}

TEST(SingleInstanceFolder, IsThisUsersFolderInTheSharedFolderWhileNobodyElseTookItsName)
{
    const testing::ScratchFolder scratch;
    // 01777 gives the shared folder the sticky, world-writable mode of /tmp. home is 0755 and
    // belongs to this user.
    const auto shared = scratch.folder_named("tmp", 01777);
    const auto home = scratch.folder_named("home", 0755);

    const auto folder = instance_folder_in(shared, home);

    EXPECT_EQ(folder, shared.getChildFile(per_user_name()));
    // The folder is made private. A second call returns the same folder instead of failing on the
    // existing one, and home gains no .cache.
    EXPECT_EQ(testing::permissions_of(folder), 0700u);
    EXPECT_EQ(instance_folder_in(shared, home), folder);
    EXPECT_FALSE(home.getChildFile(".cache").exists());
}

// Anyone can make "orbelane-<uid>" in /tmp before this user does. Tessaro still starts, in a
// place only the user can make, and every later start of the user finds it there.
TEST(SingleInstanceFolder, IsInTheHomeWhenSomethingElseHoldsTheSharedName)
{
    const testing::ScratchFolder scratch;
    const auto elsewhere = scratch.folder_named("elsewhere");
    // Each planted entry gets its own shared and home folders, so no case sees another's
    // leftovers.
    for (const auto& [what, plant] : testing::planted_entries())
    {
        SCOPED_TRACE(what);
        const auto shared = scratch.folder_named(juce::String("tmp-") + what, 01777);
        const auto home = scratch.folder_named(juce::String("home-") + what, 0755);
        const auto planted = shared.getChildFile(per_user_name());
        plant(planted, elsewhere);
        struct stat before{};
        // before records the planted entry's type, mode and owner, so the test can show that
        // instance_folder_in left them as they were.
        ASSERT_EQ(::lstat(planted.getFullPathName().toRawUTF8(), &before), 0);

        const auto folder = instance_folder_in(shared, home);

        EXPECT_EQ(folder, home.getChildFile(".cache/orbelane"));
        EXPECT_EQ(testing::permissions_of(folder), 0700u);
        struct stat after{};
        ASSERT_EQ(::lstat(planted.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // Nothing was created through a link: elsewhere stays empty.
        EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

        Received received;
        SingleInstance first(folder, "tessaro");
        ASSERT_TRUE(first.becomePrimary(received.handler()));
        // Resolving a second time must reach the same fallback folder, and so the first instance.
        SingleInstance second(instance_folder_in(shared, home), "tessaro");
        EXPECT_FALSE(second.becomePrimary([](const juce::String&) { FAIL(); }));
        EXPECT_TRUE(second.handOver("b.tsr", 3000));
        EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"b.tsr"});
    }
}

// The home is no refuge when others can write in it, or when something else holds its name.
TEST(SingleInstanceFolder, RefusesAHomePlaceThatIsNotThisUsersAlone)
{
    const testing::ScratchFolder scratch;
    // Each case spoils the home in a different way, while a plain file already holds the shared
    // name, so both places must be refused.
    const struct
    {
        const char* what;
        std::function<void(const juce::File& home)> spoil;
    } spoiledHomes[] = {
        {"home open to others", [](const juce::File& home) { ::chmod(home.getFullPathName().toRawUTF8(), 0777); }},
        {"home writable by its group",
         [](const juce::File& home) { ::chmod(home.getFullPathName().toRawUTF8(), 0775); }},
        {"cache open to others",
         [](const juce::File& home) {
             const auto cache = home.getChildFile(".cache");
             cache.createDirectory();
             ::chmod(cache.getFullPathName().toRawUTF8(), 0777);
         }},
        {"cache writable by its group",
         [](const juce::File& home) {
             const auto cache = home.getChildFile(".cache");
             cache.createDirectory();
             ::chmod(cache.getFullPathName().toRawUTF8(), 0770);
         }},
        {"link in the cache",
         [&scratch](const juce::File& home) {
             home.getChildFile(".cache").createDirectory();
             scratch.folder_named("elsewhere").createSymbolicLink(home.getChildFile(".cache/orbelane"), false);
         }},
    };
    for (const auto& [what, spoil] : spoiledHomes)
    {
        SCOPED_TRACE(what);
        const auto shared = scratch.folder_named(juce::String("tmp-") + what, 01777);
        shared.getChildFile(per_user_name()).replaceWithText("planted");
        const auto home = scratch.folder_named(juce::String("home-") + what, 0755);
        spoil(home);

        try
        {
            // This call must throw; a returned folder is a failure.
            instance_folder_in(shared, home);
            ADD_FAILURE() << "a folder was taken";
        }
        catch (const std::system_error& error)
        {
            // Both refusals are named, so that the user can mend either.
            EXPECT_THAT(error.what(), ::testing::HasSubstr(per_user_name().toStdString()));
            EXPECT_THAT(error.what(), ::testing::HasSubstr(home.getFullPathName().toStdString()));
        }
    }
}

// A home deep enough makes the socket's path longer than a socket address holds.
TEST_F(SingleInstanceTest, ListensInAFolderWhosePathIsLongerThanASocketAddress)
{
    // 120 characters plus the scratch path and tessaro.socket exceed sun_path, which the next line
    // confirms before the test relies on it.
    const auto deep = folder.folder_named(juce::String::repeatedString("d", 120));
    ASSERT_GT(deep.getChildFile("tessaro.socket").getFullPathName().getNumBytesAsUTF8(), sizeof(sockaddr_un::sun_path));
    SingleInstance first(deep, "tessaro");
    ASSERT_TRUE(first.becomePrimary(received.handler()));
    // The socket exists under its full path, and a hand-over still reaches it.
    EXPECT_TRUE(deep.getChildFile("tessaro.socket").exists());

    EXPECT_TRUE(SingleInstance(deep, "tessaro").handOver("deep.tsr", 3000));
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"deep.tsr"});
}

// A child process of another user connects; only raw system calls after fork.
int hand_over_as_stranger(const juce::File& socketFile)
{
    // The address is built before the fork so that the child makes only raw system calls. strncpy
    // leaves the last byte zero.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof(address.sun_path) - 1);
    const auto child = ::fork();
    if (child == 0)
    {
        // Exit codes tell the parent where the child stopped: 2 when changing user failed, 3 when
        // connect failed, 1 when no byte came back, 0 when one did.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const auto fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        const char message[] = "/tmp/planted.tsr";
        // The listener may hang up before the message is sent: refused all the same.
        ::send(fd, message, sizeof(message) - 1, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        // recv returning zero or an error, with no bytes, leads to exit 1, which is the outcome
        // the test expects.
        char answer[8];
        ::_exit(::recv(fd, answer, sizeof(answer), 0) > 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Returns -1 when the child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstanceTest, IgnoresAProcessOfAnotherUser)
{
    // Changing user needs root, so the test is skipped otherwise.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    SingleInstance first(folder.path(), "tessaro");
    ASSERT_TRUE(first.becomePrimary(received.handler()));
    // Opened to everyone, so that only the check of the peer's user stands in the way.
    ::chmod(folder.path().getFullPathName().toRawUTF8(), 0755);
    ::chmod(folder.path().getChildFile("tessaro.socket").getFullPathName().toRawUTF8(), 0666);

    // 1 means the stranger connected but got nothing back, so the refusal came from the check on
    // the peer's user, not from file permissions. The primary still serves its own user
    // afterwards.
    EXPECT_EQ(hand_over_as_stranger(folder.path().getChildFile("tessaro.socket")), 1);
    EXPECT_TRUE(SingleInstance(folder.path(), "tessaro").handOver("mine.tsr", 3000));
    EXPECT_EQ(received.waitFor(1), std::vector<juce::String>{"mine.tsr"});
}
} // namespace
} // namespace orbelane::platform
