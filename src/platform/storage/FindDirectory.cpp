#include "storage/FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "storage/Path.h"
#include "storage/StorageDefs.h"

namespace {

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// $HOME, else the account's home from the password database.
bool HomeDirectory(std::string* home)
{
    const char* variable = getenv("HOME");
    if (IsAbsolute(variable)) {
        *home = variable;
        return true;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr
        || !IsAbsolute(result->pw_dir))
        return false;
    *home = result->pw_dir;
    return true;
}

}  // namespace

status_t create_directory(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    std::string full(path);
    // Walk the components so that every missing parent is made too.
    for (size_t position = 1; position <= full.size(); position++) {
        if (position != full.size() && full[position] != '/')
            continue;
        std::string prefix = full.substr(0, position);
        if (mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        return StatusFromErrno(errno);
    }
    struct stat info;
    if (stat(path, &info) != 0)
        return StatusFromErrno(errno);
    return S_ISDIR(info.st_mode) ? status_t(B_OK) : status_t(B_NOT_A_DIRECTORY);
}

status_t find_directory(directory_which which, BPath* path, bool createIt)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    const char* variable = nullptr;
    const char* fallback = nullptr;
    switch (which) {
        case B_COMMON_SETTINGS_DIRECTORY:
            variable = "XDG_CONFIG_HOME";
            fallback = ".config";
            break;
        case B_USER_CACHE_DIRECTORY:
            variable = "XDG_CACHE_HOME";
            fallback = ".cache";
            break;
        default:
            path->Unset();
            return B_BAD_VALUE;
    }
    // A relative path in the variable is invalid by the XDG rules and ignored.
    std::string directory;
    const char* chosen = getenv(variable);
    if (IsAbsolute(chosen)) {
        directory = chosen;
    } else {
        std::string home;
        if (!HomeDirectory(&home)) {
            path->Unset();
            return B_ENTRY_NOT_FOUND;
        }
        directory = home + (home.back() == '/' ? "" : "/") + fallback;
    }
    if (createIt) {
        status_t status = create_directory(directory.c_str());
        if (status != B_OK) {
            path->Unset();
            return status;
        }
    }
    return path->SetTo(directory.c_str());
}
