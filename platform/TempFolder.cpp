#include "platform/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace orbelane::platform
{
namespace
{
constexpr mode_t privateMode = S_IRWXU;
// Where every process of the user looks, whatever its environment.
constexpr const char* fixedSharedFolder = "/tmp";

[[noreturn]] void throw_errno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

bool is_private_folder_of_this_user(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
           && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// $XDG_RUNTIME_DIR when it is set, absolute and a folder that only this user can enter.
std::optional<std::string> runtime_folder()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || value[0] != '/' || !is_private_folder_of_this_user(value))
        return std::nullopt;
    return std::string(value);
}

// The folder name in parent, made private to this user if missing. An entry that someone
// else planted there (a link, a file, another user's folder, one open to others) is refused.
juce::File private_subfolder(const std::string& parent, const std::string& name)
{
    const auto path = parent + "/" + name;
    if (mkdir(path.c_str(), privateMode) != 0 && errno != EEXIST)
        throw_errno("cannot create " + path);
    if (!is_private_folder_of_this_user(path))
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                path + " is not a private folder of this user");
    return juce::File(path);
}

std::string per_user_name()
{
    return "orbelane-" + std::to_string(geteuid());
}
} // namespace

juce::File temp_folder()
{
    if (const auto runtime = runtime_folder())
        return private_subfolder(*runtime, "orbelane");
    // One folder per user, found again by every process, so that nothing piles up.
    return private_subfolder(std::filesystem::temp_directory_path().string(), per_user_name());
}

juce::File instance_folder()
{
    if (const char* chosen = std::getenv("ORBELANE_INSTANCE_FOLDER"); chosen != nullptr && chosen[0] != '\0')
    {
        if (chosen[0] != '/' || !is_private_folder_of_this_user(chosen))
            throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                    std::string(chosen) + " is not a private folder of this user");
        return juce::File(chosen);
    }
    return private_subfolder(fixedSharedFolder, per_user_name());
}
} // namespace orbelane::platform
