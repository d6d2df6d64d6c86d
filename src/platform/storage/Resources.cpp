#include "storage/Resources.h"

#include <cstring>

#include "storage/ResourceFormat.h"

// Defined by the linker when an executable carries the section (see
// cmake/resource_section.cpp.in); weak, so a program without it still links
// and simply has no resources.
extern "C" {
// The linker makes these names from the section's; they cannot be others.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern const uint8 __start_ruxel_rsrc[] __attribute__((weak, visibility("hidden")));
extern const uint8 __stop_ruxel_rsrc[] __attribute__((weak, visibility("hidden")));
// NOLINTEND(bugprone-reserved-identifier)
}

namespace {

uint16 Read16(const uint8* at)
{
    return uint16(at[0] | (at[1] << 8));
}

uint32 Read32(const uint8* at)
{
    return uint32(at[0]) | (uint32(at[1]) << 8) | (uint32(at[2]) << 16) | (uint32(at[3]) << 24);
}

// Whether [offset, offset + length) lies within size, without overflow.
bool Inside(uint32 offset, uint32 length, size_t size)
{
    return offset <= size && length <= size - offset;
}

}  // namespace

BResources::BResources()
{
    const uint8* start = __start_ruxel_rsrc;
    const uint8* stop = __stop_ruxel_rsrc;
    if (start == nullptr || stop == nullptr || stop <= start) {
        fInitStatus = B_ENTRY_NOT_FOUND;
        return;
    }
    SetTo(start, size_t(stop - start));
}

BResources::BResources(const void* data, size_t length)
{
    if (data == nullptr) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    SetTo(static_cast<const uint8*>(data), length);
}

// The whole index is checked once here, so the lookups below can trust every
// offset and length. Any fault leaves no resources at all rather than some.
void BResources::SetTo(const uint8* data, size_t length)
{
    using namespace resource_format;
    fInitStatus = B_BAD_DATA;
    if (length < kHeaderSize || std::memcmp(data, kMagic, 4) != 0 || Read16(data + 4) != kVersion)
        return;
    uint32 count = Read16(data + 6);
    uint32 total = Read32(data + 8);
    if (Read32(data + 12) != 0 || count > kMaximumCount || total > kMaximumLength || total > length)
        return;
    uint32 tableEnd = kHeaderSize + kEntrySize * count;
    if (tableEnd > total)
        return;
    for (uint32 i = 0; i < count; i++) {
        const uint8* entry = data + kHeaderSize + size_t(kEntrySize) * i;
        uint32 nameOffset = Read32(entry + 8);
        uint32 nameLength = Read32(entry + 12);
        uint32 dataOffset = Read32(entry + 16);
        uint32 dataLength = Read32(entry + 20);
        // The name is followed by its zero byte and holds none itself.
        if (nameOffset < tableEnd || !Inside(nameOffset, nameLength, total) || nameOffset + nameLength >= total
            || data[nameOffset + nameLength] != 0 || std::memchr(data + nameOffset, 0, nameLength) != nullptr)
            return;
        if (dataOffset < tableEnd || dataOffset % kDataAlignment != 0 || !Inside(dataOffset, dataLength, total))
            return;
        for (uint32 j = 0; j < i; j++) {
            const uint8* other = data + kHeaderSize + size_t(kEntrySize) * j;
            if (std::memcmp(entry, other, 8) == 0)
                return;
        }
    }
    fData = data;
    fLength = total;
    fCount = int32(count);
    fInitStatus = B_OK;
}

bool BResources::EntryAt(int32 index, Entry* entry) const
{
    if (index < 0 || index >= fCount)
        return false;
    const uint8* at = fData + resource_format::kHeaderSize + size_t(resource_format::kEntrySize) * size_t(index);
    entry->type = Read32(at);
    entry->id = int32(Read32(at + 4));
    entry->name = reinterpret_cast<const char*>(fData + Read32(at + 8));
    entry->data = fData + Read32(at + 16);
    entry->length = Read32(at + 20);
    return true;
}

bool BResources::GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound, const char** nameFound,
                                 size_t* lengthFound) const
{
    Entry entry;
    if (!EntryAt(byIndex, &entry))
        return false;
    if (typeFound != nullptr)
        *typeFound = entry.type;
    if (idFound != nullptr)
        *idFound = entry.id;
    if (nameFound != nullptr)
        *nameFound = entry.name;
    if (lengthFound != nullptr)
        *lengthFound = entry.length;
    return true;
}

bool BResources::HasResource(type_code type, int32 id) const
{
    size_t ignored;
    return LoadResource(type, id, &ignored) != nullptr;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize) const
{
    Entry entry;
    for (int32 i = 0; EntryAt(i, &entry); i++) {
        if (entry.type == type && entry.id == id) {
            if (outSize != nullptr)
                *outSize = entry.length;
            return entry.data;
        }
    }
    if (outSize != nullptr)
        *outSize = 0;
    return nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize) const
{
    Entry entry;
    for (int32 i = 0; name != nullptr && EntryAt(i, &entry); i++) {
        if (entry.type == type && std::strcmp(entry.name, name) == 0) {
            if (outSize != nullptr)
                *outSize = entry.length;
            return entry.data;
        }
    }
    if (outSize != nullptr)
        *outSize = 0;
    return nullptr;
}
