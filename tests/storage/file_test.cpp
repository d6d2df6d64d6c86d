/*
 * Drives BFile and ReplaceFileAtomically against the real file system, with a temporary folder per
 * test that goes away with the fixture. Results are checked from outside the calls under test: the
 * file is read back whole, the folder's entries are counted to reveal a leftover temporary file,
 * and stat supplies modes and inode numbers. Within a test the steps build on each other, since
 * later checks use the file that earlier ones wrote.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "storage/AtomicFile.h"
#include "storage/File.h"
#include "storage/FindDirectory.h"
#include "temporary_folder.h"

namespace {

// A file whose size cannot be had gives a marker text instead of an empty string, so a missing
// file cannot pass where an empty one is expected.
std::string Contents(const std::string& path)
{
    BFile file(path.c_str(), B_READ_ONLY);
    off_t size = 0;
    if (file.GetSize(&size) != B_OK)
        return "<unreadable>";
    // The string gets its full size before the read, so a short read leaves NUL bytes at its end
    // and the comparison in the test fails.
    std::string text(static_cast<size_t>(size), '\0');
    file.Read(text.data(), text.size());
    return text;
}

// Hidden names count too, because readdir reports them; -1 keeps a folder that cannot be opened
// apart from an empty one.
int CountEntries(const std::string& folder)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            count++;
    }
    closedir(directory);
    return count;
}

class Storage : public testing::Test {
protected:
    // A fatal failure in SetUp skips the test body. Without it, an empty folder name would turn
    // "file" into "/file", at the root of the file system.
    void SetUp() override { ASSERT_FALSE(fFolder.Path().empty()); }

    TemporaryFolder fFolder;
};

TEST_F(Storage, OpenModes)
{
    std::string path = fFolder / "file";
    BFile missing(path.c_str(), B_READ_ONLY);
    EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
    // A read on a file that failed to open repeats the error of the open, even for a null buffer
    // and zero bytes.
    EXPECT_EQ(missing.Read(nullptr, 0), B_ENTRY_NOT_FOUND);
    BFile noCreate(path.c_str(), B_WRITE_ONLY);
    EXPECT_EQ(noCreate.InitCheck(), B_ENTRY_NOT_FOUND);

    {
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        EXPECT_FALSE(file.IsReadable());
        EXPECT_EQ(file.Write("older and longer", 16), 16);
        char byte;
        EXPECT_LT(file.Read(&byte, 1), 0);
    }
    {
        // Without erasing, a shorter write leaves the old tail in place.
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        EXPECT_EQ(file.Write("NEW", 3), 3);
    }
    EXPECT_EQ(Contents(path), "NEWer and longer");
    {
        BFile file(path.c_str(), B_READ_ONLY);
        EXPECT_FALSE(file.IsWritable());
        EXPECT_LT(file.Write("x", 1), 0);
        char buffer[64];
        // The buffer takes 64 bytes but the file has 16, so the first read comes back short and
        // the second gives 0 for the end of the file.
        EXPECT_EQ(file.Read(buffer, sizeof buffer), 16);
        EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    }
    BFile folder(fFolder.Path().c_str(), B_READ_ONLY);
    EXPECT_EQ(folder.InitCheck(), B_IS_A_DIRECTORY);
    // The file exists by now, so the refusal can come from the mode alone.
    BFile bad(path.c_str(), B_ACCESS_MODE_MASK);
    EXPECT_EQ(bad.InitCheck(), B_BAD_VALUE);
    BFile empty("", B_READ_ONLY);
    EXPECT_EQ(empty.InitCheck(), B_BAD_VALUE);
}

TEST_F(Storage, AtomicReplaceCreatesTheFolderAndLeavesNoTemporaryFile)
{
    // Neither "new" nor "settings" exists yet, so the first replace has two levels to create.
    std::string folder = fFolder / "new/settings";
    std::string path = folder + "/prefs";
    ASSERT_EQ(ReplaceFileAtomically(path.c_str(), "first", 5), B_OK);
    EXPECT_EQ(Contents(path), "first");
    ASSERT_EQ(ReplaceFileAtomically(path.c_str(), "2nd", 3), B_OK);
    // Replaced whole: no tail of the longer file behind the shorter one.
    EXPECT_EQ(Contents(path), "2nd");
    EXPECT_EQ(CountEntries(folder), 1);

    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Null data is accepted together with length 0 and empties the file; null with a length of 4
    // is refused in the failure test below.
    ASSERT_EQ(ReplaceFileAtomically(path.c_str(), nullptr, 0), B_OK);
    EXPECT_EQ(Contents(path), "");
}

// Bytes the file holds already leave it alone (same inode, no flush); any
// difference, a longer or shorter file included, replaces it.
TEST_F(Storage, AtomicReplaceLeavesAFileThatHoldsTheBytesAlready)
{
    struct Case {
        const char* before;
        const char* after;
        bool kept;
    };
    const Case cases[] = {
        {"same bytes", "same bytes", true},
        {"same bytes", "same bytez", false},
        {"same bytes and a tail", "same bytes", false},
        {"same", "same bytes", false},
        {"", "", true},
    };
    std::string path = fFolder / "prefs";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        // Writing the starting bytes here makes each case independent of what the case before it
        // left in the file.
        ASSERT_EQ(ReplaceFileAtomically(path.c_str(), c.before, std::strlen(c.before)), B_OK);
        struct stat before, after;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        ASSERT_EQ(ReplaceFileAtomically(path.c_str(), c.after, std::strlen(c.after)), B_OK);
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(Contents(path), c.after);
        // Two files that exist side by side on one file system have different inode numbers, so a
        // new file renamed over the old one shows up here.
        EXPECT_EQ(before.st_ino == after.st_ino, c.kept);
        EXPECT_EQ(CountEntries(fFolder.Path()), 1);
    }
}

TEST_F(Storage, FailedAtomicReplaceKeepsTheOldFile)
{
    // A non-empty folder under the target name cannot be renamed over.
    std::string target = fFolder / "prefs";
    ASSERT_EQ(create_directory((target + "/inside").c_str()), B_OK);
    EXPECT_NE(ReplaceFileAtomically(target.c_str(), "data", 4), B_OK);
    // The one entry is the target folder itself: the failed replace has removed its temporary
    // file.
    EXPECT_EQ(CountEntries(fFolder.Path()), 1);

    std::string blocker = fFolder / "blocker";
    ASSERT_EQ(ReplaceFileAtomically(blocker.c_str(), "keep", 4), B_OK);
    EXPECT_EQ(ReplaceFileAtomically((blocker + "/prefs").c_str(), "data", 4), B_NOT_A_DIRECTORY);
    EXPECT_EQ(Contents(blocker), "keep");
    EXPECT_EQ(ReplaceFileAtomically(nullptr, "data", 4), B_BAD_VALUE);
    EXPECT_EQ(ReplaceFileAtomically(target.c_str(), nullptr, 4), B_BAD_VALUE);
}

}  // namespace
