/*
 * Gives a test a uniquely named temporary folder, with helpers that make sub-folders and files
 * inside it, and deletes the folder recursively when the object is destroyed.
 */
#include "tests/platform/ScratchFolder.h"
#include "tests/support/UniqueTempFolder.h"

#include <sys/stat.h>

namespace orbelane::testing
{
ScratchFolder::ScratchFolder()
    : folder(unique_temp_folder("tessaro-test"))
{
}

ScratchFolder::~ScratchFolder()
{
    // false means symbolic links inside are not followed, so their targets are left alone.
    folder.deleteRecursively(false);
}

juce::File ScratchFolder::folder_named(const juce::String& name) const
{
    auto sub = folder.getChildFile(name);
    sub.createDirectory();
    return sub;
}

juce::File ScratchFolder::folder_named(const juce::String& name, mode_t mode) const
{
    auto sub = folder_named(name);
    // chmod sets the bits exactly, whatever the umask allowed at creation.
    chmod(sub.getFullPathName().toRawUTF8(), mode);
    return sub;
}

juce::File ScratchFolder::file_named(const juce::String& name, const juce::String& text) const
{
    auto file = folder.getChildFile(name);
    // Makes the parent first, so that names such as bin/xdg-open work.
    file.getParentDirectory().createDirectory();
    file.replaceWithText(text, false, false, "\n");
    return file;
}

mode_t permissions_of(const juce::File& file)
{
    struct stat info{};
    // lstat describes a link itself. The mask keeps the permission, setuid, setgid and sticky bits
    // and drops the file type. A failed lstat leaves info zeroed, which gives 0.
    lstat(file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}
} // namespace orbelane::testing
