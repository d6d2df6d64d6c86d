/*
 * Checks which folders find_directory gives for settings and cache, when it creates them, and what
 * a failure leaves in the BPath. The fixture points HOME into a temporary folder and clears both
 * XDG variables, so the defaults can be compared with paths below that folder. The environment is
 * the input here: a test changes a variable, calls the function, then compares the path or looks
 * at the disk with stat.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "storage/FindDirectory.h"
#include "storage/Path.h"
#include "storage/StorageDefs.h"
#include "temporary_folder.h"

namespace {

class FindDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fFolder.Path().empty());
        setenv("HOME", (fFolder / "home").c_str(), 1);
        // The environment belongs to the whole process, so a value from the caller's shell or an
        // earlier test would otherwise hide the defaults below HOME.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CACHE_HOME");
    }

    TemporaryFolder fFolder;
};

TEST_F(FindDirectory, FollowsTheEnvironmentAtEveryCall)
{
    struct Case {
        const char* name;
        directory_which which;
        const char* variable;
        const char* value;  // null: unset
        std::string expected;
    };
    const Case cases[] = {
        {"absolute XDG_CONFIG_HOME",
         B_COMMON_SETTINGS_DIRECTORY,
         "XDG_CONFIG_HOME",
         "/somewhere/config",
         "/somewhere/config"},
        {"unset XDG_CONFIG_HOME", B_COMMON_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", nullptr, fFolder / "home/.config"},
        {"empty XDG_CONFIG_HOME", B_COMMON_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "", fFolder / "home/.config"},
        {"relative XDG_CONFIG_HOME is ignored",
         B_COMMON_SETTINGS_DIRECTORY,
         "XDG_CONFIG_HOME",
         "relative/config",
         fFolder / "home/.config"},
        {"absolute XDG_CACHE_HOME", B_USER_CACHE_DIRECTORY, "XDG_CACHE_HOME", "/somewhere/cache", "/somewhere/cache"},
        {"unset XDG_CACHE_HOME", B_USER_CACHE_DIRECTORY, "XDG_CACHE_HOME", nullptr, fFolder / "home/.cache"},
        {"relative XDG_CACHE_HOME is ignored",
         B_USER_CACHE_DIRECTORY,
         "XDG_CACHE_HOME",
         "cache",
         fFolder / "home/.cache"},
        {"the cache ignores XDG_CONFIG_HOME",
         B_USER_CACHE_DIRECTORY,
         "XDG_CONFIG_HOME",
         "/somewhere/config",
         fFolder / "home/.cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case sets one variable at most. Without clearing both, "/somewhere/config" from the
        // first case would still be there for the second, which expects home/.config.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CACHE_HOME");
        if (c.value != nullptr)
            setenv(c.variable, c.value, 1);
        BPath path;
        ASSERT_EQ(find_directory(c.which, &path), B_OK);
        EXPECT_EQ(std::string(path.Path()), c.expected);
    }
}

TEST_F(FindDirectory, LooksUpWithoutCreatingUnlessAsked)
{
    // Several levels are missing here, so the creating call has to make the parents too.
    std::string config = fFolder / "fresh/account/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    BPath path;
    ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path), B_OK);
    struct stat info;
    EXPECT_NE(stat(config.c_str(), &info), 0);

    ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path, true), B_OK);
    ASSERT_EQ(stat(config.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FindDirectory, FailuresLeaveThePathUnset)
{
    // The path starts out set, so B_NO_INIT afterwards shows that the failed call cleared it.
    BPath path("/previous");
    EXPECT_EQ(find_directory(static_cast<directory_which>(1), &path), B_BAD_VALUE);
    EXPECT_EQ(path.InitCheck(), B_NO_INIT);
    EXPECT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, nullptr), B_BAD_VALUE);

    // A regular file where a folder of the path should be.
    std::string blocked = fFolder / "file";
    ASSERT_EQ(create_directory(fFolder.Path().c_str()), B_OK);
    FILE* file = fopen(blocked.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    setenv("XDG_CONFIG_HOME", (blocked + "/config").c_str(), 1);
    // Set again, because the first failure already left the path unset and the check below would
    // prove nothing.
    path.SetTo("/previous");
    EXPECT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
    EXPECT_EQ(path.InitCheck(), B_NO_INIT);
    EXPECT_EQ(create_directory(blocked.c_str()), B_NOT_A_DIRECTORY);
}

}  // namespace
