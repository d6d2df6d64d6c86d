#include "support/String.h"

#include <cstring>

#include "support/Utf8.h"

size_t BString::Clamp(const char* text, int32 length)
{
    size_t available = std::strlen(text);
    if (length < 0)
        return available;
    return static_cast<size_t>(length) < available ? static_cast<size_t>(length) : available;
}

int32 BString::CountChars() const
{
    return utf8::CountChars(fData);
}
