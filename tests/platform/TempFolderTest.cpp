#include "platform/TempFolder.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <system_error>

#include <sys/stat.h>

namespace orbelane::platform
{
namespace
{
using testing::ScopedEnvironment;
using testing::ScratchFolder;

mode_t permissions_of(const juce::File& file)
{
    struct stat info{};
    lstat(file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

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

// Everything here runs in one process: the shared-folder fallback is made once per process.
TEST(TempFolder, FallsBackToAFolderOfRandomNameInTheSharedTempFolder)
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

        EXPECT_EQ(folder.getParentDirectory(), shared);
        EXPECT_TRUE(folder.getFileName().startsWith("orbelane-"));
        EXPECT_NE(folder.getFileName(), "orbelane-XXXXXX");
        EXPECT_TRUE(folder.isDirectory());
        EXPECT_EQ(permissions_of(folder), 0700u);
    }
    EXPECT_FALSE(openRuntime.getChildFile("orbelane").exists());
}

TEST(TempFolder, RefusesAnOrbelaneEntryThatIsNotAPrivateFolder)
{
    const ScratchFolder scratch;
    const auto elsewhere = scratch.folder_named("elsewhere");
    struct Case
    {
        const char* what;
        std::function<void(const juce::File&)> plant;
    };
    const Case cases[] = {
        {"symbolic link to a folder",
         [&](const juce::File& entry) { elsewhere.createSymbolicLink(entry, false); }},
        {"plain file", [](const juce::File& entry) { entry.replaceWithText("x"); }},
        {"folder open to others",
         [](const juce::File& entry) {
             entry.createDirectory();
             chmod(entry.getFullPathName().toRawUTF8(), 0777);
         }},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        const auto runtime = private_folder(scratch, juce::String("runtime-") + testCase.what);
        testCase.plant(runtime.getChildFile("orbelane"));
        const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());

        EXPECT_THROW(temp_folder(), std::system_error);
    }
}
} // namespace
} // namespace orbelane::platform
