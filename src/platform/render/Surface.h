#pragma once

#include <cstdlib>
#include <memory>
#include <mutex>

#include "support/GraphicsDefs.h"
#include "support/Rect.h"
#include "support/SupportDefs.h"

// Packs a colour into the surface's pixel format, 0xAARRGGBB (SDL's ARGB8888).
inline constexpr uint32 PackColor(rgb_color color)
{
    return (uint32(color.alpha) << 24) | (uint32(color.red) << 16) | (uint32(color.green) << 8) | uint32(color.blue);
}

inline constexpr rgb_color UnpackColor(uint32 pixel)
{
    return rgb_color{uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), uint8(pixel >> 24)};
}

// The pixels of one window: 32-bit 0xAARRGGBB, row-major, stride = width, so the
// display can copy rows straight. A new surface is transparent black (0); its
// memory is taken from the system only where it is written.
//
// A display may lend the surface the memory of the native window's framebuffer
// (Borrow): the window then paints straight into what the screen shows, and the
// surface's own pixels are given back to the system.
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

    uint32* Bits() { return fBits; }
    const uint32* Bits() const { return fBits; }

    // Paints into pixels from now on: memory of Width() x Height() pixels in the
    // surface's layout, stride = width, that stays valid until Reclaim,
    // ReclaimBlank or Resize. The pixels are copied there and the surface's own
    // memory is released. Hold Mutex().
    void Borrow(uint32* pixels);
    // Whether the surface paints into pixels, lent by Borrow.
    bool Borrows(const void* pixels) const { return fBorrowed && pixels != nullptr && fBits == pixels; }
    // Back to memory of its own, with the pixels copied from the borrowed memory,
    // which must still be readable. Hold Mutex().
    void Reclaim();
    // Back to memory of its own, transparent black, without reading the borrowed
    // memory (it is about to go). Hold Mutex().
    void ReclaimBlank();

    // Outside the surface PixelAt gives (0, 0, 0, 0) and SetPixel does nothing.
    rgb_color PixelAt(int32 x, int32 y) const;
    void SetPixel(int32 x, int32 y, rgb_color color);
    void Fill(rgb_color color);

    // Held by whoever reads or writes the pixels while another thread may do the
    // same (the display presenting, a window thread painting).
    std::mutex& Mutex() const { return fMutex; }

    // Writes an 8-bit RGBA PNG; B_ERROR when the file cannot be written.
    // Defined in the library platform_render_png.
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
    struct Free {
        void operator()(uint32* pixels) const { std::free(pixels); }
    };
    // Zeroed pixels, from calloc: large ones are fresh pages that cost nothing
    // until painted.
    static std::unique_ptr<uint32[], Free> Allocate(int32 width, int32 height);
    size_t Count() const { return size_t(fWidth) * size_t(fHeight); }

    int32 fWidth = 0;
    int32 fHeight = 0;
    std::unique_ptr<uint32[], Free> fOwn;  // nullptr while borrowing
    uint32* fBits = nullptr;               // fOwn, or the borrowed pixels
    bool fBorrowed = false;
    mutable std::mutex fMutex;
};
