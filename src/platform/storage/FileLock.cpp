#include "storage/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "storage/FindDirectory.h"
#include "storage/Path.h"

namespace {

using Clock = std::chrono::steady_clock;

// A flock belongs to an open file description, so a second open of the lock
// file in this process would wait for the first: holds inside the process
// are kept here instead, one entry per lock file.
struct Hold {
    std::thread::id owner;
    int depth = 0;
    int descriptor = -1;
};

std::mutex gMutex;
std::condition_variable gReleased;
std::map<std::string, Hold> gHolds;

int OpenLockFile(const char* path)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        int descriptor;
        do {
            descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor >= 0)
            return descriptor;
        if (errno == EACCES || errno == EROFS) {
            // A lock file that others made, in a folder we may not write to,
            // still locks when opened for reading.
            descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            return descriptor;
        }
        if (errno != ENOENT || attempt > 0)
            return -1;
        BPath folder;
        if (BPath(path).GetParent(&folder) != B_OK || create_directory(folder.Path()) != B_OK)
            return -1;
    }
    return -1;
}

// Waits in the kernel's queue of the lock: polling kept missing the moments
// a busy lock was free, so a copy could starve behind others that lock again
// at once. flock has no timeout, so the wait runs in a thread of its own on
// a second descriptor of the same open file; a wait given up at the deadline
// lets go of whatever it gets later.
bool LockFile(int descriptor, Clock::time_point deadline)
{
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return false;
    struct Wait {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool locked = false;
        bool abandoned = false;
    };
    auto wait = std::make_shared<Wait>();
    const int waiting = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (waiting < 0)
        return false;
    std::thread([wait, waiting] {
        int result;
        do {
            result = flock(waiting, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        std::lock_guard<std::mutex> guard(wait->mutex);
        if (wait->abandoned && result == 0)
            flock(waiting, LOCK_UN);
        // The lock, when taken, stays with the open file the caller holds.
        close(waiting);
        wait->done = true;
        wait->locked = result == 0;
        wait->changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(wait->mutex);
    if (!wait->changed.wait_until(guard, deadline, [&] { return wait->done; })) {
        wait->abandoned = true;
        return false;
    }
    return wait->locked;
}

}  // namespace

FileLock::~FileLock()
{
    Unlock();
}

bool FileLock::Lock(const char* path, bigtime_t timeout)
{
    Unlock();
    if (path == nullptr || path[0] == '\0')
        return false;
    std::string key(path);
    Clock::time_point deadline = Clock::now() + std::chrono::microseconds(std::max<bigtime_t>(timeout, 0));
    std::thread::id self = std::this_thread::get_id();

    std::unique_lock<std::mutex> guard(gMutex);
    auto held = gHolds.find(key);
    if (held != gHolds.end() && held->second.owner == self) {
        held->second.depth++;
        fPath = key;
        return true;
    }
    if (!gReleased.wait_until(guard, deadline, [&] { return !gHolds.contains(key); }))
        return false;
    // Claimed for this thread before the file is locked, so no other thread
    // of ours opens the lock file meanwhile.
    gHolds[key] = Hold{self, 1, -1};
    guard.unlock();

    int descriptor = OpenLockFile(path);
    bool locked = descriptor >= 0 && LockFile(descriptor, deadline);
    if (!locked && descriptor >= 0)
        close(descriptor);

    guard.lock();
    if (!locked) {
        gHolds.erase(key);
        gReleased.notify_all();
        return false;
    }
    gHolds[key].descriptor = descriptor;
    fPath = key;
    return true;
}

void FileLock::Unlock()
{
    if (fPath.empty())
        return;
    std::lock_guard<std::mutex> guard(gMutex);
    auto held = gHolds.find(fPath);
    fPath.clear();
    if (held == gHolds.end() || --held->second.depth > 0)
        return;
    // Closing the only descriptor of the open file description drops the flock.
    close(held->second.descriptor);
    gHolds.erase(held);
    gReleased.notify_all();
}
