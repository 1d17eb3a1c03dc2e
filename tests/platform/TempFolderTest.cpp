#include "platform/TempFolder.h"
#include "tests/platform/PlantedEntries.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/ScratchFolder.h"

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

juce::File private_folder(const ScratchFolder& scratch, const juce::String& name)
{
    auto folder = scratch.folder_named(name);
    chmod(folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

TEST(TempFolder, IsOrbelaneInsideAPrivateRuntimeFolder)
{
    const ScratchFolder scratch;
    const auto runtime = private_folder(scratch, "runtime");
    const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());

    const auto folder = temp_folder();

    EXPECT_EQ(folder, runtime.getChildFile("orbelane"));
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(permissions_of(folder), 0700u);
    EXPECT_EQ(temp_folder(), folder);
}

juce::String shared_folder_name()
{
    return "orbelane-" + juce::String(static_cast<int>(geteuid()));
}

// One folder per user, reused by every process, instead of a new one that nobody removes.
TEST(TempFolder, FallsBackToThisUsersFolderInTheSharedTempFolder)
{
    const ScratchFolder scratch;
    const auto shared = scratch.folder_named("shared");
    const ScopedEnvironment tmpdir("TMPDIR", shared.getFullPathName().toStdString());
    auto openRuntime = scratch.folder_named("open-runtime");
    chmod(openRuntime.getFullPathName().toRawUTF8(), 0755);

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
        const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime);

        const auto folder = temp_folder();

        EXPECT_EQ(folder, shared.getChildFile(shared_folder_name()));
        EXPECT_TRUE(folder.isDirectory());
        EXPECT_EQ(permissions_of(folder), 0700u);
    }
    EXPECT_EQ(shared.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    EXPECT_FALSE(openRuntime.getChildFile("orbelane").exists());
}

TEST(TempFolder, RefusesAnOrbelaneEntryThatIsNotAPrivateFolder)
{
    const ScratchFolder scratch;
    const auto elsewhere = scratch.folder_named("elsewhere");
    for (const auto& [what, plant] : planted_entries())
    {
        SCOPED_TRACE(what);
        const auto runtime = private_folder(scratch, juce::String("runtime-") + what);
        plant(runtime.getChildFile("orbelane"), elsewhere);
        const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());

        EXPECT_THROW(temp_folder(), std::system_error);
    }
}

TEST(TempFolder, RefusesAnEntryInTheSharedTempFolderThatIsNotThisUsersPrivateFolder)
{
    const ScratchFolder scratch;
    const auto elsewhere = scratch.folder_named("elsewhere");
    const ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
    for (const auto& [what, plant] : planted_entries())
    {
        SCOPED_TRACE(what);
        const auto shared = scratch.folder_named(juce::String("shared-") + what);
        const ScopedEnvironment tmpdir("TMPDIR", shared.getFullPathName().toStdString());
        plant(shared.getChildFile(shared_folder_name()), elsewhere);

        EXPECT_THROW(temp_folder(), std::system_error);
        EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    }
}
} // namespace
} // namespace orbelane::platform
