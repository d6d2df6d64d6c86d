#include "support/String.h"

#include <cstring>

#include "support/Utf8.h"

size_t BString::Clamp(const char* text, int32 length)
{
    if (length < 0)
        return std::strlen(text);
    // The text need not end within length bytes, so nothing beyond is read.
    return strnlen(text, static_cast<size_t>(length));
}

int32 BString::CountChars() const
{
    return utf8::CountChars(fData);
}
