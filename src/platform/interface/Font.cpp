#include "interface/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "render/FontEngine.h"

// Constant-initialised, so views built during static initialisation see them.
struct SystemFonts {
    static constexpr BFont kPlain{BFont::kDefaultSize, B_REGULAR_FACE};
    static constexpr BFont kBold{BFont::kBoldSize, B_BOLD_FACE};
};

const BFont* be_plain_font = &SystemFonts::kPlain;
const BFont* be_bold_font = &SystemFonts::kBold;

void BFont::SetSize(float size)
{
    if (std::isnan(size))
        return;
    fSize = std::clamp(size, FontEngine::kMinSize, FontEngine::kMaxSize);
}

float BFont::StringWidth(const char* utf8) const
{
    return StringWidth(utf8, -1);
}

float BFont::StringWidth(const char* utf8, int32 length) const
{
    if (utf8 == nullptr)
        return 0;
    size_t bytes = length < 0 ? std::strlen(utf8) : strnlen(utf8, size_t(length));
    return float(FontEngine::Default().StringWidth(FontDescription(*this).style, fSize, std::string_view(utf8, bytes)));
}

void BFont::GetHeight(font_height* height) const
{
    if (height == nullptr)
        return;
    FontMetrics metrics = FontEngine::Default().Metrics(FontDescription(*this).style, fSize);
    height->ascent = metrics.ascent;
    height->descent = metrics.descent;
    height->leading = metrics.leading;
}

void BFont::LayOut(std::string_view text, LaidOutText& out) const
{
    FontEngine::Default().Layout(FontDescription(*this).style, fSize, text, out);
}
