// Surface::WritePng lives apart from the rest of the surface, in a library of
// its own, so that only the programs that write pictures (tools, tests) link
// libpng; the game never does.
#include "render/Surface.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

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
