#pragma once

#include <string_view>

#include "render/FontDescription.h"
#include "render/FontEngine.h"
#include "support/SupportDefs.h"

struct font_height {
    float ascent;
    float descent;
    float leading;
};

// Face flags; only regular and bold are drawn differently.
enum : uint16 {
    B_ITALIC_FACE = 0x0001,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040,
};

// A font is a style (plain or bold sans-serif) and a size in pixels per em.
class BFont {
public:
    // The sizes the layouts are drawn for: plain text at 10, bold titles at 12.
    static constexpr float kDefaultSize = 10;
    static constexpr float kBoldSize = 12;

    BFont() = default;
    BFont(const BFont& other) = default;
    explicit BFont(const BFont* other)
    {
        if (other)
            *this = *other;
    }
    BFont& operator=(const BFont& other) = default;

    // Sizes outside [1, 512] are cut to that range; NaN leaves the size as it was.
    void SetSize(float size);
    float Size() const { return fSize; }
    constexpr void SetFace(uint16 face) { fFace = face; }
    uint16 Face() const { return fFace; }
    bool IsBold() const { return (fFace & B_BOLD_FACE) != 0; }

    // The painter draws with this description.
    operator FontDescription() const { return FontDescription{IsBold() ? FontStyle::Bold : FontStyle::Plain, fSize}; }

    // The advance of the pen over the UTF-8 text, in pixels (always whole).
    float StringWidth(const char* utf8) const;
    float StringWidth(const char* utf8, int32 length) const;
    void GetHeight(font_height* height) const;
    // text as one line shows it, in whatever directions; its width is StringWidth's.
    void LayOut(std::string_view text, LaidOutText& out) const;

    bool operator==(const BFont& other) const = default;

private:
    friend struct SystemFonts;
    constexpr BFont(float size, uint16 face) : fSize(size), fFace(face) {}

    float fSize = kDefaultSize;
    uint16 fFace = B_REGULAR_FACE;
};

// The system's sans-serif (DejaVu Sans on Debian): plain at 10 pixels, bold at 12.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
