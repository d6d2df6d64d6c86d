// Packs the readable sources in resources/ into the index that the build links
// into the executable (docs/resources.md). Runs at build time; any fault in a
// source stops the build with the file and line, so a broken icon or version
// never reaches a binary.
//
//   pack-resources <manifest> <output>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "source_text.h"
#include "storage/ResourceFormat.h"
#include "support/SupportDefs.h"

namespace {

using namespace resource_source;

// A type code written as its four characters, 'ICON' or ICON.
type_code ParseTypeCode(const std::string& text, const std::string& where)
{
    std::string code = text;
    if (code.size() == 6 && code.front() == '\'' && code.back() == '\'')
        code = code.substr(1, 4);
    if (code.size() != 4)
        Fail(where, "a type code has four characters: " + text);
    type_code type = 0;
    for (char c : code) {
        if (c < 0x20 || c > 0x7e)
            Fail(where, "a type code is printable ASCII: " + text);
        type = (type << 8) | uint8(c);
    }
    return type;
}

// --- strings

std::vector<uint8> ReadString(const std::string& path)
{
    std::vector<std::string> lines = ReadLines(path);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.size() != 1 || lines[0].empty())
        Fail(path, "holds exactly one line of text");
    const std::string& text = lines[0];
    if (text.find('\0') != std::string::npos)
        Fail(path, "the text holds a zero byte");
    std::vector<uint8> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// --- version records

struct VersionRecord {
    uint32 major = 0;
    uint32 middle = 0;
    uint32 minor = 0;
    uint32 variety = 0;
    uint32 internal = 0;
    std::string shortInfo;
    std::string longInfo;
};

constexpr size_t kShortInfoSize = 64;
constexpr size_t kLongInfoSize = 256;
constexpr size_t kVersionRecordSize = 5 * 4 + kShortInfoSize + kLongInfoSize;  // 340

std::string ParseQuoted(const std::string& text, const std::string& where)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        Fail(where, "a text stands in double quotes");
    std::string inner = text.substr(1, text.size() - 2);
    if (inner.find('"') != std::string::npos || inner.find('\\') != std::string::npos)
        Fail(where, "a text holds no quote and no backslash");
    return inner;
}

void AppendLittleEndian(std::vector<uint8>& out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8(value >> shift));
}

void AppendText(std::vector<uint8>& out, const std::string& text, size_t width)
{
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), width - text.size(), 0);
}

std::vector<uint8> ReadVersion(const std::string& path)
{
    static const char* const kVarieties[] = {"development", "alpha", "beta", "gamma", "golden_master", "final"};
    static const char* const kSections[] = {"application", "system"};
    std::vector<std::string> lines = ReadLines(path);
    VersionRecord records[2];
    std::map<std::string, int> seen[2];
    int current = -1;
    int next = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string where = Place(path, int(i + 1));
        if (IsBlank(lines[i]))
            continue;
        std::string line = Trim(lines[i]);
        if (line.front() == '[') {
            if (next == 2 || line != std::string("[") + kSections[next] + "]")
                Fail(where, std::string("expected [") + (next < 2 ? kSections[next] : "end of file") + "]");
            current = next++;
            continue;
        }
        if (current < 0)
            Fail(where, "a field comes after [application] or [system]");
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            Fail(where, "expected name = value");
        std::string name = Trim(line.substr(0, equals));
        std::string value = Trim(line.substr(equals + 1));
        if (seen[current][name]++ != 0)
            Fail(where, name + " is given twice");
        VersionRecord& record = records[current];
        uint64 number = 0;
        if (name == "short_info" || name == "long_info") {
            std::string text = ParseQuoted(value, where);
            size_t room = name == "short_info" ? kShortInfoSize : kLongInfoSize;
            if (text.size() >= room)
                Fail(where, name + " keeps at most " + std::to_string(room - 1) + " bytes");
            (name == "short_info" ? record.shortInfo : record.longInfo) = text;
        } else if (name == "variety") {
            bool found = false;
            for (uint32 v = 0; v < 6; v++) {
                if (value == kVarieties[v]) {
                    record.variety = v;
                    found = true;
                }
            }
            if (!found) {
                if (!ParseUnsigned(value, 5, &number))
                    Fail(where, "variety is 0 to 5 or its name");
                record.variety = uint32(number);
            }
        } else if (name == "major" || name == "middle" || name == "minor" || name == "internal") {
            if (!ParseUnsigned(value, UINT32_MAX, &number))
                Fail(where, name + " is a number 0 to 4294967295");
            uint32& field = name == "major" ? record.major
                : name == "middle"          ? record.middle
                : name == "minor"           ? record.minor
                                            : record.internal;
            field = uint32(number);
        } else {
            Fail(where, "unknown field " + name);
        }
    }
    if (next != 2)
        Fail(path, "needs [application] and then [system]");
    for (int r = 0; r < 2; r++) {
        for (const char* field : {"major", "middle", "minor", "variety", "internal", "short_info", "long_info"}) {
            if (seen[r].count(field) == 0)
                Fail(path, std::string("[") + kSections[r] + "] lacks " + field);
        }
    }
    std::vector<uint8> bytes;
    for (const VersionRecord& record : records) {
        for (uint32 number : {record.major, record.middle, record.minor, record.variety, record.internal})
            AppendLittleEndian(bytes, number);
        AppendText(bytes, record.shortInfo, kShortInfoSize);
        AppendText(bytes, record.longInfo, kLongInfoSize);
    }
    if (bytes.size() != 2 * kVersionRecordSize)
        Fail(path, "internal: the records are not 680 bytes");
    return bytes;
}

