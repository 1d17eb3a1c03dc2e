#include "tests/platform/PlantedEntries.h"

#include <sys/stat.h>
#include <unistd.h>

namespace orbelane::testing
{
const std::vector<PlantedEntry>& planted_entries()
{
    static const std::vector<PlantedEntry> entries{
        {"symbolic link to a folder open to others",
         [](const juce::File& entry, const juce::File& elsewhere) {
             chmod(elsewhere.getFullPathName().toRawUTF8(), 0755);
             elsewhere.createSymbolicLink(entry, false);
         }},
        // Anyone can point a link at this user's own folders: it is refused for being a link.
        {"symbolic link to a private folder of this user",
         [](const juce::File& entry, const juce::File& elsewhere) {
             chmod(elsewhere.getFullPathName().toRawUTF8(), 0700);
             elsewhere.createSymbolicLink(entry, false);
         }},
        {"plain file", [](const juce::File& entry, const juce::File&) { entry.replaceWithText("x"); }},
        {"folder open to others",
         [](const juce::File& entry, const juce::File&) {
             entry.createDirectory();
             chmod(entry.getFullPathName().toRawUTF8(), 0777);
         }},
        // Only this user may reach the files in it, not the folder's group.
        {"folder open to its group",
         [](const juce::File& entry, const juce::File&) {
             entry.createDirectory();
             chmod(entry.getFullPathName().toRawUTF8(), 0770);
         }},
        {"folder of another user",
         [](const juce::File& entry, const juce::File&) {
             entry.createDirectory();
             chmod(entry.getFullPathName().toRawUTF8(), 0700);
             // Only a privileged test run can give a folder away; otherwise the case is the
             // open folder's again.
             if (chown(entry.getFullPathName().toRawUTF8(), geteuid() + 1, static_cast<gid_t>(-1)) != 0)
                 chmod(entry.getFullPathName().toRawUTF8(), 0777);
         }},
    };
    return entries;
}
} // namespace orbelane::testing
