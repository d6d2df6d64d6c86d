#pragma once

#include <sys/types.h>

#include "storage/StorageDefs.h"

// Open modes; the access part is one of the first three.
enum : uint32 {
    B_READ_ONLY = 0x0000,
    B_WRITE_ONLY = 0x0001,
    B_READ_WRITE = 0x0002,
    B_ACCESS_MODE_MASK = 0x0003,
    B_CREATE_FILE = 0x0100,
    B_FAIL_IF_EXISTS = 0x0200,
    B_ERASE_FILE = 0x0400,
    B_OPEN_AT_END = 0x0800,
};

enum : uint32 {
    SEEK_FROM_START = 0,
    SEEK_FROM_CURRENT = 1,
    SEEK_FROM_END = 2,
};

// A regular file opened by path. Without B_ERASE_FILE an existing file keeps
// its contents, so a shorter write leaves the old tail behind it.
class BFile {
public:
    BFile();
    BFile(const char* path, uint32 openMode);
    BFile(const BFile&) = delete;
    BFile& operator=(const BFile&) = delete;
    virtual ~BFile();

    status_t SetTo(const char* path, uint32 openMode);
    void Unset();
    status_t InitCheck() const { return fStatus; }
    bool IsReadable() const;
    bool IsWritable() const;

    // Both keep going after short transfers; Read returns less only at the
    // end of the file, Write less only when the disk refuses more.
    ssize_t Read(void* buffer, size_t size);
    ssize_t Write(const void* buffer, size_t size);
    ssize_t ReadAt(off_t position, void* buffer, size_t size);
    ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    off_t Seek(off_t position, uint32 seekMode);
    off_t Position() const;
    status_t GetSize(off_t* size) const;
    status_t SetSize(off_t size);
    // Flushes the contents to the disk.
    status_t Sync();

private:
    int fDescriptor;
    uint32 fMode;
    status_t fStatus;
};