// --- the index

struct Resource {
    type_code type;
    int32 id;
    std::string name;
    std::vector<uint8> data;
};

std::string Directory(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::vector<Resource> ReadManifest(const std::string& path)
{
    std::vector<std::string> lines = ReadLines(path);
    std::vector<Resource> resources;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string where = Place(path, int(i + 1));
        if (IsBlank(lines[i]))
            continue;
        std::vector<std::string> words = Words(lines[i]);
        if (words.size() != 4)
            Fail(where, "expected: type id name source");
        Resource resource;
        resource.type = ParseTypeCode(words[0], where);
        uint64 id = 0;
        if (!ParseUnsigned(words[1], INT32_MAX, &id))
            Fail(where, "an id is a number 0 to 2147483647");
        resource.id = int32(id);
        resource.name = words[2];
        for (const Resource& other : resources) {
            if (other.type == resource.type && other.id == resource.id)
                Fail(where, "type and id are taken already");
        }
        std::string source = Directory(path) + "/" + words[3];
        switch (resource.type) {
            case 'ICON':
                resource.data = ReadIcon(source, 32);
                break;
            case 'MICN':
                resource.data = ReadIcon(source, 16);
                break;
            case 'MIMS':
                resource.data = ReadString(source);
                break;
            case 'APPV':
                resource.data = ReadVersion(source);
                break;
            default:
                Fail(where, "no source form for type " + words[0]);
        }
        resources.push_back(std::move(resource));
    }
    if (resources.size() > resource_format::kMaximumCount)
        Fail(path, "too many resources");
    return resources;
}

void Align(std::vector<uint8>& out)
{
    while (out.size() % resource_format::kDataAlignment != 0)
        out.push_back(0);
}

void Put32(std::vector<uint8>& out, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = uint8(value >> (8 * i));
}

std::vector<uint8> Pack(const std::vector<Resource>& resources)
{
    using namespace resource_format;
    std::vector<uint8> out(kHeaderSize + kEntrySize * resources.size(), 0);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = uint8(kVersion);
    out[5] = uint8(kVersion >> 8);
    out[6] = uint8(resources.size());
    out[7] = uint8(resources.size() >> 8);
    for (size_t i = 0; i < resources.size(); i++) {
        size_t entry = kHeaderSize + kEntrySize * i;
        Put32(out, entry + 0, resources[i].type);
        Put32(out, entry + 4, uint32(resources[i].id));
        Put32(out, entry + 8, uint32(out.size()));
        Put32(out, entry + 12, uint32(resources[i].name.size()));
        out.insert(out.end(), resources[i].name.begin(), resources[i].name.end());
        out.push_back(0);
    }
    for (size_t i = 0; i < resources.size(); i++) {
        Align(out);
        size_t entry = kHeaderSize + kEntrySize * i;
        Put32(out, entry + 16, uint32(out.size()));
        Put32(out, entry + 20, uint32(resources[i].data.size()));
        out.insert(out.end(), resources[i].data.begin(), resources[i].data.end());
    }
    if (out.size() > kMaximumLength)
        Fail("pack-resources", "the packed resources exceed 16 MiB");
    Put32(out, 8, uint32(out.size()));
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8>& bytes)
{
    // Written beside the target and renamed, so a failed run leaves no half file
    // that a later build would take for finished.
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            Fail(temporary, "cannot write");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        Fail(path, std::string("cannot replace: ") + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack-resources <manifest> <output>\n");
        return 2;
    }
    WriteFile(argv[2], Pack(ReadManifest(argv[1])));
    return 0;
}
