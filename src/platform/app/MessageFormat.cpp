// The flattened form of a BMessage; docs/message-format.md describes it.

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "app/Message.h"
#include "app/MessageField.h"
#include "storage/File.h"

namespace {

// Record layout; every number little-endian.
constexpr uint8 kMagic[4] = {'R', 'u', 'x', 'M'};
constexpr uint16 kVersion = 1;
constexpr size_t kHeaderSize = 20;   // magic, version, flags, length, what, field count
constexpr size_t kChecksumSize = 4;  // CRC-32 of everything before it
constexpr size_t kMinimumRecord = kHeaderSize + kChecksumSize;
// Larger records are refused, so a corrupt length never makes us allocate much.
constexpr size_t kMaximumRecord = BMessage::kMaximumFlattenedSize;
// The smallest field: type, name length, a one-byte name, count, one bool.
constexpr size_t kMinimumField = 4 + 2 + 1 + 4 + 1;
constexpr size_t kMaximumName = 0xffff;

// CRC-32 (the polynomial of zlib and PNG), eight bytes per step.
constexpr std::array<std::array<uint32, 256>, 8> MakeCrcTables()
{
    std::array<std::array<uint32, 256>, 8> tables{};
    for (uint32 byte = 0; byte < 256; byte++) {
        uint32 crc = byte;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        tables[0][byte] = crc;
    }
    for (uint32 byte = 0; byte < 256; byte++) {
        for (int slice = 1; slice < 8; slice++)
            tables[slice][byte] = (tables[slice - 1][byte] >> 8) ^ tables[0][tables[slice - 1][byte] & 0xff];
    }
    return tables;
}

constexpr auto kCrcTables = MakeCrcTables();

uint32 Crc32(const uint8* data, size_t size)
{
    uint32 crc = 0xffffffffu;
    while (size >= 8) {
        uint32 low = crc ^ (uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24);
        crc = kCrcTables[7][low & 0xff] ^ kCrcTables[6][(low >> 8) & 0xff] ^ kCrcTables[5][(low >> 16) & 0xff]
            ^ kCrcTables[4][low >> 24] ^ kCrcTables[3][data[4]] ^ kCrcTables[2][data[5]] ^ kCrcTables[1][data[6]]
            ^ kCrcTables[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size-- > 0)
        crc = (crc >> 8) ^ kCrcTables[0][(crc ^ *data++) & 0xff];
    return ~crc;
}

size_t ItemSize(uint32 type)
{
    switch (type) {
        case B_INT32_TYPE:
        case B_FLOAT_TYPE:
            return 4;
        case B_BOOL_TYPE:
            return 1;
        case B_POINT_TYPE:
            return 8;
        case B_STRING_TYPE:
            return 4;  // the length in front of each string
        default:
            return 0;
    }
}

uint32 FloatBits(float value)
{
    uint32 bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32 bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

class Writer {
public:
    explicit Writer(uint8* data) : fData(data) {}

    void U8(uint8 value) { *fData++ = value; }
    void U16(uint16 value)
    {
        fData[0] = uint8(value);
        fData[1] = uint8(value >> 8);
        fData += 2;
    }
    void U32(uint32 value)
    {
        fData[0] = uint8(value);
        fData[1] = uint8(value >> 8);
        fData[2] = uint8(value >> 16);
        fData[3] = uint8(value >> 24);
        fData += 4;
    }
    void Bytes(const void* bytes, size_t size)
    {
        memcpy(fData, bytes, size);
        fData += size;
    }

private:
    uint8* fData;
};

// Every read is checked against the bytes left; after the first failure all
// reads fail.
class Reader {
public:
    Reader(const uint8* data, size_t size) : fData(data), fLeft(size) {}

    size_t Left() const { return fLeft; }
    bool U8(uint8* value)
    {
        if (fLeft < 1)
            return false;
        *value = fData[0];
        Skip(1);
        return true;
    }
    bool U16(uint16* value)
    {
        if (fLeft < 2)
            return false;
        *value = uint16(fData[0] | fData[1] << 8);
        Skip(2);
        return true;
    }
    bool U32(uint32* value)
    {
        if (fLeft < 4)
            return false;
        *value = uint32(fData[0]) | uint32(fData[1]) << 8 | uint32(fData[2]) << 16 | uint32(fData[3]) << 24;
        Skip(4);
        return true;
    }
    bool Bytes(size_t size, const char** bytes)
    {
        if (fLeft < size)
            return false;
        *bytes = reinterpret_cast<const char*>(fData);
        Skip(size);
        return true;
    }

private:
    void Skip(size_t size)
    {
        fData += size;
        fLeft -= size;
    }

    const uint8* fData;
    size_t fLeft;
};

uint32 ReadU32(const uint8* data)
{
    return uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
}

// Checks the fixed part of a header and gives the record's length.
bool CheckHeader(const uint8* header, size_t* length)
{
    if (memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    if (uint16(header[4] | header[5] << 8) != kVersion || header[6] != 0 || header[7] != 0)
        return false;
    uint32 total = ReadU32(header + 8);
    if (total < kMinimumRecord || total > kMaximumRecord)
        return false;
    *length = total;
    return true;
}

uint32 HashName(const char* name, size_t length)
{
    uint32 hash = 2166136261u;  // FNV-1a
    for (size_t index = 0; index < length; index++)
        hash = (hash ^ static_cast<uint8>(name[index])) * 16777619u;
    return hash;
}

}  // namespace

// The names read so far, hashed, so that finding a repeated name costs no
// comparison with every earlier field.
class BMessage::NameSet {
public:
    explicit NameSet(uint32 fieldCount)
    {
        fMask = 15;
        while (fMask < fieldCount * 2u)
            fMask = fMask * 2 + 1;
        if (fMask < std::size(fInline)) {
            fSlots = fInline;
            std::fill(fInline, fInline + fMask + 1, 0u);
        } else {
            fHeap.assign(size_t(fMask) + 1, 0u);
            fSlots = fHeap.data();
        }
    }

    // Adds the name of the field that is about to become fields[fields.size()];
    // false when an earlier field has that name.
    bool Insert(const char* name, size_t length, const std::vector<Field>& fields)
    {
        for (uint32 slot = HashName(name, length) & fMask;; slot = (slot + 1) & fMask) {
            uint32 entry = fSlots[slot];
            if (entry == 0) {
                fSlots[slot] = static_cast<uint32>(fields.size()) + 1;
                return true;
            }
            const std::string& other = fields[entry - 1].name;
            if (other.size() == length && memcmp(other.data(), name, length) == 0)
                return false;
        }
    }

private:
    uint32 fMask;
    uint32* fSlots;
    uint32 fInline[128];
    std::vector<uint32> fHeap;
};

ssize_t BMessage::FlattenedSize() const
{
    size_t size = kMinimumRecord;
    if (fFields != nullptr) {
        for (const Field& field : *fFields) {
            if (field.name.size() > kMaximumName)
                return B_BAD_VALUE;
            size += 4 + 2 + field.name.size() + 4;
            size += ItemSize(field.type) * static_cast<size_t>(field.Count());
            for (const auto& string : field.strings)
                size += string->size();
            if (size > kMaximumRecord)
                return B_BAD_VALUE;
        }
    }
    return static_cast<ssize_t>(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return static_cast<status_t>(needed);
    if (buffer == nullptr || size < needed)
        return B_BAD_VALUE;

    uint8* start = reinterpret_cast<uint8*>(buffer);
    Writer out(start);
    out.Bytes(kMagic, sizeof kMagic);
    out.U16(kVersion);
    out.U16(0);
    out.U32(static_cast<uint32>(needed));
    out.U32(what);
    out.U32(static_cast<uint32>(CountNames()));
    if (fFields != nullptr) {
        for (const Field& field : *fFields) {
            out.U32(field.type);
            out.U16(static_cast<uint16>(field.name.size()));
            out.Bytes(field.name.data(), field.name.size());
            out.U32(static_cast<uint32>(field.Count()));
            switch (field.type) {
                case B_INT32_TYPE:
                    for (const Scalar& value : field.scalars)
                        out.U32(static_cast<uint32>(value.i));
                    break;
                case B_FLOAT_TYPE:
                    for (const Scalar& value : field.scalars)
                        out.U32(FloatBits(value.x));
                    break;
                case B_BOOL_TYPE:
                    for (const Scalar& value : field.scalars)
                        out.U8(value.i != 0 ? 1 : 0);
                    break;
                case B_POINT_TYPE:
                    for (const Scalar& value : field.scalars) {
                        out.U32(FloatBits(value.x));
                        out.U32(FloatBits(value.y));
                    }
                    break;
                case B_STRING_TYPE:
                    for (const auto& string : field.strings) {
                        out.U32(static_cast<uint32>(string->size()));
                        out.Bytes(string->data(), string->size());
                    }
                    break;
            }
        }
    }
    size_t body = static_cast<size_t>(needed) - kChecksumSize;
    Writer(start + body).U32(Crc32(start, body));
    return B_OK;
}

status_t BMessage::Flatten(std::vector<char>* buffer) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    ssize_t size = FlattenedSize();
    if (size < 0)
        return static_cast<status_t>(size);
    buffer->resize(static_cast<size_t>(size));
    return Flatten(buffer->data(), size);
}

status_t BMessage::Flatten(BFile* file) const
{
    if (file == nullptr)
        return B_BAD_VALUE;
    std::vector<char> buffer;
    status_t status = Flatten(&buffer);
    if (status != B_OK)
        return status;
    ssize_t written = file->Write(buffer.data(), buffer.size());
    if (written < 0)
        return static_cast<status_t>(written);
    return static_cast<size_t>(written) == buffer.size() ? B_OK : B_ERROR;
}

status_t BMessage::Unflatten(const char* buffer, size_t size)
{
    MakeEmpty();
    what = 0;
    const uint8* data = reinterpret_cast<const uint8*>(buffer);
    size_t length = 0;
    if (buffer == nullptr || size < kMinimumRecord || !CheckHeader(data, &length) || length > size)
        return B_BAD_DATA;
    size_t body = length - kChecksumSize;
    if (Crc32(data, body) != ReadU32(data + body))
        return B_BAD_DATA;

    uint32 code = ReadU32(data + 12);
    uint32 fieldCount = ReadU32(data + 16);
    Reader in(data + kHeaderSize, body - kHeaderSize);
    if (fieldCount > in.Left() / kMinimumField)
        return B_BAD_DATA;

    auto fields = std::make_unique<std::vector<Field>>();
    fields->reserve(fieldCount);
    NameSet names(fieldCount);
    for (uint32 index = 0; index < fieldCount; index++) {
        uint32 type = 0;
        uint16 nameLength = 0;
        const char* name = nullptr;
        uint32 count = 0;
        if (!in.U32(&type) || !in.U16(&nameLength) || nameLength == 0 || !in.Bytes(nameLength, &name)
            || !in.U32(&count))
            return B_BAD_DATA;
        size_t itemSize = ItemSize(type);
        if (itemSize == 0 || count == 0 || count > in.Left() / itemSize)
            return B_BAD_DATA;
        if (memchr(name, '\0', nameLength) != nullptr)
            return B_BAD_DATA;
        // Each name once: a second field of that name could never be found.
        if (!names.Insert(name, nameLength, *fields))
            return B_BAD_DATA;

        Field& field = fields->emplace_back(Field{std::string(name, nameLength), type, {}, {}});
        if (type == B_STRING_TYPE) {
            field.strings.reserve(count);
            for (uint32 item = 0; item < count; item++) {
                uint32 stringLength = 0;
                const char* text = nullptr;
                if (!in.U32(&stringLength) || !in.Bytes(stringLength, &text)
                    || memchr(text, '\0', stringLength) != nullptr)
                    return B_BAD_DATA;
                field.strings.push_back(std::make_shared<const std::string>(text, stringLength));
            }
            continue;
        }
        field.scalars.reserve(count);
        for (uint32 item = 0; item < count; item++) {
            Scalar value;
            uint32 first = 0;
            uint32 second = 0;
            uint8 flag = 0;
            switch (type) {
                case B_INT32_TYPE:
                    in.U32(&first);
                    value.i = static_cast<int32>(first);
                    break;
                case B_FLOAT_TYPE:
                    in.U32(&first);
                    value.x = BitsFloat(first);
                    break;
                case B_BOOL_TYPE:
                    in.U8(&flag);
                    if (flag > 1)
                        return B_BAD_DATA;
                    value.i = flag;
                    break;
                case B_POINT_TYPE:
                    in.U32(&first);
                    in.U32(&second);
                    value.x = BitsFloat(first);
                    value.y = BitsFloat(second);
                    break;
            }
            field.scalars.push_back(value);
        }
    }
    // The fields must fill the record exactly up to the checksum.
    if (in.Left() != 0)
        return B_BAD_DATA;

    what = code;
    delete fFields;
    fFields = fields.release();
    return B_OK;
}

status_t BMessage::Unflatten(BFile* file)
{
    MakeEmpty();
    what = 0;
    if (file == nullptr || !file->IsReadable())
        return B_BAD_DATA;
    uint8 header[kHeaderSize];
    size_t length = 0;
    if (file->Read(header, sizeof header) != static_cast<ssize_t>(sizeof header) || !CheckHeader(header, &length))
        return B_BAD_DATA;
    // Trust the length only as far as the file really holds bytes behind it.
    off_t size = 0;
    off_t position = file->Position();
    if (file->GetSize(&size) != B_OK || position < 0 || size < position
        || static_cast<uint64>(size - position) < length - kHeaderSize)
        return B_BAD_DATA;
    std::vector<char> record(length);
    memcpy(record.data(), header, sizeof header);
    size_t rest = length - kHeaderSize;
    if (file->Read(record.data() + kHeaderSize, rest) != static_cast<ssize_t>(rest))
        return B_BAD_DATA;
    return Unflatten(record.data(), record.size());
}
