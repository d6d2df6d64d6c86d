// The identity resources, read back three ways: from the executable file on
// disk (its ELF section headers, then the index as docs/resources.md lays it
// out), from a stripped copy, and in-process through BResources. The expected
// bytes are built here from the documented contents, not from the packer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../storage/temporary_folder.h"
#include "interface/AppIcon.h"
#include "interface/ColorMap.h"
#include "storage/Resources.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8>;

Bytes ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64 Little(const Bytes& bytes, size_t at, int width)
{
    uint64 value = 0;
    for (int i = width - 1; i >= 0; i--)
        value = (value << 8) | bytes.at(at + size_t(i));
    return value;
}

struct Section {
    bool found = false;
    uint32 type = 0;
    uint64 flags = 0;
    Bytes bytes;
};

constexpr uint32 kProgbits = 1;
constexpr uint64 kWrite = 0x1;
constexpr uint64 kAlloc = 0x2;
constexpr uint64 kExecute = 0x4;

// A 64-bit little-endian ELF file's section by name, through the section
// header table and its string table; .at() turns any bad offset into a failure.
Section FindSection(const Bytes& file, const std::string& name)
{
    Section section;
    if (file.size() < 64
        || std::memcmp(file.data(),
                       "\x7f"
                       "ELF\x02\x01",
                       6)
            != 0) {
        ADD_FAILURE() << "not a 64-bit little-endian ELF file";
        return section;
    }
    uint64 tableOffset = Little(file, 0x28, 8);
    uint64 entrySize = Little(file, 0x3a, 2);
    uint64 count = Little(file, 0x3c, 2);
    uint64 namesIndex = Little(file, 0x3e, 2);
    auto header = [&](uint64 index) { return size_t(tableOffset + index * entrySize); };
    uint64 namesOffset = Little(file, header(namesIndex) + 0x18, 8);
    for (uint64 i = 0; i < count; i++) {
        size_t at = header(i);
        std::string sectionName(reinterpret_cast<const char*>(&file.at(namesOffset + Little(file, at, 4))));
        if (sectionName != name)
            continue;
        section.found = true;
        section.type = uint32(Little(file, at + 4, 4));
        section.flags = Little(file, at + 8, 8);
        uint64 offset = Little(file, at + 0x18, 8);
        uint64 size = Little(file, at + 0x20, 8);
        section.bytes.assign(&file.at(offset), &file.at(offset) + size);
        // .at() above checked the first byte; this checks the last.
        (void)file.at(offset + size - 1);
    }
    return section;
}

struct Resource {
    uint32 type;
    int32 id;
    std::string name;
    Bytes data;
};

// The index read as the documentation lays it out, on its own.
std::vector<Resource> ParseIndex(const Bytes& index)
{
    std::vector<Resource> resources;
    EXPECT_EQ(std::string(index.begin(), index.begin() + 4), "RuxR");
    EXPECT_EQ(Little(index, 4, 2), 1u);
    uint64 count = Little(index, 6, 2);
    uint64 total = Little(index, 8, 4);
    EXPECT_LE(total, index.size());
    EXPECT_EQ(Little(index, 12, 4), 0u);
    for (uint64 i = 0; i < count; i++) {
        size_t at = size_t(16 + 24 * i);
        Resource resource;
        resource.type = uint32(Little(index, at, 4));
        resource.id = int32(uint32(Little(index, at + 4, 4)));
        uint64 nameOffset = Little(index, at + 8, 4);
        uint64 nameLength = Little(index, at + 12, 4);
        EXPECT_EQ(index.at(nameOffset + nameLength), 0) << "the name ends in a zero byte";
        resource.name.assign(&index.at(nameOffset), &index.at(nameOffset) + nameLength);
        uint64 dataOffset = Little(index, at + 16, 4);
        uint64 dataLength = Little(index, at + 20, 4);
        EXPECT_EQ(dataOffset % 8, 0u);
        EXPECT_LE(dataOffset + dataLength, total);
        resource.data.assign(index.begin() + long(dataOffset), index.begin() + long(dataOffset + dataLength));
        resources.push_back(resource);
    }
    return resources;
}

void Append32(Bytes& out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8(value >> (8 * i)));
}

void AppendText(Bytes& out, const std::string& text, size_t width)
{
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), width - text.size(), 0);
}

