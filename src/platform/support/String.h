#pragma once

#include <string>
#include <string_view>

#include "support/SupportDefs.h"

// UTF-8 bytes. Length() counts bytes; CountChars() counts code points.
class BString {
public:
    BString() = default;
    BString(const char* text) : fData(text ? text : "") {}
    BString(const char* text, int32 length) : fData(text ? std::string(text, Clamp(text, length)) : std::string()) {}
    BString(std::string_view text) : fData(text) {}

    const char* String() const { return fData.c_str(); }
    int32 Length() const { return static_cast<int32>(fData.size()); }
    int32 CountChars() const;
    bool IsEmpty() const { return fData.empty(); }

    BString& SetTo(const char* text)
    {
        fData = text ? text : "";
        return *this;
    }
    BString& SetTo(const char* text, int32 length)
    {
        fData = text ? std::string(text, Clamp(text, length)) : std::string();
        return *this;
    }
    BString& Append(const char* text)
    {
        if (text)
            fData += text;
        return *this;
    }
    BString& Append(const BString& text)
    {
        fData += text.fData;
        return *this;
    }
    BString& Truncate(int32 length)
    {
        if (length >= 0 && length < Length())
            fData.resize(length);
        return *this;
    }
    BString& operator=(const char* text) { return SetTo(text); }
    BString& operator+=(const char* text) { return Append(text); }
    BString& operator+=(const BString& text) { return Append(text); }

    int Compare(const BString& other) const { return fData.compare(other.fData); }
    bool operator==(const BString& other) const { return fData == other.fData; }
    bool operator==(const char* other) const { return fData == (other ? other : ""); }
    bool operator<(const BString& other) const { return fData < other.fData; }

    const std::string& Std() const { return fData; }

private:
    static size_t Clamp(const char* text, int32 length);

    std::string fData;
};
