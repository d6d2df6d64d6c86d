#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "settings_folder.h"
#include "store/preferences.h"

namespace {

// Even generations write a long record, odd ones a short one, so a torn or
// mixed file could not pass for either.
std::string PaddingFor(int32 generation)
{
    return std::string(generation % 2 == 0 ? 3000 : 10, static_cast<char>('a' + generation % 26));
}

void SaveForever(int readyPipe, pid_t parent)
{
    bool told = false;
    while (getppid() == parent) {
        {
            TPreferences preferences(kSettingsFileName);
            int32 generation = preferences.GetInt32("generation", 0) + 1;
            preferences.SetInt32("generation", generation);
            preferences.SetString("padding", PaddingFor(generation).c_str());
            preferences.SetInt32("check", generation * 7);
        }
        if (!told) {
            char byte = 1;
            told = write(readyPipe, &byte, 1) == 1;
        }
    }
    _exit(0);
}

// A save that is killed at any moment leaves the old record or the new one.
TEST(StoreCrash, KilledSaverLeavesAWholeRecord)
{
    SettingsFolder settings;
    ASSERT_FALSE(settings.Root().empty());
    {
        TPreferences preferences(kSettingsFileName);
        preferences.SetInt32("generation", 0);
        preferences.SetString("padding", PaddingFor(0).c_str());
        preferences.SetInt32("check", 0);
    }

    std::mt19937 random(2010);
    int32 lastGeneration = 0;
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t parent = getpid();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SaveForever(ready[1], parent);
        }
        close(ready[1]);
        // Wait for one finished save, so every round makes progress, then
        // kill at a random moment in the saves that follow.
        char byte = 0;
        ssize_t got = read(ready[0], &byte, 1);
        close(ready[0]);
        usleep(random() % 1500);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the saver ended before its first save";
        ASSERT_TRUE(WIFSIGNALED(status));

        BMessage stored;
        ASSERT_EQ(settings.Load(&stored), B_OK);
        int32 generation = -1;
        int32 check = -1;
        BString padding;
        ASSERT_EQ(stored.FindInt32("generation", &generation), B_OK);
        ASSERT_EQ(stored.FindInt32("check", &check), B_OK);
        ASSERT_EQ(stored.FindString("padding", &padding), B_OK);
        EXPECT_EQ(check, generation * 7);
        EXPECT_EQ(padding.Std(), PaddingFor(generation));
        EXPECT_GT(generation, lastGeneration);
        lastGeneration = generation;
    }
    // The next save clears what the killed ones left behind.
    {
        TPreferences preferences(kSettingsFileName);
    }
    for (const auto& entry : std::filesystem::directory_iterator(settings.Config())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Ruxel-Ti-Bopp_prefs" || name == ".Ruxel-Ti-Bopp_prefs.lock") << name;
    }
}

}  // namespace
