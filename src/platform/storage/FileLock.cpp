#include "storage/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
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

// Polls, because flock has no timeout of its own; the pauses stay short so
// a lock that comes free is taken soon after.
bool LockFile(int descriptor, Clock::time_point deadline)
{
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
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
    if (!gReleased.wait_until(guard, deadline, [&] { return gHolds.count(key) == 0; }))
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
