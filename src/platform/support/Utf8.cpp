#include "support/Utf8.h"

namespace utf8 {
namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}  // namespace

size_t SequenceLength(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return 0;
    unsigned char lead = static_cast<unsigned char>(text[offset]);
    size_t length;
    char32_t minimum;
    // ASCII, and a byte that cannot lead a sequence, are one character each.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
    } else
        return 1;
    if (offset + length > text.size())
        return 1;
    char32_t value = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; i++) {
        unsigned char byte = static_cast<unsigned char>(text[offset + i]);
        if (!IsContinuation(byte))
            return 1;
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    return length;
}

size_t Next(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    return offset + SequenceLength(text, offset);
}

size_t Previous(std::string_view text, size_t offset)
{
    if (offset == 0)
        return 0;
    if (offset > text.size())
        offset = text.size();
    // Step back over at most three continuation bytes, then check that the
    // sequence found really ends at offset; otherwise the last byte stands alone.
    size_t start = offset - 1;
    for (int i = 0; i < 3 && start > 0 && IsContinuation(static_cast<unsigned char>(text[start])); i++)
        start--;
    if (start + SequenceLength(text, start) == offset)
        return start;
    return offset - 1;
}

int CountChars(std::string_view text)
{
    int count = 0;
    for (size_t offset = 0; offset < text.size(); offset = Next(text, offset))
        count++;
    return count;
}

char32_t Decode(std::string_view text, size_t offset)
{
    size_t length = SequenceLength(text, offset);
    if (length == 0)
        return 0;
    unsigned char lead = static_cast<unsigned char>(text[offset]);
    if (length == 1)
        return lead < 0x80 ? lead : 0xFFFD;
    char32_t value = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; i++)
        value = (value << 6) | (static_cast<unsigned char>(text[offset + i]) & 0x3F);
    return value;
}

void Append(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool IsValid(std::string_view text)
{
    for (size_t offset = 0; offset < text.size();) {
        size_t length = SequenceLength(text, offset);
        if (length == 1 && static_cast<unsigned char>(text[offset]) >= 0x80)
            return false;
        offset += length;
    }
    return true;
}

}  // namespace utf8
