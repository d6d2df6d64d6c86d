#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-offset helpers for UTF-8 text. Malformed bytes count as one character
// each, so editing never gets stuck and never splits a well-formed sequence.
namespace utf8 {

// Length in bytes of the well-formed sequence at text[offset], or 1 when malformed.
size_t SequenceLength(std::string_view text, size_t offset);
// Offset of the character after the one at offset (text.size() at most).
size_t Next(std::string_view text, size_t offset);
// Offset of the character before offset (0 at least).
size_t Previous(std::string_view text, size_t offset);
int CountChars(std::string_view text);
// Decodes the character at offset; malformed bytes give U+FFFD.
char32_t Decode(std::string_view text, size_t offset);
void Append(std::string& out, char32_t codePoint);
bool IsValid(std::string_view text);

}  // namespace utf8
