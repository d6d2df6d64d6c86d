#include "render/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

int32 ClampSide(int32 side)
{
    return std::clamp<int32>(side, 0, Surface::kMaxSide);
}

// Rounds a rectangle to pixels the way the painter does, cut to width x height.
void CutRect(BRect rect, int32 width, int32 height, int32& left, int32& top, int32& right, int32& bottom)
{
    auto round = [](float v, int32 low, int32 high) {
        if (std::isnan(v))
            return low;
        return int32(std::clamp<float>(std::floor(v + 0.5f), float(low), float(high)));
    };
    left = round(rect.left, 0, width);
    top = round(rect.top, 0, height);
    right = round(rect.right, -1, width - 1);
    bottom = round(rect.bottom, -1, height - 1);
}

}  // namespace

std::unique_ptr<uint32[], Surface::Free> Surface::Allocate(int32 width, int32 height)
{
    size_t count = size_t(width) * size_t(height);
    // One pixel at least, so Bits() is never null.
    auto* pixels = static_cast<uint32*>(std::calloc(std::max<size_t>(count, 1), sizeof(uint32)));
    if (pixels == nullptr)
        throw std::bad_alloc();
    return std::unique_ptr<uint32[], Free>(pixels);
}

Surface::Surface(int32 width, int32 height)
    : fWidth(ClampSide(width)),
      fHeight(ClampSide(height)),
      fOwn(Allocate(fWidth, fHeight)),
      fBits(fOwn.get())
{
}

Surface::Surface(const Surface& other)
    : fWidth(other.fWidth),
      fHeight(other.fHeight),
      fOwn(Allocate(fWidth, fHeight)),
      fBits(fOwn.get())
{
    std::memcpy(fBits, other.fBits, Count() * sizeof(uint32));
}

Surface& Surface::operator=(const Surface& other)
{
    if (this != &other) {
        std::unique_ptr<uint32[], Free> pixels = Allocate(other.fWidth, other.fHeight);
        std::memcpy(pixels.get(), other.fBits, other.Count() * sizeof(uint32));
        fWidth = other.fWidth;
        fHeight = other.fHeight;
        fOwn = std::move(pixels);
        fBits = fOwn.get();
        fBorrowed = false;
    }
    return *this;
}

void Surface::Resize(int32 width, int32 height)
{
    width = ClampSide(width);
    height = ClampSide(height);
    if (width == fWidth && height == fHeight)
        return;
    std::unique_ptr<uint32[], Free> pixels = Allocate(width, height);
    int32 copyWidth = std::min(width, fWidth);
    int32 copyHeight = std::min(height, fHeight);
    for (int32 y = 0; y < copyHeight; y++)
        std::copy_n(fBits + size_t(y) * fWidth, copyWidth, pixels.get() + size_t(y) * width);
    // Borrowed memory has the old size: the surface is on its own again.
    fOwn = std::move(pixels);
    fBits = fOwn.get();
    fBorrowed = false;
    fWidth = width;
    fHeight = height;
}

void Surface::Borrow(uint32* pixels)
{
    if (pixels == nullptr || pixels == fBits)
        return;
    std::memcpy(pixels, fBits, Count() * sizeof(uint32));
    fOwn.reset();
    fBits = pixels;
    fBorrowed = true;
}

void Surface::Reclaim()
{
    if (!fBorrowed)
        return;
    std::unique_ptr<uint32[], Free> pixels = Allocate(fWidth, fHeight);
    std::memcpy(pixels.get(), fBits, Count() * sizeof(uint32));
    fOwn = std::move(pixels);
    fBits = fOwn.get();
    fBorrowed = false;
}

void Surface::ReclaimBlank()
{
    if (!fBorrowed)
        return;
    fOwn = Allocate(fWidth, fHeight);
    fBits = fOwn.get();
    fBorrowed = false;
}

rgb_color Surface::PixelAt(int32 x, int32 y) const
{
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
        return rgb_color{0, 0, 0, 0};
    return UnpackColor(fBits[size_t(y) * fWidth + x]);
}

void Surface::SetPixel(int32 x, int32 y, rgb_color color)
{
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
        return;
    fBits[size_t(y) * fWidth + x] = PackColor(color);
}

void Surface::Fill(rgb_color color)
{
    std::fill_n(fBits, Count(), PackColor(color));
}

bool Surface::Equals(const Surface& other) const
{
    return fWidth == other.fWidth && fHeight == other.fHeight
        && std::memcmp(fBits, other.fBits, Count() * sizeof(uint32)) == 0;
}

bool Surface::RegionEquals(const Surface& other, BRect rect) const
{
    int32 left, top, right, bottom;
    CutRect(rect, std::min(fWidth, other.fWidth), std::min(fHeight, other.fHeight), left, top, right, bottom);
    for (int32 y = top; y <= bottom; y++) {
        for (int32 x = left; x <= right; x++) {
            if (fBits[size_t(y) * fWidth + x] != other.fBits[size_t(y) * other.fWidth + x])
                return false;
        }
    }
    return true;
}

int32 Surface::CountDifferences(const Surface& other, BRect rect) const
{
    int32 left, top, right, bottom;
    CutRect(rect, std::max(fWidth, other.fWidth), std::max(fHeight, other.fHeight), left, top, right, bottom);
    int32 count = 0;
    for (int32 y = top; y <= bottom; y++) {
        for (int32 x = left; x <= right; x++) {
            bool here = x < fWidth && y < fHeight;
            bool there = x < other.fWidth && y < other.fHeight;
            if (!here || !there || fBits[size_t(y) * fWidth + x] != other.fBits[size_t(y) * other.fWidth + x])
                count++;
        }
    }
    return count;
}
