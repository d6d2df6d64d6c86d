#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "settings_folder.h"
#include "store/preferences.h"

namespace {

class Preferences : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fSettings.Root().empty()); }

    SettingsFolder fSettings;
};

TEST_F(Preferences, FirstStartGivesDefaultsAndCreatesThePrivateFolder)
{
    ASSERT_FALSE(std::filesystem::exists(fSettings.Config()));
    {
        TPreferences preferences(kSettingsFileName);
        EXPECT_EQ(preferences.what, uint32('pref'));
        EXPECT_TRUE(preferences.IsEmpty());
        EXPECT_EQ(preferences.GetFloat("wndleft", 100), 100);
        EXPECT_EQ(preferences.GetFloat("wndtop", 100), 100);
        EXPECT_EQ(preferences.GetInt32("lang", 1), 1);
        EXPECT_EQ(preferences.GetInt32("Anzahl", 0), 0);
        // Nothing reaches the disk before the store goes.
        EXPECT_FALSE(fSettings.FileExists());
    }
    BMessage stored;
    ASSERT_EQ(fSettings.Load(&stored), B_OK);
    EXPECT_EQ(stored.what, uint32('pref'));
    EXPECT_TRUE(stored.IsEmpty());
    struct stat info;
    ASSERT_EQ(stat(fSettings.Config().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(Preferences, StoreThatOnlyReadsStillRewritesTheFile)
{
    BMessage old('pref');
    old.AddFloat("wndleft", 300);
    old.AddInt32("lang", 0);
    std::vector<char> bytes;
    old.Flatten(&bytes);
    // An older record's tail behind this one, as an in-place save leaves it.
    fSettings.WriteBytes(std::string(bytes.begin(), bytes.end()) + "stale tail");
    {
        TPreferences preferences(kSettingsFileName);
        EXPECT_EQ(preferences.GetFloat("wndleft", 100), 300);
        EXPECT_EQ(preferences.GetInt32("lang", 1), 0);
    }
    EXPECT_EQ(std::filesystem::file_size(fSettings.File()), bytes.size());
    BMessage stored;
    ASSERT_EQ(fSettings.Load(&stored), B_OK);
    EXPECT_EQ(stored.CountNames(), 2);
}

TEST_F(Preferences, SetReplacesOrAddsAndOnlyTheDestructorWrites)
{
    {
        TPreferences preferences(kSettingsFileName);
        preferences.SetInt32("lang", 0);
        preferences.SetInt32("lang", 1);
        preferences.SetFloat("wndleft", 5);
        preferences.SetString("N0", "Ola");
        preferences.SetString("N0", "Pia…");
    }
    {
        TPreferences preferences(kSettingsFileName);
        preferences.SetFloat("wndleft", 7);
        preferences.SetInt32("Anzahl", 3);
    }
    BMessage stored;
    ASSERT_EQ(fSettings.Load(&stored), B_OK);
    EXPECT_EQ(stored.CountNames(), 4);
    int32 lang = -1;
    float left = 0;
    BString name;
    EXPECT_EQ(stored.FindInt32("lang", &lang), B_OK);
    EXPECT_EQ(lang, 1);
    EXPECT_FALSE(stored.HasInt32("lang", 1));
    EXPECT_EQ(stored.FindFloat("wndleft", &left), B_OK);
    EXPECT_EQ(left, 7);
    EXPECT_FALSE(stored.HasFloat("wndleft", 1));
    EXPECT_EQ(stored.FindString("N0", &name), B_OK);
    EXPECT_EQ(name, "Pia…");
    EXPECT_FALSE(stored.HasString("N0", 1));
}

TEST_F(Preferences, MissingKeysAndOtherTypesGiveTheDefault)
{
    BMessage fixture('pref');
    fixture.AddString("wndleft", "120");
    fixture.AddFloat("lang", 0);
    fixture.AddInt32("wndtop", 40);
    fixture.AddInt32("Anzahl", 2);
    fSettings.Write(fixture);

    TPreferences preferences(kSettingsFileName);
    EXPECT_EQ(preferences.GetFloat("wndleft", 100), 100);
    EXPECT_EQ(preferences.GetFloat("wndtop", 100), 100);
    EXPECT_EQ(preferences.GetInt32("lang", 1), 1);
    EXPECT_EQ(preferences.GetInt32("Anzahl", 0), 2);
    EXPECT_EQ(preferences.GetInt32("missing", -9), -9);
    EXPECT_EQ(preferences.GetInt32(nullptr, -9), -9);
}

TEST_F(Preferences, UnreadableFileGivesDefaultsAndIsOverwritten)
{
    const std::string cases[] = {
        "",
        "not a record at all",
        std::string("Rux", 3),
        std::string("RuxM\x01\0\0\0\xff\xff\xff\xff", 12),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        fSettings.WriteBytes(bytes);
        {
            TPreferences preferences(kSettingsFileName);
            EXPECT_TRUE(preferences.IsEmpty());
            EXPECT_EQ(preferences.what, uint32('pref'));
            EXPECT_EQ(preferences.GetInt32("lang", 1), 1);
            preferences.SetInt32("lang", 0);
        }
        BMessage stored;
        ASSERT_EQ(fSettings.Load(&stored), B_OK);
        EXPECT_EQ(stored.what, uint32('pref'));
        EXPECT_EQ(stored.CountNames(), 1);
    }
}

TEST_F(Preferences, UnavailableDirectoryGivesDefaultsAndNoFile)
{
    // The settings folder would have to be made inside a regular file.
    std::string blocker = fSettings.Root() + "/blocker";
    {
        BFile file(blocker.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
    }
    setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    {
        TPreferences preferences(kSettingsFileName);
        EXPECT_EQ(preferences.GetFloat("wndleft", 100), 100);
        preferences.SetFloat("wndleft", 1);
    }
    EXPECT_EQ(std::filesystem::file_size(blocker), 0u);
    EXPECT_FALSE(std::filesystem::exists(fSettings.Config()));

    // A name that is no file name leaves the store without a file too.
    setenv("XDG_CONFIG_HOME", fSettings.Config().c_str(), 1);
    for (const char* name : {static_cast<const char*>(nullptr), "", "/etc/absolute"}) {
        TPreferences preferences(name);
        preferences.SetInt32("lang", 0);
    }
    EXPECT_FALSE(std::filesystem::exists(fSettings.Config()));
}

TEST_F(Preferences, SettingsDirectoryIsLookedUpAtEveryStore)
{
    {
        TPreferences preferences(kSettingsFileName);
        preferences.SetInt32("lang", 0);
    }
    std::string other = fSettings.Root() + "/other";
    setenv("XDG_CONFIG_HOME", other.c_str(), 1);
    {
        TPreferences preferences(kSettingsFileName);
        EXPECT_EQ(preferences.GetInt32("lang", 1), 1);
    }
    EXPECT_TRUE(std::filesystem::exists(other + "/Ruxel-Ti-Bopp_prefs"));
}

}  // namespace
