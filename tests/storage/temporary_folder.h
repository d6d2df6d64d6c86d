/*
 * Ties a uniquely named folder to the lifetime of one object, for tests that need real files.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A folder of its own under /tmp, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/ruxel-storage-XXXXXX";
        // mkdtemp writes the final name into pattern. On failure fPath stays empty, which users
        // test for and the destructor skips.
        if (mkdtemp(pattern) != nullptr)
            fPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return fPath; }
    std::string operator/(const std::string& leaf) const { return fPath + "/" + leaf; }

private:
    std::string fPath;
};
