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

juce::File private_subfolder(const std::string& parent)
{
    const auto path = parent + "/orbelane";
    if (mkdir(path.c_str(), privateMode) != 0 && errno != EEXIST)
        throw_errno("cannot create " + path);
    if (!is_private_folder_of_this_user(path))
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                path + " is not a private folder of this user");
    return juce::File(path);
}

juce::File random_folder_in_shared_temp()
{
    auto pattern = (std::filesystem::temp_directory_path() / "orbelane-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw_errno("cannot create a folder like " + pattern);
    return juce::File(pattern);
}
} // namespace

juce::File temp_folder()
{
    if (const auto runtime = runtime_folder())
        return private_subfolder(*runtime);
    static const juce::File folder = random_folder_in_shared_temp();
    return folder;
}
} // namespace orbelane::platform
