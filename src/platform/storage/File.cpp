#include "storage/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

status_t StatusFromErrno(int error)
{
    switch (error) {
        case 0:
            return B_OK;
        case ENOENT:
            return B_ENTRY_NOT_FOUND;
        case EACCES:
        case EPERM:
            return B_PERMISSION_DENIED;
        case EEXIST:
            return B_FILE_EXISTS;
        case ENOTDIR:
            return B_NOT_A_DIRECTORY;
        case EISDIR:
            return B_IS_A_DIRECTORY;
        case ENOSPC:
        case EDQUOT:
            return B_DEVICE_FULL;
        case EROFS:
            return B_READ_ONLY_DEVICE;
        case ENAMETOOLONG:
            return B_NAME_TOO_LONG;
        case ELOOP:
            return B_LINK_LIMIT;
        case ENOMEM:
            return B_NO_MEMORY;
        case EINVAL:
            return B_BAD_VALUE;
        case EIO:
            return B_IO_ERROR;
        default:
            return B_ERROR;
    }
}

#ifndef __GLIBC__
namespace {
// musl's (the web page's C library) strerror hands out fixed strings: as safe
// as glibc's strerrordesc_np.
const char* strerrordesc_np(int error)
{
    return strerror(error);
}
}  // namespace
#endif

const char* StatusText(status_t status)
{
    switch (status) {
        case B_OK:
            return "no error";
        case B_ENTRY_NOT_FOUND:
            return strerrordesc_np(ENOENT);
        case B_PERMISSION_DENIED:
            return strerrordesc_np(EACCES);
        case B_FILE_EXISTS:
            return strerrordesc_np(EEXIST);
        case B_NOT_A_DIRECTORY:
            return strerrordesc_np(ENOTDIR);
        case B_IS_A_DIRECTORY:
            return strerrordesc_np(EISDIR);
        case B_DEVICE_FULL:
            return strerrordesc_np(ENOSPC);
        case B_READ_ONLY_DEVICE:
            return strerrordesc_np(EROFS);
        case B_NAME_TOO_LONG:
            return strerrordesc_np(ENAMETOOLONG);
        case B_LINK_LIMIT:
            return strerrordesc_np(ELOOP);
        case B_NO_MEMORY:
            return strerrordesc_np(ENOMEM);
        case B_IO_ERROR:
            return strerrordesc_np(EIO);
        case B_BAD_VALUE:
            return "bad value";
        case B_BAD_DATA:
            return "not a valid record";
        case B_NO_INIT:
            return "not initialised";
        default:
            return "unknown error";
    }
}

BFile::BFile() : fDescriptor(-1), fMode(0), fStatus(B_NO_INIT)
{
}

BFile::BFile(const char* path, uint32 openMode) : BFile()
{
    SetTo(path, openMode);
}

BFile::~BFile()
{
    Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
    Unset();
    if (path == nullptr || path[0] == '\0') {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    // O_NONBLOCK keeps a FIFO under the name from blocking the open; it has
    // no effect on regular files.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (openMode & B_ACCESS_MODE_MASK) {
        case B_READ_ONLY:
            flags |= O_RDONLY;
            break;
        case B_WRITE_ONLY:
            flags |= O_WRONLY;
            break;
        case B_READ_WRITE:
            flags |= O_RDWR;
            break;
        default:
            fStatus = B_BAD_VALUE;
            return fStatus;
    }
    if (openMode & B_CREATE_FILE)
        flags |= O_CREAT;
    if (openMode & B_FAIL_IF_EXISTS)
        flags |= O_EXCL;
    if (openMode & B_ERASE_FILE)
        flags |= O_TRUNC;
    if (openMode & B_OPEN_AT_END)
        flags |= O_APPEND;

    int descriptor;
    do {
        descriptor = open(path, flags, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        fStatus = StatusFromErrno(errno);
        return fStatus;
    }
    // Only regular files: a directory or a device under the settings name is
    // not a settings file.
    struct stat info;
    status_t kind = B_OK;
    if (fstat(descriptor, &info) != 0)
        kind = StatusFromErrno(errno);
    else if (S_ISDIR(info.st_mode))
        kind = B_IS_A_DIRECTORY;
    else if (!S_ISREG(info.st_mode))
        kind = B_BAD_VALUE;
    if (kind != B_OK) {
        close(descriptor);
        fStatus = kind;
        return fStatus;
    }
    fDescriptor = descriptor;
    fMode = openMode;
    fStatus = B_OK;
    return B_OK;
}

void BFile::Unset()
{
    if (fDescriptor >= 0)
        close(fDescriptor);
    fDescriptor = -1;
    fMode = 0;
    fStatus = B_NO_INIT;
}

bool BFile::IsReadable() const
{
    uint32 access = fMode & B_ACCESS_MODE_MASK;
    return fStatus == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
    uint32 access = fMode & B_ACCESS_MODE_MASK;
    return fStatus == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

namespace {

// Repeats one transfer step until size bytes have moved or the file ends; an
// error after some bytes have moved reports those bytes.
template <typename Step> ssize_t Transfer(size_t size, Step step)
{
    size_t done = 0;
    while (done < size) {
        ssize_t moved = step(done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return done > 0 ? static_cast<ssize_t>(done) : StatusFromErrno(errno);
        if (moved == 0)
            break;
        done += static_cast<size_t>(moved);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    char* bytes = static_cast<char*>(buffer);
    return Transfer(size, [&](size_t done) { return read(fDescriptor, bytes + done, size - done); });
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    const char* bytes = static_cast<const char*>(buffer);
    return Transfer(size, [&](size_t done) { return write(fDescriptor, bytes + done, size - done); });
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    char* bytes = static_cast<char*>(buffer);
    return Transfer(size, [&](size_t done) {
        return pread(fDescriptor, bytes + done, size - done, position + static_cast<off_t>(done));
    });
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    const char* bytes = static_cast<const char*>(buffer);
    return Transfer(size, [&](size_t done) {
        return pwrite(fDescriptor, bytes + done, size - done, position + static_cast<off_t>(done));
    });
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (fStatus != B_OK)
        return fStatus;
    int whence;
    switch (seekMode) {
        case SEEK_FROM_START:
            whence = SEEK_SET;
            break;
        case SEEK_FROM_CURRENT:
            whence = SEEK_CUR;
            break;
        case SEEK_FROM_END:
            whence = SEEK_END;
            break;
        default:
            return B_BAD_VALUE;
    }
    off_t result = lseek(fDescriptor, position, whence);
    return result < 0 ? StatusFromErrno(errno) : result;
}

off_t BFile::Position() const
{
    if (fStatus != B_OK)
        return fStatus;
    off_t result = lseek(fDescriptor, 0, SEEK_CUR);
    return result < 0 ? StatusFromErrno(errno) : result;
}

status_t BFile::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    struct stat info;
    if (fstat(fDescriptor, &info) != 0)
        return StatusFromErrno(errno);
    *size = info.st_size;
    return B_OK;
}

status_t BFile::SetSize(off_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (!IsWritable())
        return B_PERMISSION_DENIED;
    return ftruncate(fDescriptor, size) == 0 ? B_OK : StatusFromErrno(errno);
}

status_t BFile::Sync()
{
    if (fStatus != B_OK)
        return fStatus;
    return fsync(fDescriptor) == 0 ? B_OK : StatusFromErrno(errno);
}
