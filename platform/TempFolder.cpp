#include "platform/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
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

// A folder in which only this user (or root) can add or rename entries. A link is followed:
// only the folder it leads to matters.
bool is_closed_to_others(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
           && (info.st_uid == geteuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void require_closed_to_others(const std::string& path)
{
    if (!is_closed_to_others(path))
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                path + " is not a folder closed to other users");
}

// ".cache/orbelane" in home: nobody else can make an entry there, so it is free or this user's.
juce::File private_folder_in_home(const std::string& home)
{
    require_closed_to_others(home);
    const auto cache = home + "/.cache";
    if (mkdir(cache.c_str(), privateMode) != 0 && errno != EEXIST)
        throw_errno("cannot create " + cache);
    require_closed_to_others(cache);
    return private_subfolder(cache, "orbelane");
}

// What an error says before the text of its code, which a new error with that code adds again.
std::string reason_without_error_text(const std::system_error& error)
{
    const std::string text = error.what();
    const auto errorText = ": " + error.code().message();
    return text.ends_with(errorText) ? text.substr(0, text.size() - errorText.size()) : text;
}

// The home folder of this user's account, the same for every session; $HOME only when the
// account has none.
std::string home_of_this_user()
{
    const auto suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            "this user has no home folder");
}

// "orbelane-<uid>" in the folder that sharedFolder() names, made if missing, or, when that is
// refused, ".cache/orbelane" in the folder that home() names; home() is asked only then.
template <typename SharedFolder, typename Home>
juce::File per_user_folder(const SharedFolder& sharedFolder, const Home& home)
{
    try
    {
        return private_subfolder(sharedFolder(), per_user_name());
    }
    catch (const std::system_error& sharedRefused)
    {
        try
        {
            return private_folder_in_home(home());
        }
        catch (const std::system_error& homeRefused)
        {
            throw std::system_error(homeRefused.code(), sharedRefused.what() + std::string("; ")
                                                            + reason_without_error_text(homeRefused));
        }
    }
}

// The system's temporary folder; a $TMPDIR that names no folder throws.
std::string system_temp_folder()
{
    return std::filesystem::temp_directory_path().string();
}

template <typename Home>
juce::File temp_folder_with_home(const Home& home)
{
    if (const auto runtime = runtime_folder())
        return private_subfolder(*runtime, "orbelane");
    // One folder per user, found again by every process, so that nothing piles up.
    return per_user_folder(system_temp_folder, home);
}
} // namespace

juce::File temp_folder()
{
    return temp_folder_with_home(home_of_this_user);
}

juce::File temp_folder(const juce::File& home)
{
    return temp_folder_with_home([&home] { return home.getFullPathName().toStdString(); });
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
    return instance_folder_in(juce::File(fixedSharedFolder), juce::File(home_of_this_user()));
}

juce::File instance_folder_in(const juce::File& sharedFolder, const juce::File& home)
{
    return per_user_folder([&sharedFolder] { return sharedFolder.getFullPathName().toStdString(); },
                           [&home] { return home.getFullPathName().toStdString(); });
}
} // namespace orbelane::platform
