#include "storage/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "storage/FindDirectory.h"
#include "storage/StorageDefs.h"

namespace {

// The suffix mkostemp puts behind the name: six letters or digits.
constexpr size_t kTemporarySuffix = 6;
// As the kernel's own limit for one path lookup.
constexpr int kMaximumLinks = 40;

status_t WriteAll(int descriptor, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t put = write(descriptor, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return StatusFromErrno(errno);
        if (put == 0)
            return B_IO_ERROR;
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return B_OK;
}

status_t CopyAll(int from, int to)
{
    std::vector<char> buffer(size_t(64) * 1024);
    for (;;) {
        ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return StatusFromErrno(errno);
        if (got == 0)
            return B_OK;
        status_t status = WriteAll(to, buffer.data(), static_cast<size_t>(got));
        if (status != B_OK)
            return status;
    }
}

std::string TemporaryPrefix(const BPath& target)
{
    return std::string(".") + target.Leaf() + ".";
}

bool IsTemporaryName(const char* name, const std::string& prefix)
{
    size_t length = strlen(name);
    if (length != prefix.size() + kTemporarySuffix || strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return false;
    for (size_t index = prefix.size(); index < length; index++) {
        char c = name[index];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Reads the folder through the descriptor that later makes the rename
// durable, so the scan costs little more than the reads themselves.
void RemoveTemporaries(int folder, const std::string& prefix)
{
    alignas(struct dirent64) char buffer[16384];
    for (;;) {
#ifdef __GLIBC__
        ssize_t got = getdents64(folder, buffer, sizeof buffer);
#else
        // musl (the web page's C library) declares it for struct dirent.
        ssize_t got = getdents(folder, reinterpret_cast<struct dirent*>(buffer), sizeof buffer);
#endif
        if (got <= 0)
            return;
        for (ssize_t offset = 0; offset < got;) {
            const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
                continue;
            struct stat info;
            if (IsTemporaryName(entry->d_name, prefix)
                && fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
                unlinkat(folder, entry->d_name, 0);
        }
    }
}

status_t EnsureFolder(const char* folder)
{
    struct stat info;
    if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode))
        return B_OK;
    return create_directory(folder);
}

// Whether the regular file at path holds exactly size bytes, these.
bool HoldsExactly(const char* path, const char* bytes, size_t size)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    struct stat info;
    bool same = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) == size;
    char buffer[4096];
    for (size_t done = 0; same && done < size;) {
        ssize_t got = read(descriptor, buffer, std::min(sizeof buffer, size - done));
        if (got < 0 && errno == EINTR)
            continue;
        same = got > 0 && std::memcmp(buffer, bytes + done, size_t(got)) == 0;
        done += got > 0 ? size_t(got) : 0;
    }
    close(descriptor);
    return same;
}

// Writes a temporary file beside target with fill, flushes it and renames it
// over target. With unchanged set, a target that holds those bytes already is
// left alone.
template <typename Fill>
status_t ReplaceWith(const char* path, StaleTemporaries stale, Fill fill, const std::string_view* unchanged = nullptr)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    BPath target;
    status_t status = ResolveFileLink(path, &target);
    if (status != B_OK)
        return status;
    BPath folder;
    status = target.GetParent(&folder);
    if (status != B_OK)
        return status;
    status = EnsureFolder(folder.Path());
    if (status != B_OK)
        return status;
    // Reading the folder would otherwise stamp its access time, which every
    // save's flush of the folder then writes to the disk. O_NOATIME is only
    // for the folder's owner.
    int folderDescriptor = open(folder.Path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME);
    if (folderDescriptor < 0)
        folderDescriptor = open(folder.Path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string prefix = TemporaryPrefix(target);
    if (folderDescriptor >= 0 && stale == StaleTemporaries::kRemoveStale)
        RemoveTemporaries(folderDescriptor, prefix);
    if (unchanged != nullptr && HoldsExactly(target.Path(), unchanged->data(), unchanged->size())) {
        if (folderDescriptor >= 0)
            close(folderDescriptor);
        return B_OK;
    }

    // A unique name per save, so two programs saving at once never write
    // into one temporary file. It starts with a dot to stay out of sight.
    std::string temporary = std::string(folder.Path()) + "/" + prefix + "XXXXXX";
    int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        status = StatusFromErrno(errno);
    } else {
        status = fill(descriptor);
        if (status == B_OK && fsync(descriptor) != 0)
            status = StatusFromErrno(errno);
        if (close(descriptor) != 0 && status == B_OK)
            status = StatusFromErrno(errno);
        if (status == B_OK && rename(temporary.c_str(), target.Path()) != 0)
            status = StatusFromErrno(errno);
        if (status != B_OK)
            unlink(temporary.c_str());
        // Makes the rename itself durable; a failure here does not undo the save.
        else if (folderDescriptor >= 0)
            fsync(folderDescriptor);
    }
    if (folderDescriptor >= 0)
        close(folderDescriptor);
    return status;
}

}  // namespace

status_t ResolveFileLink(const char* path, BPath* target)
{
    if (path == nullptr || path[0] == '\0' || target == nullptr)
        return B_BAD_VALUE;
    std::string current(path);
    for (int hop = 0; hop <= kMaximumLinks; hop++) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            // A dangling link names a file that the save will create.
            if (errno == ENOENT)
                return target->SetTo(current.c_str());
            return StatusFromErrno(errno);
        }
        if (!S_ISLNK(info.st_mode))
            return target->SetTo(current.c_str());
        std::vector<char> link(PATH_MAX + 1);
        ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length < 0)
            return StatusFromErrno(errno);
        if (static_cast<size_t>(length) >= link.size() || length == 0)
            return B_NAME_TOO_LONG;
        std::string next(link.data(), static_cast<size_t>(length));
        if (next[0] != '/') {
            BPath here(current.c_str());
            BPath parent;
            status_t status = here.GetParent(&parent);
            if (status != B_OK)
                return status;
            next = std::string(parent.Path()).append("/").append(next);
        }
        current = next;
    }
    return B_LINK_LIMIT;
}

status_t ReplaceFileAtomically(const char* path, const void* data, size_t size, StaleTemporaries stale)
{
    if (data == nullptr && size > 0)
        return B_BAD_VALUE;
    const char* bytes = static_cast<const char*>(data);
    // Rewriting the very bytes would change nothing but cost two flushes to
    // the disk, and the settings are written back unchanged on every start.
    const std::string_view same(bytes != nullptr ? bytes : "", size);
    return ReplaceWith(
        path, stale, [&](int descriptor) { return WriteAll(descriptor, bytes, size); }, &same);
}

status_t CopyFileAtomically(const char* from, const char* to)
{
    if (from == nullptr || from[0] == '\0')
        return B_BAD_VALUE;
    int source;
    do {
        source = open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (source < 0 && errno == EINTR);
    if (source < 0)
        return StatusFromErrno(errno);
    struct stat info;
    status_t status = B_OK;
    if (fstat(source, &info) != 0)
        status = StatusFromErrno(errno);
    else if (!S_ISREG(info.st_mode))
        status = B_BAD_VALUE;
    // mkostemp makes the copy 0600, whatever the original's mode.
    if (status == B_OK)
        status = ReplaceWith(to, StaleTemporaries::kKeep, [&](int descriptor) { return CopyAll(source, descriptor); });
    close(source);
    return status;
}
