#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ComposeCache.h"
#include "storage/FindDirectory.h"
#include "temporary_folder.h"

namespace {

class ComposeCache : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fFolder.Path().empty());
        setenv("HOME", (fFolder / "home").c_str(), 1);
        unsetenv("XDG_CACHE_HOME");
        unsetenv("XCOMPOSECACHE");
    }
    void TearDown() override { unsetenv("XCOMPOSECACHE"); }

    TemporaryFolder fFolder;
};

TEST_F(ComposeCache, OffersItsOwnFolderOnlyWhereTheUserChoseNone)
{
    struct Case {
        const char* name;
        const char* composeCache;  // XCOMPOSECACHE, null: unset
        const char* cacheHome;     // XDG_CACHE_HOME, null: unset
        const char* inHome;        // what ~/.compose-cache is: "folder", "file" or null
        std::string expected;
    };
    const Case cases[] = {
        {"the cache folder's rules", nullptr, nullptr, nullptr, fFolder / "home/.cache/ruxel-ti-bopp/compose"},
        {"XDG_CACHE_HOME", nullptr, "/CACHE", nullptr, fFolder / "xdg/ruxel-ti-bopp/compose"},
        {"XCOMPOSECACHE is the user's", "/elsewhere", nullptr, nullptr, ""},
        {"even when empty", "", nullptr, nullptr, ""},
        {"Xlib takes ~/.compose-cache itself", nullptr, nullptr, "folder", ""},
        {"a file by that name is no folder", nullptr, nullptr, "file", fFolder / "home/.cache/ruxel-ti-bopp/compose"},
        {"nowhere to make one", nullptr, "/BLOCKED", nullptr, ""},
    };
    std::ofstream(fFolder / "blocked") << "a file where a folder should be";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(fFolder / "home");
        std::filesystem::remove_all(fFolder / "xdg");
        ASSERT_EQ(create_directory((fFolder / "home").c_str()), B_OK);

        if (c.inHome != nullptr && std::string(c.inHome) == "folder") {
            ASSERT_EQ(create_directory((fFolder / "home/.compose-cache").c_str()), B_OK);
        }
        if (c.inHome != nullptr && std::string(c.inHome) == "file")
            std::ofstream(fFolder / "home/.compose-cache") << "";
        if (c.composeCache != nullptr)
            setenv("XCOMPOSECACHE", c.composeCache, 1);
        else
            unsetenv("XCOMPOSECACHE");
        if (c.cacheHome == nullptr)
            unsetenv("XDG_CACHE_HOME");
        else if (std::string(c.cacheHome) == "/CACHE")
            setenv("XDG_CACHE_HOME", (fFolder / "xdg").c_str(), 1);
        else
            setenv("XDG_CACHE_HOME", (fFolder / "blocked").c_str(), 1);

        std::string folder = ComposeCacheFolder();
        EXPECT_EQ(folder, c.expected);
        if (!folder.empty()) {
            struct stat info;
            ASSERT_EQ(stat(folder.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

TEST_F(ComposeCache, TheOfferEndsWithItsScope)
{
    {
        ComposeCacheOffer offer;
        const char* offered = std::getenv("XCOMPOSECACHE");
        // Root's Xlib would not look, so nothing is offered there.
        if (XlibTakesUserComposeCache()) {
            ASSERT_NE(offered, nullptr);
            EXPECT_EQ(std::string(offered), fFolder / "home/.cache/ruxel-ti-bopp/compose");
        } else {
            EXPECT_EQ(offered, nullptr);
        }
    }
    EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);

    // A folder the user named stays in place.
    setenv("XCOMPOSECACHE", "/theirs", 1);
    {
        ComposeCacheOffer offer;
    }
    ASSERT_NE(std::getenv("XCOMPOSECACHE"), nullptr);
    EXPECT_EQ(std::string(std::getenv("XCOMPOSECACHE")), "/theirs");
}

}  // namespace
