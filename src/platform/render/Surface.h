#pragma once

#include <mutex>
#include <vector>

#include "support/GraphicsDefs.h"
#include "support/Rect.h"
#include "support/SupportDefs.h"

// Packs a colour into the surface's pixel format, 0xAARRGGBB (SDL's ARGB8888).
inline constexpr uint32 PackColor(rgb_color color)
{
    return (uint32(color.alpha) << 24) | (uint32(color.red) << 16) | (uint32(color.green) << 8)
        | uint32(color.blue);
}

inline constexpr rgb_color UnpackColor(uint32 pixel)
{
    return rgb_color{uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), uint8(pixel >> 24)};
}

// The pixels of one window: 32-bit 0xAARRGGBB, row-major, stride = width, so the
// display can copy rows straight. A new surface is transparent black (0).
class Surface {
public:
    // Sizes below 0 count as 0; sizes above kMaxSide are cut to kMaxSide.
    static constexpr int32 kMaxSide = 16384;

    Surface(int32 width, int32 height);
    // A copy holds the same pixels and a mutex of its own.
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);

    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }
    BRect Bounds() const { return BRect(0, 0, fWidth - 1, fHeight - 1); }
    int32 BytesPerRow() const { return fWidth * 4; }

    // Keeps the pixels of the area both sizes share; new pixels are 0.
    void Resize(int32 width, int32 height);

    uint32* Bits() { return fPixels.data(); }
    const uint32* Bits() const { return fPixels.data(); }

    // Outside the surface PixelAt gives (0, 0, 0, 0) and SetPixel does nothing.
    rgb_color PixelAt(int32 x, int32 y) const;
    void SetPixel(int32 x, int32 y, rgb_color color);
    void Fill(rgb_color color);

    // Held by whoever reads or writes the pixels while another thread may do the
    // same (the display presenting, a window thread painting).
    std::mutex& Mutex() const { return fMutex; }

    // Writes an 8-bit RGBA PNG; B_ERROR when the file cannot be written.
    status_t WritePng(const char* path) const;

    // Same size and the same pixels.
    bool Equals(const Surface& other) const;
    // Same pixels inside rect (surface coordinates, edges included, cut to both
    // surfaces); surfaces of other sizes compare only where both have pixels.
    bool RegionEquals(const Surface& other, BRect rect) const;
    // Number of pixels inside rect that differ from other; pixels missing in one of
    // the two count as different.
    int32 CountDifferences(const Surface& other, BRect rect) const;

private:
    int32 fWidth = 0;
    int32 fHeight = 0;
    std::vector<uint32> fPixels;
    mutable std::mutex fMutex;
};
