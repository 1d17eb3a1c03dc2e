/*
 * Tests the SoundFont listing. Only regular files directly in the folder count, and only when the
 * name ends in .sf2 in any case. The list is sorted by name without regard to case. A missing or
 * empty folder gives an empty list, and the default folder holds TimGM6mb.sf2.
 */
#include "platform/SoundfontFolder.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

namespace orbelane::platform
{
namespace
{
using testing::ScratchFolder;

TEST(SoundfontFolder, ListsTheFilesEndingInSf2InAnyCaseSortedByName)
{
    const ScratchFolder scratch;
    for (const auto* name : {"c.Sf2", "notes.txt", "a.sf2", "sf2", "x.sf2.bak", "B.SF2", "inner/d.sf2"})
        scratch.file_named(name);
    scratch.folder_named("folder.sf2");

    // B.SF2 sorts between a.sf2 and c.Sf2, so case is ignored in the order. The entries sf2,
    // x.sf2.bak, notes.txt, the nested d.sf2 and the folder folder.sf2 all stay out.
    EXPECT_EQ(soundfont_file_names(scratch.path()), juce::StringArray("a.sf2", "B.SF2", "c.Sf2"));
}

TEST(SoundfontFolder, ListsNothingForAMissingOrEmptyFolder)
{
    const ScratchFolder scratch;
    EXPECT_TRUE(soundfont_file_names(scratch.path()).isEmpty());
    EXPECT_TRUE(soundfont_file_names(scratch.path().getChildFile("missing")).isEmpty());
}

TEST(SoundfontFolder, DefaultIsTheSystemFolderWhereSoundFontPackagesInstall)
{
    EXPECT_TRUE(soundfont_file_names(default_soundfont_folder()).contains("TimGM6mb.sf2"));
}
} // namespace
} // namespace orbelane::platform
