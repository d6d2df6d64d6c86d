// Surface::WritePng lives apart from the rest of the surface, in a library of
// its own, so that only the programs that write pictures (tools, tests) link
// libpng; the game never does.
#include "render/Surface.h"

#include <vector>

#include <png.h>

// Through libpng's simplified API, whose errors come back as a return value:
// the older one reports them by longjmp, which C++ leaves undefined.
status_t Surface::WritePng(const char* path) const
{
    if (path == nullptr || fWidth == 0 || fHeight == 0)
        return B_BAD_VALUE;
    std::vector<png_byte> pixels(Count() * 4);
    for (size_t index = 0; index < Count(); index++) {
        rgb_color color = UnpackColor(fBits[index]);
        pixels[index * 4 + 0] = color.red;
        pixels[index * 4 + 1] = color.green;
        pixels[index * 4 + 2] = color.blue;
        pixels[index * 4 + 3] = color.alpha;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(fWidth);
    image.height = png_uint_32(fHeight);
    image.format = PNG_FORMAT_RGBA;
    // A failed write removes the file, so no torn picture is left behind.
    bool written = png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written ? B_OK : B_ERROR;
}