// One 340-byte version_info, field by field.
Bytes VersionRecord(uint32 major, uint32 middle, uint32 minor, uint32 variety, uint32 internal,
                    const std::string& shortInfo, const std::string& longInfo)
{
    Bytes record;
    for (uint32 field : {major, middle, minor, variety, internal})
        Append32(record, field);
    AppendText(record, shortInfo, 64);
    AppendText(record, longInfo, 256);
    return record;
}

Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text) + 1);
}

// The picture in resources/, read with a reader of the test's own: the legend's
// index for each character of the rows after "pixels".
Bytes IconFromSource(const std::string& file)
{
    std::ifstream in(std::string(RUXEL_RESOURCE_SOURCES) + "/" + file);
    std::string line;
    uint8 legend[256] = {};
    bool known[256] = {};
    Bytes pixels;
    bool inPixels = false;
    while (std::getline(in, line)) {
        if (inPixels) {
            for (char c : line) {
                EXPECT_TRUE(known[uint8(c)]) << c;
                pixels.push_back(legend[uint8(c)]);
            }
        } else if (line.rfind("legend ", 0) == 0) {
            known[uint8(line[7])] = true;
            legend[uint8(line[7])] = uint8(std::stoi(line.substr(9)));
        } else if (line == "pixels") {
            inPixels = true;
        }
    }
    return pixels;
}

std::vector<Resource> Expected()
{
    Bytes versions = VersionRecord(0, 0, 0, 5, 0, "", "1.1");
    Bytes system = VersionRecord(0, 0, 0, 0, 0, "", "");
    versions.insert(versions.end(), system.begin(), system.end());
    return {
        {'ICON', 101, "BEOS:L:STD_ICON", IconFromSource("icon-large.txt")},
        {'MICN', 101, "BEOS:M:STD_ICON", IconFromSource("icon-mini.txt")},
        {'MIMS', 2, "BEOS:TYPE", Text("application/x-vnd.Be-elfexecutable")},
        {'MIMS', 1, "BEOS:APP_SIG", Text("application/x-vnd.Qev-Ruxel-Ti-Bopp")},
        {'APPV', 1, "BEOS:APP_VERSION", versions},
    };
}

void ExpectTheFive(const std::vector<Resource>& found)
{
    std::vector<Resource> expected = Expected();
    ASSERT_EQ(found.size(), expected.size());
    const size_t sizes[] = {1024, 256, 35, 36, 680};
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(found[i].type, expected[i].type);
        EXPECT_EQ(found[i].id, expected[i].id);
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(expected[i].data.size(), sizes[i]);
        EXPECT_EQ(found[i].data, expected[i].data);
    }
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The executables that carry the resources: this test program, and the game
// when the build has it.
std::vector<std::string> Carriers()
{
    std::vector<std::string> carriers = {RUXEL_TEST_EXECUTABLE};
#ifdef RUXEL_GAME_EXECUTABLE
    carriers.push_back(RUXEL_GAME_EXECUTABLE);
#endif
    return carriers;
}

TEST(ResourceFile, TheFiveResourcesLieByteForByteInAReadOnlyAllocatedSection)
{
    for (const std::string& path : Carriers()) {
        SCOPED_TRACE(path);
        Section section = FindSection(ReadWhole(path), "ruxel_rsrc");
        ASSERT_TRUE(section.found);
        EXPECT_EQ(section.type, kProgbits);
        EXPECT_EQ(section.flags & (kAlloc | kWrite | kExecute), kAlloc);
        ExpectTheFive(ParseIndex(section.bytes));
    }
}

TEST(ResourceFile, StripKeepsTheSection)
{
    TemporaryFolder folder;
    for (const std::string& path : Carriers()) {
        SCOPED_TRACE(path);
        std::string copy = folder / "stripped";
        ASSERT_EQ(RunProgram({"/bin/cp", path, copy}, folder / "cp.log"), 0);
        ASSERT_EQ(RunProgram({RUXEL_STRIP, copy}, folder / "strip.log"), 0);
        Bytes stripped = ReadWhole(copy);
        EXPECT_FALSE(FindSection(stripped, ".symtab").found) << "strip did not run";
        Section section = FindSection(stripped, "ruxel_rsrc");
        ASSERT_TRUE(section.found);
        ExpectTheFive(ParseIndex(section.bytes));
    }
}

