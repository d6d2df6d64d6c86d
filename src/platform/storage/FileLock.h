#pragma once

#include <string>

#include "support/SupportDefs.h"

// An advisory lock (flock) on a lock file, which every process that uses
// the same file sees. Inside one process a thread that already holds the
// lock takes it again at once (the holds are counted, the file is locked by
// the first); another thread waits until the last hold is gone. Waiting
// gives up after the timeout: the caller then goes on without the lock.
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Creates the lock file, and its folder with mode 0700, when missing.
    // True when the lock is held; false after the timeout or when the lock
    // file cannot be opened.
    bool Lock(const char* path, bigtime_t timeout);
    void Unlock();
    bool IsLocked() const { return !fPath.empty(); }

private:
    std::string fPath;  // of the held lock file; empty while not held
};
