#pragma once

#include <algorithm>
#include <cmath>

#include "render/FontEngine.h"

// Shared by the FreeType engine and the engine of glyphs baked from it, so that
// both round a size and key a glyph alike.

// A size in 1/64 pixel, cut to the engine's range; NaN counts as the smallest.
inline int32 ToSize64(float size)
{
    if (std::isnan(size))
        size = FontEngine::kMinSize;
    size = std::clamp(size, FontEngine::kMinSize, FontEngine::kMaxSize);
    return int32(std::lround(size * 64));
}

// (style, size, character) in one key: 1 + 16 + 21 bits.
inline uint64 GlyphKey(FontStyle style, int32 size64, char32_t character)
{
    return (uint64(style) << 40) | (uint64(uint32(size64)) << 21) | uint64(character & 0x1fffff);
}
