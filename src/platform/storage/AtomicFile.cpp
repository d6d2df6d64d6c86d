#include "storage/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "storage/FindDirectory.h"
#include "storage/Path.h"
#include "storage/StorageDefs.h"

namespace {

status_t WriteAll(int descriptor, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t put = write(descriptor, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return status_from_errno(errno);
        if (put == 0)
            return B_IO_ERROR;
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return B_OK;
}

// Makes the rename itself durable; a failure here does not undo the save.
void SyncDirectory(const char* directory)
{
    int descriptor = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

}  // namespace

status_t replace_file_atomically(const char* path, const void* data, size_t size)
{
    if (path == nullptr || path[0] == '\0' || (data == nullptr && size > 0))
        return B_BAD_VALUE;
    BPath target(path);
    BPath folder;
    status_t status = target.GetParent(&folder);
    if (status != B_OK)
        return status;
    status = create_directory(folder.Path());
    if (status != B_OK)
        return status;

    // A unique name per save, so two programs saving at once never write
    // into one temporary file. It starts with a dot to stay out of sight.
    std::string temporary = std::string(folder.Path()) + "/." + target.Leaf() + ".XXXXXX";
    int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return status_from_errno(errno);

    status = WriteAll(descriptor, static_cast<const char*>(data), size);
    if (status == B_OK && fsync(descriptor) != 0)
        status = status_from_errno(errno);
    if (close(descriptor) != 0 && status == B_OK)
        status = status_from_errno(errno);
    if (status == B_OK && rename(temporary.c_str(), path) != 0)
        status = status_from_errno(errno);
    if (status != B_OK) {
        unlink(temporary.c_str());
        return status;
    }
    SyncDirectory(folder.Path());
    return B_OK;
}