TEST(Resources, TheRunningExecutableReadsTheSameBytes)
{
    BResources resources;
    ASSERT_EQ(resources.InitCheck(), B_OK);
    std::vector<Resource> found;
    for (int32 i = 0; i < resources.CountResources(); i++) {
        Resource resource;
        const char* name = nullptr;
        size_t length = 0;
        ASSERT_TRUE(resources.GetResourceInfo(i, &resource.type, &resource.id, &name, &length));
        resource.name = name;
        size_t size = 0;
        const uint8* data = static_cast<const uint8*>(resources.LoadResource(resource.type, resource.id, &size));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(size, length);
        EXPECT_EQ(resources.LoadResource(resource.type, name, &size), data) << "by name as by id";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
        resource.data.assign(data, data + size);
        found.push_back(resource);
    }
    ExpectTheFive(found);
    EXPECT_FALSE(resources.GetResourceInfo(resources.CountResources(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(resources.GetResourceInfo(-1, nullptr, nullptr, nullptr, nullptr));

    // Neighbours of what is there are not there.
    size_t size = 99;
    EXPECT_EQ(resources.LoadResource('MIMS', 3, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(resources.HasResource('ICON', 1));
    EXPECT_FALSE(resources.HasResource('APPF', 1)) << "no application flags";
    EXPECT_EQ(resources.LoadResource('MIMS', "BEOS:APP_VERSION", &size), nullptr);
    EXPECT_EQ(resources.LoadResource('MIMS', static_cast<const char*>(nullptr), &size), nullptr);
}

// Every truncation of a sound index, and a hostile value in each field of its
// header and first entry: the reader refuses it whole and hands out nothing.
TEST(Resources, ADamagedIndexReadsAsEmpty)
{
    Section section = FindSection(ReadWhole(RUXEL_TEST_EXECUTABLE), "ruxel_rsrc");
    ASSERT_TRUE(section.found);
    const Bytes& valid = section.bytes;
    size_t ownLength = size_t(Little(valid, 8, 4));
    for (size_t length = 0; length < ownLength; length++) {
        Bytes cut(valid.begin(), valid.begin() + long(length));
        BResources resources(cut.data(), cut.size());
        ASSERT_NE(resources.InitCheck(), B_OK) << length;
        EXPECT_EQ(resources.CountResources(), 0);
    }

    struct Case {
        const char* name;
        size_t offset;
        uint32 value;
        int width;
    };
    // The first entry starts at 16; its name at 16 + 8, its data at 16 + 16.
    const Case kCases[] = {
        {"wrong magic", 0, 'X', 1},
        {"version 2", 4, 2, 2},
        {"more entries than bytes", 6, 0xffff, 2},
        {"total beyond the bytes", 8, uint32(ownLength + 1), 4},
        {"total inside the entry table", 8, 40, 4},
        {"reserved not zero", 12, 1, 4},
        {"name inside the entry table", 24, 16, 4},
        {"name beyond the end", 24, 0xfffffff0, 4},
        {"name without its zero byte", 28, 16, 4},
        {"name length that wraps", 28, 0xffffffff, 4},
        {"data beyond the end", 32, 0xfffffff8, 4},
        {"data not on an 8-byte boundary", 32, 4, 4},
        {"data length that wraps", 36, 0xfffffff0, 4},
        {"second entry takes the first one's type and id", 16 + 24, 'ICON', 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = valid;
        for (int i = 0; i < c.width; i++)
            damaged[c.offset + size_t(i)] = uint8(c.value >> (8 * i));
        BResources resources(damaged.data(), damaged.size());
        EXPECT_EQ(resources.InitCheck(), B_BAD_DATA);
        size_t size = 1;
        EXPECT_EQ(resources.LoadResource('ICON', 101, &size), nullptr);
        EXPECT_EQ(size, 0u);
    }

    BResources none(nullptr, 100);
    EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
    EXPECT_FALSE(none.HasResource('ICON', 101));
}

// Flipped bytes anywhere: accepted or not, nothing handed out lies outside the
// bytes (ASan watches the reads of the exactly sized copy).
TEST(Resources, FlippedBytesNeverReachOutside)
{
    Bytes valid = FindSection(ReadWhole(RUXEL_TEST_EXECUTABLE), "ruxel_rsrc").bytes;
    ASSERT_FALSE(valid.empty());
    valid.resize(size_t(Little(valid, 8, 4)));
    for (size_t at = 0; at < valid.size(); at += (at < 160 ? 1 : 37)) {
        for (uint8 flip : {uint8(0x01), uint8(0x80), uint8(0xff)}) {
            Bytes damaged = valid;
            damaged[at] ^= flip;
            BResources resources(damaged.data(), damaged.size());
            for (int32 i = 0; i < resources.CountResources(); i++) {
                type_code type = 0;
                int32 id = 0;
                const char* name = nullptr;
                ASSERT_TRUE(resources.GetResourceInfo(i, &type, &id, &name, nullptr));
                size_t size = 0;
                const uint8* data = static_cast<const uint8*>(resources.LoadResource(type, id, &size));
                ASSERT_NE(data, nullptr);
                ASSERT_GE(data, damaged.data());
                ASSERT_LE(data + size, damaged.data() + damaged.size());
                ASSERT_LT(name + std::strlen(name), reinterpret_cast<const char*>(damaged.data() + damaged.size()));
            }
        }
    }
}

TEST(ColorMap, TwoHundredFiftySixEntriesWithTheLastTransparent)
{
    const color_map* map = system_colors();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(sizeof(map->color_list) / sizeof(map->color_list[0]), 256u);
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map->color_list[i].alpha, i == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255);
    }
    // The ends of the grey ramp and of the cube, as docs/resources.md gives them.
    EXPECT_EQ(map->color_list[0], MakeColor(0, 0, 0));
    EXPECT_EQ(map->color_list[38], MakeColor(255, 255, 255));
    EXPECT_EQ(map->color_list[39], MakeColor(0, 0, 0));
    EXPECT_EQ(map->color_list[39 + 36 * 5], MakeColor(255, 0, 0));
    EXPECT_EQ(map->color_list[254], MakeColor(255, 255, 255));
}

// The notes in the icons' legends say which colour each index shows; a note
// that no longer matches the map would mislead the next person to edit them.
TEST(ColorMap, TheIconLegendsNameTheColoursTheMapHolds)
{
    for (const char* file : {"icon-large.txt", "icon-mini.txt"}) {
        std::ifstream in(std::string(RUXEL_RESOURCE_SOURCES) + "/" + file);
        std::string line;
        int checked = 0;
        while (std::getline(in, line)) {
            int index = 0, red = 0, green = 0, blue = 0;
            char character = 0;
            if (std::sscanf(line.c_str(), "legend %c %d (%d, %d, %d)", &character, &index, &red, &green, &blue) != 5)
                continue;
            SCOPED_TRACE(line);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, 255);
            EXPECT_EQ(system_colors()->color_list[index], MakeColor(uint8(red), uint8(green), uint8(blue)));
            checked++;
        }
        EXPECT_EQ(checked, 15) << file << ": fifteen colours and the transparent one";
    }
}

TEST(AppIcon, LargeIconThroughTheColourMap)
{
    uint8 indices[256];
    for (int i = 0; i < 256; i++)
        indices[i] = uint8(i);
    uint32 argb[256];
    IconToArgb(indices, 256, argb);
    EXPECT_EQ(argb[255] >> 24, 0u) << "transparent";
    EXPECT_EQ(argb[39 + 36 * 5], 0xffff0000u);
    EXPECT_EQ(argb[39 + 36 * 1 + 4], 0xff3300ccu);

    std::vector<uint32> pixels;
    int32 width = 0;
    int32 height = 0;
    ASSERT_TRUE(AppIconArgb(pixels, width, height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    ASSERT_EQ(pixels.size(), 1024u);
    Bytes source = IconFromSource("icon-large.txt");
    for (size_t i = 0; i < pixels.size(); i++) {
        SCOPED_TRACE(i);
        rgb_color color = system_colors()->color_list[source[i]];
        EXPECT_EQ(pixels[i] >> 24, source[i] == 255 ? 0u : 255u);
        if (source[i] != 255) {
            EXPECT_EQ(pixels[i], 0xff000000u | (uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue);
        }
    }
    EXPECT_EQ(pixels[0] >> 24, 0u) << "the top-left corner of the artwork is clear";
}

// The window icon's sizes come from the two pictures by whole factors, each
// source pixel a square block, as the desktop's icon files are made.
TEST(AppIcon, SizesForTheDesktopAreBlocksOfTheirPicture)
{
    struct Expected {
        int32 side;
        const char* source;
        int32 sourceSide;
    };
    const Expected kSizes[] = {
        {16, "icon-mini.txt", 16}, {32, "icon-large.txt", 32}, {48, "icon-mini.txt", 16}, {64, "icon-large.txt", 32}};
    std::vector<IconImage> images = AppIconSizes();
    ASSERT_EQ(images.size(), std::size(kSizes));
    for (size_t n = 0; n < images.size(); n++) {
        const Expected& expected = kSizes[n];
        SCOPED_TRACE(expected.side);
        ASSERT_EQ(images[n].side, expected.side);
        ASSERT_EQ(images[n].pixels.size(), size_t(expected.side) * size_t(expected.side));
        Bytes source = IconFromSource(expected.source);
        std::vector<uint32> argb(source.size());
        IconToArgb(source.data(), source.size(), argb.data());
        const int32 factor = expected.side / expected.sourceSide;
        int wrong = 0;
        for (int32 y = 0; y < expected.side; y++) {
            for (int32 x = 0; x < expected.side; x++) {
                wrong += images[n].pixels[size_t(y * expected.side + x)]
                    != argb[size_t((y / factor) * expected.sourceSide + x / factor)];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The packer stops the build on a broken source, naming the file and line.
TEST(ResourcePacker, RefusesBrokenSources)
{
    const std::string kIcon16 = "size 16 16\nlegend . 255\nlegend R 219\npixels\n";
    const std::string kRow = "RRRRRRRR........\n";
    std::string fullIcon = kIcon16;
    for (int i = 0; i < 16; i++)
        fullIcon += kRow;
    const std::string kVersion
        = "[application]\nmajor = 0\nmiddle = 0\nminor = 0\nvariety = final\ninternal = 0\nshort_info = \"\"\n"
          "long_info = \"1.1\"\n[system]\nmajor = 0\nmiddle = 0\nminor = 0\nvariety = 0\ninternal = 0\n"
          "short_info = \"\"\nlong_info = \"\"\n";
    struct Case {
        const char* name;
        std::string manifest;
        std::string source;
        const char* message;
    };
    std::string longInfo = kVersion;
    longInfo.replace(longInfo.find("\"1.1\""), 5, "\"" + std::string(256, 'x') + "\"");
    const Case kCases[] = {
        {"sound sources pack",
         "MICN 101 BEOS:M:STD_ICON source.txt\nAPPV 1 BEOS:APP_VERSION version.txt\n",
         fullIcon,
         nullptr},
        {"short row", "MICN 101 BEOS:M:STD_ICON source.txt\n", kIcon16 + "RRR\n", "source.txt:5: a row has 3 pixels"},
        {"too few rows", "MICN 101 BEOS:M:STD_ICON source.txt\n", kIcon16 + kRow, "has 1 rows, not 16"},
        {"character not in the legend",
         "MICN 101 BEOS:M:STD_ICON source.txt\n",
         fullIcon.substr(0, fullIcon.size() - 2) + "X\n",
         "character 'X' is not in the legend"},
        {"wrong size for the type", "ICON 101 BEOS:L:STD_ICON source.txt\n", fullIcon, "this icon is 32 × 32"},
        {"index beyond the map",
         "MICN 101 BEOS:M:STD_ICON source.txt\n",
         "size 16 16\nlegend R 256\n",
         "colour-map index 0 to 255"},
        {"long info without room for its zero",
         "APPV 1 BEOS:APP_VERSION source.txt\n",
         longInfo,
         "long_info keeps at most 255 bytes"},
        {"system record missing",
         "APPV 1 BEOS:APP_VERSION source.txt\n",
         kVersion.substr(0, kVersion.find("[system]")),
         "needs [application] and then [system]"},
        {"type and id twice", "MIMS 1 A source.txt\nMIMS 1 B source.txt\n", "text\n", "type and id are taken already"},
        {"type with no source form", "APPF 1 BEOS:APP_FLAGS source.txt\n", "text\n", "no source form for type APPF"},
        {"two lines of text", "MIMS 1 BEOS:APP_SIG source.txt\n", "one\ntwo\n", "exactly one line"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::ofstream(folder / "resources.txt") << c.manifest;
        std::ofstream(folder / "source.txt") << c.source;
        std::ofstream(folder / "version.txt") << kVersion;
        int status = RunProgram({RUXEL_PACKER, folder / "resources.txt", folder / "out.rsrc"}, folder / "log");
        std::ifstream log(folder / "log");
        std::string message((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (c.message == nullptr) {
            EXPECT_EQ(status, 0) << message;
            Bytes packed = ReadWhole(folder / "out.rsrc");
            BResources resources(packed.data(), packed.size());
            EXPECT_EQ(resources.InitCheck(), B_OK);
            EXPECT_EQ(resources.CountResources(), 2);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_FALSE(std::ifstream(folder / "out.rsrc").good()) << "no output from a failed run";
    }
}

}  // namespace
