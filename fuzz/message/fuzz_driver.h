#pragma once

// What both fuzz targets need around their input: a settings folder of their
// own and the record's checksum, worked out here apart from the reader's own
// so that a fault in the reader's cannot hide itself.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/preferences.h"

namespace fuzz {

inline std::string& SettingsFolder()
{
    static std::string folder;
    return folder;
}

// Points XDG_CONFIG_HOME at a fresh folder, removed at exit, and answers the
// settings file's path in it. A memory file system keeps the flush of every
// save cheap.
inline std::string MakeSettingsFolder(const char* name)
{
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    SettingsFolder() = pattern;
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(SettingsFolder(), ignored);
    });
    return pattern + "/" + kSettingsFileName;
}

// The CRC-32 (IEEE, reflected) that ends every record.
inline uint32_t Crc32(const void* data, size_t size)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t byte = 0; byte < 256; byte++) {
            uint32_t crc = byte;
            for (int bit = 0; bit < 8; bit++)
                crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            entries[byte] = crc;
        }
        return entries;
    }();
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xffffffffu;
    for (size_t index = 0; index < size; index++)
        crc = (crc >> 8) ^ table[(crc ^ bytes[index]) & 0xff];
    return ~crc;
}

}  // namespace fuzz
