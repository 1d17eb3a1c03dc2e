#include "model/juce/SettingsFile.h"

#include "platform/SettingsFile.h"

#include <memory>

namespace orbelane::music
{
namespace
{
std::unique_ptr<juce::ApplicationProperties> make_application_properties()
{
    auto properties = std::make_unique<juce::ApplicationProperties>();
    properties->setStorageParameters(settings_file_options());
    // The common settings would name the same file through the absolute folder name; the
    // user's settings must not fall back to that stale copy of themselves.
    properties->getUserSettings()->setFallbackPropertySet(nullptr);
    return properties;
}
} // namespace

juce::PropertiesFile::Options settings_file_options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tessaro";
    options.filenameSuffix = "settings";
    // JUCE would put the folder into the home folder; given as an absolute path it is used as
    // it stands.
    options.folderName = platform::settings_folder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;
    return options;
}

juce::ApplicationProperties& application_properties()
{
    static const auto properties = make_application_properties();
    return *properties;
}
} // namespace orbelane::music
