#include "ComposeCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "storage/FindDirectory.h"
#include "storage/Path.h"

bool XlibTakesUserComposeCache()
{
    return geteuid() != 0 && getuid() == geteuid() && getgid() == getegid();
}

std::string ComposeCacheFolder()
{
    if (std::getenv("XCOMPOSECACHE") != nullptr)
        return "";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        struct stat info;
        if (stat((std::string(home) + "/.compose-cache").c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return "";
    }
    BPath cache;
    if (find_directory(B_USER_CACHE_DIRECTORY, &cache) != B_OK)
        return "";
    std::string folder = std::string(cache.Path()) + "/ruxel-ti-bopp/compose";
    return create_directory(folder.c_str()) == B_OK ? folder : "";
}

ComposeCacheOffer::ComposeCacheOffer()
{
    if (!XlibTakesUserComposeCache())
        return;
    std::string folder = ComposeCacheFolder();
    fOffered = !folder.empty() && setenv("XCOMPOSECACHE", folder.c_str(), 1) == 0;
}

ComposeCacheOffer::~ComposeCacheOffer()
{
    if (fOffered)
        unsetenv("XCOMPOSECACHE");
}
