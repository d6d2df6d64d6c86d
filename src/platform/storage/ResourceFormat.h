#pragma once

#include "support/SupportDefs.h"

// The packed resource index that the build links into the executable; both the
// packer and BResources read these numbers from here. docs/resources.md gives
// the layout byte by byte. All numbers are little-endian.
namespace resource_format {

// The bytes "RuxR" at offset 0.
inline constexpr uint8 kMagic[4] = {'R', 'u', 'x', 'R'};
inline constexpr uint16 kVersion = 1;

inline constexpr uint32 kHeaderSize = 16;  // magic, version, count, total length, reserved
inline constexpr uint32 kEntrySize = 24;   // type, id, name offset and length, data offset and length

// Resource data start on this boundary, so a reader may view a record in place.
inline constexpr uint32 kDataAlignment = 8;

// Far above what an executable carries; a larger count or total is a fault, not a plan.
inline constexpr uint32 kMaximumCount = 4096;
inline constexpr uint32 kMaximumLength = 16 * 1024 * 1024;

}  // namespace resource_format
