#pragma once

#include <string>
#include <vector>

#include "support/SupportDefs.h"

// The readable sources of resources/ (docs/resources.md), shared by the tools
// that turn them into bytes at build time: pack-resources and icon-png. Any
// fault ends the tool with the file and line, so nothing broken reaches a build.
namespace resource_source {

[[noreturn]] void Fail(const std::string& where, const std::string& what);
std::string Place(const std::string& file, int line);

std::vector<std::string> ReadLines(const std::string& path);
std::string Trim(const std::string& text);
// Lines that carry nothing: empty, blanks only, or a comment from '#'.
bool IsBlank(const std::string& line);
std::vector<std::string> Words(const std::string& line);
bool ParseUnsigned(const std::string& text, uint64 maximum, uint64* value);

// An icon picture of side × side pixels, one colour-map index a pixel, rows
// from the top.
std::vector<uint8> ReadIcon(const std::string& path, int32 side);

}  // namespace resource_source
