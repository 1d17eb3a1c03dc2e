/*
 * Checks the JUCE PropertiesFile options for the user's settings and the shared
 * application_properties object built from them. The first test reads each option field. The
 * second points XDG_CONFIG_HOME at a scratch folder before the shared object is first used, so its
 * settings file resolves there. It then writes a value, saves, and reads the file back as XML and
 * through a fresh PropertiesFile.
 */
#include "model/juce/SettingsFile.h"

#include "platform/SettingsFile.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orbelane::music
{
namespace
{
TEST(ApplicationProperties, OptionsNameTessarosXmlFileInThePlatformsSettingsFolder)
{
    const auto options = settings_file_options();
    EXPECT_EQ(options.applicationName, "Tessaro");
    EXPECT_EQ(options.filenameSuffix, "settings");
    EXPECT_EQ(options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE(options.commonToAllUsers);
    EXPECT_FALSE(options.ignoreCaseOfKeyNames);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(options.processLock, nullptr);
    // The default file from the options must be the path that platform::settings_file gives.
    EXPECT_EQ(options.getDefaultFile(), platform::settings_file());
}

// Each test runs in a process of its own, so the settings object is made here first, after
// the configuration folder was moved to a scratch folder.
TEST(ApplicationProperties, KeepsValuesInTheUsersSettingsFile)
{
    const auto scratch = orbelane::testing::unique_temp_folder("settings-file-test");
    const auto* previous = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv, because the string getenv returned may be overwritten by
    // a later setenv.
    const std::string restore = previous != nullptr ? previous : "";
    setenv("XDG_CONFIG_HOME", scratch.getFullPathName().toRawUTF8(), 1);

    auto* settings = application_properties().getUserSettings();
    const auto expectedFile = scratch.getChildFile("orbelane").getChildFile("Tessaro.settings");
    // The file sits in a subfolder under the configuration folder, with the application name and
    // the "settings" suffix.
    EXPECT_EQ(settings->getFile(), expectedFile);
    // Every call returns the same object.
    EXPECT_EQ(&application_properties(), &application_properties());

    // The recent project paths are stored as one string joined by newlines.
    settings->setValue("recent_projects", "/a/one.tsr\n/b/two.tsr");
    ASSERT_TRUE(settings->saveIfNeeded());
    const auto xml = juce::parseXML(expectedFile);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PROPERTIES");
    juce::PropertiesFile reread(expectedFile, settings_file_options());
    EXPECT_EQ(reread.getValue("recent_projects"), "/a/one.tsr\n/b/two.tsr");
    // Key names are case sensitive because ignoreCaseOfKeyNames is false, so a differently cased
    // key isn't found.
    EXPECT_FALSE(reread.containsKey("Recent_Projects"));

    // The variable is restored if it was set before and removed otherwise, so the environment ends
    // as it started.
    if (previous != nullptr)
        setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    scratch.deleteRecursively();
}
} // namespace
} // namespace orbelane::music
