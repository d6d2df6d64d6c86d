// Five ways the settings file used to lose what it held, each as a person
// meets it: a file the program may not read, a record it refuses, two
// running copies, a linked settings file and the debris of killed saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "settings_folder.h"
#include "store/preferences.h"
#include "store/score_table.h"

namespace {

// Gives the file's bytes unchanged, zero bytes included. A file that cannot be opened reads as an
// empty string, so a comparison with a record that has content fails.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Gives the bare names, hidden ones included, as a set, so the order in which the system lists
// them does not matter. A folder that cannot be opened gives an empty set instead of an exception.
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

// The flattened form of a message, used both as file content and to measure how large a record is.
std::string Record(const BMessage& message)
{
    std::vector<char> bytes;
    message.Flatten(&bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Builds a filled table by hand, one group of numbered keys per entry: entry 3 becomes P3 = 3, Z3
// = 40 and N3 = "Wiebke".
BMessage TenScores()
{
    BMessage message('pref');
    message.AddInt32("Anzahl", 10);
    for (int entry = 0; entry < 10; entry++) {
        std::string index = std::to_string(entry);
        message.AddInt32(("P" + index).c_str(), entry);
        message.AddInt32(("Z" + index).c_str(), 40);
        message.AddString(("N" + index).c_str(), "Wiebke");
    }
    return message;
}

// Reads the file afresh, not through a store. A file that does not load and a key that is not
// there both give -1, so a test must expect some other value.
int32 StoredInt32(const SettingsFolder& settings, const char* key)
{
    BMessage stored;
    int32 value = -1;
    if (settings.Load(&stored) != B_OK || stored.FindInt32(key, &value) != B_OK)
        return -1;
    return value;
}

// Runs body in a child process and gives its exit status; a child that
// crashed or failed an expectation reports it through the status.
int InChild(const std::function<int()>& body)
{
    pid_t child = fork();
    // _exit ends the child here, without running the exit handlers or the rest of the test program
    // a second time.
    if (child == 0)
        _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // An end by signal is moved above 128 to keep it apart from the small codes the bodies return:
    // SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each round is a whole cycle of opening, reading, adding one and saving as the store leaves its
// scope. The sum comes out right only if no other writer gets between the read and the save.
void Increment(int times)
{
    for (int round = 0; round < times; round++) {
        TPreferences preferences(kSettingsFileName);
        preferences.SetInt32("counter", preferences.GetInt32("counter", 0) + 1);
    }
}

void UnreadableFileIsNeverReplaced(SettingsFolder& settings)
{
    const std::string before = Record(TenScores());
    settings.WriteBytes(before);
    // Root reads any file, so as root the child plays the user and the file
    // is root's own, as one run with sudo leaves it.
    bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        // The child needs to own the folders: replacing a file by rename takes write permission on
        // the folder, not on the file. So only the store's own restraint keeps the old record in
        // place.
        ASSERT_EQ(chown(settings.Root().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(settings.Config().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chmod(settings.File().c_str(), 0600), 0);
    } else {
        ASSERT_EQ(chmod(settings.File().c_str(), 0), 0);
    }
    int status = InChild([&] {
        // The group goes first, since a process that has given up root may no longer change its
        // group. The codes 2 and 3 tell a failed setup from a table that could be read after all.
        if (root && (setgid(nobody) != 0 || setuid(nobody) != 0))
            return 2;
        ScoreTable table;
        table.readScore();
        if (table.count != 0)
            return 3;
        // Two ways to save are tried on the unreadable file: a confirmed score and a plain
        // preference.
        table.addScore(1, 1);
        table.confirmEntry("Quirin");
        TPreferences preferences(kSettingsFileName);
        preferences.SetFloat("wndleft", 5);
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Without this the test, when not run as root, could not read the file either and would
    // compare an empty string.
    chmod(settings.File().c_str(), 0600);
    EXPECT_EQ(Contents(settings.File()), before);
}

void RefusedRecordIsKeptAsBad(SettingsFolder& settings)
{
    // A record of a newer format version, and then a damaged file.
    std::string newer = Record(TenScores());
    newer[4] = 2;
    const std::string bad = settings.File() + ".bad";
    // The length 15 is needed because the text holds a zero byte; without it the string would end
    // after "damaged ". The second round also shows that a later refused file takes the place of
    // the earlier .bad copy.
    for (const std::string& refused : {newer, std::string("damaged \0 bytes", 15)}) {
        settings.WriteBytes(refused);
        {
            TPreferences preferences(kSettingsFileName);
            EXPECT_TRUE(preferences.IsEmpty());
            preferences.SetInt32("lang", 0);
        }
        EXPECT_EQ(Contents(bad), refused);
        struct stat info;
        ASSERT_EQ(stat(bad.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(StoredInt32(settings, "lang"), 0);
    }
    // Once: a file that reads well leaves the copy as it is.
    {
        // The file now holds the good record with lang = 0, so opening and closing the store must
        // not copy it over the damaged bytes.
        TPreferences preferences(kSettingsFileName);
    }
    EXPECT_EQ(Contents(bad), std::string("damaged \0 bytes", 15));
}

void RunningCopiesKeepEachOthersResults(SettingsFolder& settings)
{
    std::vector<pid_t> children;
    for (int copy = 0; copy < 4; copy++) {
        pid_t child = fork();
        if (child == 0) {
            Increment(200);
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Four copies with 200 rounds each make 800. Two copies that read the same value would both
    // write the same successor, and the sum would fall short.
    EXPECT_EQ(StoredInt32(settings, "counter"), 800);

    // Two halls of fame opened for the same result; the one confirmed last
    // ranks behind the one saved meanwhile.
    ScoreTable first([] { return int32(1000); });
    ScoreTable second([] { return int32(2000); });
    // Both tables are read before either is saved, so neither knows of the other's entry. When Ada
    // is confirmed, her table has to take in Bea from the file; with equal results the saved entry
    // stays ahead, and newEntry becomes 1.
    first.readScore();
    second.readScore();
    first.addScore(5, 10);
    second.addScore(5, 10);
    second.confirmEntry("Bea");
    first.confirmEntry("Ada");
    EXPECT_EQ(first.newEntry, 1);
    ScoreTable stored;
    stored.readScore();
    ASSERT_EQ(stored.count, 2);
    EXPECT_EQ(stored.name[0], "Bea");
    EXPECT_EQ(stored.date[0], 2000);
    EXPECT_EQ(stored.name[1], "Ada");
    EXPECT_EQ(stored.date[1], 1000);
    // The table in memory must match the file after the merge, not just the file itself.
    for (int32 index = 0; index < 2; index++)
        EXPECT_EQ(first.name[index], stored.name[index]);
}

void LinkedFileKeepsItsLink(SettingsFolder& settings)
{
    std::string dotfiles = settings.Root() + "/dotfiles";
    std::filesystem::create_directories(dotfiles);
    std::filesystem::create_directories(settings.Config());
    std::string target = dotfiles + "/ruxel-prefs";
    {
        BMessage message('pref');
        message.AddInt32("lang", 1);
        BFile file(target.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        message.Flatten(&file);
    }
    // A relative link is resolved from the folder that holds it, not from the working directory.
    // The text is compared again below, so a link rewritten as an absolute path would fail too.
    const std::string link = "../dotfiles/ruxel-prefs";
    ASSERT_EQ(symlink(link.c_str(), settings.File().c_str()), 0);
    {
        TPreferences preferences(kSettingsFileName);
        EXPECT_EQ(preferences.GetInt32("lang", 1), 1);
        preferences.SetInt32("lang", 0);
    }
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(settings.File().c_str(), &info), 0);
    ASSERT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(settings.File()).string(), link);
    EXPECT_EQ(StoredInt32(settings, "lang"), 0);
    // The target's folder may hold nothing else after the save, neither a temporary file nor a
    // lock.
    EXPECT_EQ(Entries(dotfiles), std::set<std::string>{"ruxel-prefs"});
}

void KilledSavesLeaveNoDebris(SettingsFolder& settings)
{
    {
        // The first save makes the folder and the lock file, so the debris below has a place to
        // go.
        TPreferences preferences(kSettingsFileName);
    }
    // What saves killed between their temporary file and its rename leave,
    // beside names that only look alike.
    const char* debris[] = {".Ruxel-Ti-Bopp_prefs.a1B2c3", ".Ruxel-Ti-Bopp_prefs.ZZZZZZ"};
    // Debris is a leading dot, the settings name, a dot and six letters or digits. These miss by
    // one point each: seven characters, hyphens among the six, no leading dot, and another file's
    // name.
    const char* keep[] = {".Ruxel-Ti-Bopp_prefs.toolong",
                          ".Ruxel-Ti-Bopp_prefs.a-b-c-",
                          "Ruxel-Ti-Bopp_prefs.bak123",
                          ".other_prefs.a1B2c3"};
    for (const char* name : debris)
        std::ofstream(settings.Config() + "/" + name) << std::string(4096, 'x');
    for (const char* name : keep)
        std::ofstream(settings.Config() + "/" + name) << "mine";
    {
        TPreferences preferences(kSettingsFileName);
    }
    std::set<std::string> expected = {"Ruxel-Ti-Bopp_prefs", ".Ruxel-Ti-Bopp_prefs.lock"};
    expected.insert(std::begin(keep), std::end(keep));
    EXPECT_EQ(Entries(settings.Config()), expected);
}

TEST(StoreFaults, SettingsFileNeverLosesWhatItHolds)
{
    struct Fault {
        const char* name;
        // The functions return void because the ASSERT macros need that. A failed ASSERT leaves
        // only the function it stands in, so the remaining faults still run, each with a folder
        // object of its own.
        void (*run)(SettingsFolder&);
    };
    const Fault faults[] = {
        {"a file that cannot be read is not replaced", UnreadableFileIsNeverReplaced},
        {"a refused record is kept as .bad", RefusedRecordIsKeptAsBad},
        {"two running copies keep each other's results", RunningCopiesKeepEachOthersResults},
        {"a linked settings file keeps its link", LinkedFileKeepsItsLink},
        {"killed saves leave no debris", KilledSavesLeaveNoDebris},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        SettingsFolder settings;
        ASSERT_FALSE(settings.Root().empty());
        fault.run(settings);
    }
}

// Inside one process the lock is the thread's: a store opened while another
// of the same thread is alive goes on at once and still holds the file lock,
// while threads take turns for their whole cycles.
TEST(StoreLock, NestedStoresShareTheLockAndThreadsTakeTurns)
{
    SettingsFolder settings;
    ASSERT_FALSE(settings.Root().empty());
    const std::string lockFile = settings.Config() + "/.Ruxel-Ti-Bopp_prefs.lock";
    // Tries the lock from a child through a descriptor of its own, which conflicts with a lock
    // held through another open of the file. LOCK_NB makes flock fail with EWOULDBLOCK instead of
    // waiting. If the child does get the lock, its exit releases it.
    auto lockedElsewhere = [&] {
        return InChild([&] {
                   int descriptor = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
                   return descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
               })
            == 0;
    };
    {
        TPreferences outer(kSettingsFileName);
        EXPECT_TRUE(outer.IsLocked());
        {
            TPreferences inner(kSettingsFileName);
            EXPECT_TRUE(inner.IsLocked());
            inner.SetInt32("lang", 0);
        }
        // The inner store is gone by now, and its end must not have released the lock the outer
        // one still relies on.
        EXPECT_TRUE(lockedElsewhere());
        outer.SetFloat("wndleft", 3);
    }
    EXPECT_FALSE(lockedElsewhere());

    std::vector<std::thread> threads;
    for (int thread = 0; thread < 3; thread++)
        threads.emplace_back([] { Increment(50); });
    // Both tables are read before either is confirmed, while the counting threads are saving to
    // the same file. Each confirmation must therefore keep the counter and the other table's
    // entry: 3 times 50 gives 150, and two scores remain.
    ScoreTable tables[2];
    for (ScoreTable& table : tables) {
        table.readScore();
        table.addScore(3, 3);
    }
    std::thread confirm([&] { tables[0].confirmEntry("Ulla"); });
    tables[1].confirmEntry("Veit");
    confirm.join();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(StoredInt32(settings, "counter"), 150);
    ScoreTable stored;
    stored.readScore();
    EXPECT_EQ(stored.count, 2);
}

// A file near the size limit, filled by keys the game does not know, or too
// large to be a record at all, must not stop every later save: a confirmed
// name is kept, and no copy of a huge file is made.
TEST(StoreFaults, AFullOrHugeFileDoesNotStopTheNextSave)
{
    {
        SCOPED_TRACE("a record near the limit");
        SettingsFolder settings;
        // Empty strings under a key of another version, up to 40 bytes short
        // of the limit: less than the table's keys need.
        BMessage full('pref');
        full.AddFloat("wndleft", 240);
        full.AddString("from-a-newer-version", "");
        // The first string also pays for its key, so the cost of one more is measured as the
        // difference between two strings and one.
        const size_t one = Record(full).size();
        full.AddString("from-a-newer-version", "");
        const size_t each = Record(full).size() - one;
        // Two strings are already in, so size starts at one + each. The loop stops when another
        // string would leave less than 40 bytes free, which the two assertions below confirm from
        // the real size.
        for (size_t size = one + each; size + each + 40 <= BMessage::kMaximumFlattenedSize; size += each)
            full.AddString("from-a-newer-version", "");
        ASSERT_LE(Record(full).size(), BMessage::kMaximumFlattenedSize);
        ASSERT_GT(Record(full).size() + 40 + each, BMessage::kMaximumFlattenedSize);
        settings.Write(full);

        testing::internal::CaptureStderr();
        ScoreTable table;
        table.readScore();
        table.addScore(12, 40);
        table.confirmEntry("Zoë");
        {
            TPreferences preferences(kSettingsFileName);
            preferences.SetInt32("lang", 0);
        }
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_NE(output.find("left out"), std::string::npos) << output;
        ScoreTable stored;
        stored.readScore();
        ASSERT_EQ(stored.count, 1);
        EXPECT_STREQ(stored.name[0].String(), "Zoë");
        BMessage saved;
        ASSERT_EQ(settings.Load(&saved), B_OK);
        float left = 0;
        int32 language = 1;
        // To make room, the key the game does not know is dropped as a whole, while the known
        // window position survives together with the new score and language.
        EXPECT_EQ(saved.FindFloat("wndleft", &left), B_OK);
        EXPECT_EQ(left, 240);
        EXPECT_EQ(saved.FindInt32("lang", &language), B_OK);
        EXPECT_EQ(language, 0);
        EXPECT_FALSE(saved.HasString("from-a-newer-version"));
    }
    {
        SCOPED_TRACE("a refused file larger than any record");
        SettingsFolder settings;
        settings.WriteBytes("not a record");
        // Extends the few bytes to 1 GiB, 1073741824 bytes, by changing the length alone, so the
        // test need not write that much.
        ASSERT_EQ(truncate(settings.File().c_str(), off_t(1) << 30), 0);
        testing::internal::CaptureStderr();
        {
            TPreferences preferences(kSettingsFileName);
            preferences.SetInt32("lang", 0);
        }
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find("without a copy"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(settings.File() + ".bad"));
        BMessage saved;
        EXPECT_EQ(settings.Load(&saved), B_OK);
        EXPECT_LT(std::filesystem::file_size(settings.File()), 1000u);
    }
    {
        SCOPED_TRACE("a refused file of a record's size is still kept");
        SettingsFolder settings;
        // Exactly the limit, so this is the largest refused file that must still be copied to
        // .bad; a check that excluded the limit itself would fail here.
        settings.WriteBytes(std::string(BMessage::kMaximumFlattenedSize, 'x'));
        {
            TPreferences preferences(kSettingsFileName);
        }
        EXPECT_EQ(std::filesystem::file_size(settings.File() + ".bad"), BMessage::kMaximumFlattenedSize);
    }
}

// Every failed save leaves one line on standard error with the file and why.
TEST(StoreFaults, FailedSaveSaysWhereAndWhyOnOneLine)
{
    struct Case {
        const char* name;
        std::function<void(SettingsFolder&)> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"no folder can be made",
         [](SettingsFolder& settings) {
             // The empty file then serves as the settings folder, so the path to the settings
             // leads through a regular file and no folder can be made there.
             settings.WriteBytes("");
             setenv("XDG_CONFIG_HOME", settings.File().c_str(), 1);
         },
         "Not a directory"},
        {"a folder under the settings name",
         [](SettingsFolder& settings) { std::filesystem::create_directories(settings.File()); },
         "cannot be read"},
        {"a link that points at itself",
         [](SettingsFolder& settings) {
             std::filesystem::create_directories(settings.Config());
             symlink("Ruxel-Ti-Bopp_prefs", settings.File().c_str());
         },
         "Too many levels of symbolic links"},
        {"a record beyond the limit",
         [](SettingsFolder&) {
             // The 1048576 characters are refused when this store goes out of scope, so the
             // expected line is written during arrange. The save that follows in the loop must
             // then add no second line.
             TPreferences preferences(kSettingsFileName);
             preferences.SetString("N0", std::string(1 << 20, 'n').c_str());
         },
         "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFolder settings;
        ASSERT_FALSE(settings.Root().empty());
        // Capturing starts before arrange because one of the cases already fails its save in
        // there.
        testing::internal::CaptureStderr();
        c.arrange(settings);
        {
            TPreferences preferences(kSettingsFileName);
            preferences.SetInt32("lang", 0);
        }
        std::string output = testing::internal::GetCapturedStderr();
        // Built from the variable as it stands now, since the first case has pointed it elsewhere
        // and the message must name the path the save really used.
        std::string path = std::string(getenv("XDG_CONFIG_HOME")) + "/Ruxel-Ti-Bopp_prefs";
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find(path), std::string::npos) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    }
}

}  // namespace
