#include "render/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

namespace {

int32 ClampSide(int32 side)
{
    return std::clamp<int32>(side, 0, Surface::kMaxSide);
}

// Rounds a rectangle to pixels the way the painter does, cut to width x height.
void CutRect(BRect rect, int32 width, int32 height, int32& left, int32& top, int32& right,
             int32& bottom)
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
    : fWidth(ClampSide(width)), fHeight(ClampSide(height)), fOwn(Allocate(fWidth, fHeight)),
      fBits(fOwn.get())
{
}

Surface::Surface(const Surface& other)
    : fWidth(other.fWidth), fHeight(other.fHeight), fOwn(Allocate(fWidth, fHeight)), fBits(fOwn.get())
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

status_t Surface::WritePng(const char* path) const
{
    if (path == nullptr || fWidth == 0 || fHeight == 0)
        return B_BAD_VALUE;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return B_ERROR;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return B_NO_MEMORY;
    }
    // libpng reports errors by longjmp; nothing below owns C++ objects with
    // destructors that the jump could skip, the row buffer lives outside.
    std::vector<png_byte> row(size_t(fWidth) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return B_ERROR;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(fWidth), png_uint_32(fHeight), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32 y = 0; y < fHeight; y++) {
        const uint32* source = fBits + size_t(y) * fWidth;
        for (int32 x = 0; x < fWidth; x++) {
            rgb_color color = UnpackColor(source[x]);
            row[size_t(x) * 4 + 0] = color.red;
            row[size_t(x) * 4 + 1] = color.green;
            row[size_t(x) * 4 + 2] = color.blue;
            row[size_t(x) * 4 + 3] = color.alpha;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 ? B_OK : B_ERROR;
}

bool Surface::Equals(const Surface& other) const
{
    return fWidth == other.fWidth && fHeight == other.fHeight
        && std::memcmp(fBits, other.fBits, Count() * sizeof(uint32)) == 0;
}

bool Surface::RegionEquals(const Surface& other, BRect rect) const
{
    int32 left, top, right, bottom;
    CutRect(rect, std::min(fWidth, other.fWidth), std::min(fHeight, other.fHeight), left, top,
            right, bottom);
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
    CutRect(rect, std::max(fWidth, other.fWidth), std::max(fHeight, other.fHeight), left, top,
            right, bottom);
    int32 count = 0;
    for (int32 y = top; y <= bottom; y++) {
        for (int32 x = left; x <= right; x++) {
            bool here = x < fWidth && y < fHeight;
            bool there = x < other.fWidth && y < other.fHeight;
            if (!here || !there
                || fBits[size_t(y) * fWidth + x] != other.fBits[size_t(y) * other.fWidth + x])
                count++;
        }
    }
    return count;
}
