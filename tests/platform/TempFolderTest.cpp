/*
 * Tests where temp_folder puts the program's private folder and when it refuses. The first choice
 * is an "orbelane" folder in XDG_RUNTIME_DIR when that variable names an absolute, existing folder
 * closed to others. Next comes "orbelane-" plus the effective user id inside TMPDIR, and last
 * ".cache/orbelane" under the home passed in. Each test points the variables at a scratch folder
 * through ScopedEnvironment, which puts them back when it goes out of scope. Each checks that the
 * folder handed back has mode 0700 and that a second call gives the same path. planted_entries
 * yields pairs of a name and a function that puts some entry at a path, given a folder called
 * elsewhere.
 */
#include "platform/TempFolder.h"
#include "tests/platform/PlantedEntries.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <system_error>

#include <unistd.h>

#include <sys/stat.h>

namespace orbelane::platform
{
namespace
{
using testing::permissions_of;
using testing::planted_entries;
using testing::ScopedEnvironment;
using testing::ScratchFolder;

TEST(TempFolder, IsOrbelaneInsideAPrivateRuntimeFolder)
{
    const ScratchFolder scratch;
    // Mode 0700 makes this a runtime folder that temp_folder accepts.
    const auto runtime = scratch.folder_named("runtime", 0700);
    const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());

    const auto folder = temp_folder();

    EXPECT_EQ(folder, runtime.getChildFile("orbelane"));
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(permissions_of(folder), 0700u);
    // A second call finds the folder the first one made and returns it, rather than failing on the
    // existing entry or making another.
    EXPECT_EQ(temp_folder(), folder);
}

juce::String shared_folder_name()
{
    // Builds the same name temp_folder gives the per-user folder in TMPDIR, for example
    // "orbelane-1000" for effective uid 1000.
    return "orbelane-" + juce::String(static_cast<int>(geteuid()));
}

// One folder per user, reused by every process, instead of a new one that nobody removes.
TEST(TempFolder, FallsBackToThisUsersFolderInTheSharedTempFolder)
{
    const ScratchFolder scratch;
    const auto shared = scratch.folder_named("shared");
    const ScopedEnvironment tmpdir("TMPDIR", shared.getFullPathName().toStdString());
    auto openRuntime = scratch.folder_named("open-runtime");
    // Opening the folder to others (0755) makes it unusable as a runtime folder, though it exists
    // and is absolute.
    chmod(openRuntime.getFullPathName().toRawUTF8(), 0755);

    // Five unusable values: unset, empty, relative, naming nothing, and open to others. Each pass
    // must land in TMPDIR.
    const std::optional<std::string> unusableRuntimes[] = {
        std::nullopt,
        "",
        "relative/runtime",
        scratch.path().getChildFile("missing").getFullPathName().toStdString(),
        openRuntime.getFullPathName().toStdString(),
    };
    for (const auto& runtime : unusableRuntimes)
    {
        SCOPED_TRACE(runtime.value_or("(unset)"));
        // std::nullopt is the unset case, which SCOPED_TRACE shows as "(unset)".
        const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime);

        const auto folder = temp_folder();

        EXPECT_EQ(folder, shared.getChildFile(shared_folder_name()));
        EXPECT_TRUE(folder.isDirectory());
        EXPECT_EQ(permissions_of(folder), 0700u);
    }
    // All five passes reuse one folder. A new folder per call would leave more than one entry in
    // shared.
    EXPECT_EQ(shared.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    // The runtime folder that was open to others is passed over, not written into.
    EXPECT_FALSE(openRuntime.getChildFile("orbelane").exists());
}

TEST(TempFolder, RefusesAnOrbelaneEntryThatIsNotAPrivateFolder)
{
    const ScratchFolder scratch;
    const auto elsewhere = scratch.folder_named("elsewhere");
    for (const auto& [what, plant] : planted_entries())
    {
        SCOPED_TRACE(what);
        // A fresh runtime folder per kind of entry, so what one pass plants cannot affect the
        // next.
        const auto runtime = scratch.folder_named(juce::String("runtime-") + what, 0700);
        plant(runtime.getChildFile("orbelane"), elsewhere);
        const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());

        // Whatever kind of entry sits at runtime/orbelane, temp_folder throws rather than using it
        // or falling back to TMPDIR.
        EXPECT_THROW(temp_folder(), std::system_error);
    }
}

