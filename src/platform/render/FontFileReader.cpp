#include "render/FontFileReader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

size_t FontFileReader::Read(size_t offset, unsigned char* buffer, size_t count)
{
    if (count > kStretch) {
        ssize_t got = pread(fDescriptor, buffer, count, off_t(offset));
        return got < 0 ? 0 : size_t(got);
    }
    for (const Stretch& stretch : fStretches) {
        if (offset < stretch.offset || offset - stretch.offset >= stretch.length)
            continue;
        size_t from = offset - stretch.offset;
        size_t length = std::min(count, stretch.length - from);
        // A stretch shorter than asked for ends at the file's end, so what it
        // lacks is not there.
        if (length == count || stretch.length < kStretch) {
            std::memcpy(buffer, stretch.bytes + from, length);
            return length;
        }
    }
    Stretch& stretch = fStretches[fOlder];
    fOlder = 1 - fOlder;
    ssize_t got = pread(fDescriptor, stretch.bytes, kStretch, off_t(offset));
    stretch.offset = offset;
    stretch.length = got < 0 ? 0 : size_t(got);
    size_t length = std::min(count, stretch.length);
    std::memcpy(buffer, stretch.bytes, length);
    return length;
}