// Another local user took the name in /tmp first: the piano's SoundFont and the clip still
// have a place, one that only this user can make, and the planted entry is left alone.
TEST(TempFolder, IsInTheHomeWhenSomethingElseHoldsTheSharedName)
{
    const ScratchFolder scratch;
    const auto elsewhere = scratch.folder_named("elsewhere");
    // With no runtime folder, the choice is between TMPDIR and the home.
    const ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
    for (const auto& [what, plant] : planted_entries())
    {
        SCOPED_TRACE(what);
        // 01777 is the sticky, world-writable mode of a shared temp folder, where someone else can
        // create the per-user name first.
        const auto shared = scratch.folder_named(juce::String("shared-") + what, 01777);
        const auto home = scratch.folder_named(juce::String("home-") + what, 0755);
        const ScopedEnvironment tmpdir("TMPDIR", shared.getFullPathName().toStdString());
        const auto planted = shared.getChildFile(shared_folder_name());
        plant(planted, elsewhere);
        struct stat before{};
        // lstat rather than stat records the planted entry's own mode and owner, not those of
        // anything it points to.
        ASSERT_EQ(lstat(planted.getFullPathName().toRawUTF8(), &before), 0);

        // With the shared name taken, the home passed in is used, giving home/.cache/orbelane.
        const auto folder = temp_folder(home);

        EXPECT_EQ(folder, home.getChildFile(".cache/orbelane"));
        EXPECT_EQ(permissions_of(folder), 0700u);
        EXPECT_EQ(temp_folder(home), folder);
        struct stat after{};
        ASSERT_EQ(lstat(planted.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // Nothing appeared in elsewhere, so no planted entry was written through.
        EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    }
}

TEST(TempFolder, IsInTheHomeWhenTmpdirNamesNoFolder)
{
    const ScratchFolder scratch;
    const ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
    const auto home = scratch.folder_named("home", 0755);
    // TMPDIR naming nothing and TMPDIR naming a regular file. Both must lead to the home.
    const std::string unusable[] = {
        scratch.path().getChildFile("missing").getFullPathName().toStdString(),
        scratch.file_named("file").getFullPathName().toStdString(),
    };
    for (const auto& tmpdir : unusable)
    {
        SCOPED_TRACE(tmpdir);
        const ScopedEnvironment chosen("TMPDIR", tmpdir);

        EXPECT_EQ(temp_folder(home), home.getChildFile(".cache/orbelane"));
    }
    // temp_folder does not create the TMPDIR that names nothing.
    EXPECT_FALSE(scratch.path().getChildFile("missing").exists());
}

TEST(TempFolder, RefusesAHomeOpenToOthersAndNamesBothPlaces)
{
    const ScratchFolder scratch;
    const ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
    const auto shared = scratch.folder_named("shared", 01777);
    const ScopedEnvironment tmpdir("TMPDIR", shared.getFullPathName().toStdString());
    // A regular file holds the shared name and the home is 0777, so neither place can be used and
    // the call must throw.
    shared.getChildFile(shared_folder_name()).replaceWithText("planted");
    const auto home = scratch.folder_named("home", 0777);

    try
    {
        temp_folder(home);
        // Reached only if temp_folder returned instead of throwing.
        ADD_FAILURE() << "a folder was taken";
    }
    catch (const std::system_error& error)
    {
        // The message carries both refused places: the shared folder's name and the home's full
        // path.
        EXPECT_THAT(error.what(), ::testing::HasSubstr(shared_folder_name().toStdString()));
        EXPECT_THAT(error.what(), ::testing::HasSubstr(home.getFullPathName().toStdString()));
    }
    // A refused home gets nothing created in it, not even .cache.
    EXPECT_FALSE(home.getChildFile(".cache").exists());
}
} // namespace
} // namespace orbelane::platform
