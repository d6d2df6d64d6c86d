// Turns one icon picture of resources/ into a PNG for the desktop, enlarged by
// a whole number with every source pixel becoming a square block, so the pixel
// art stays crisp at every size. The colours are the system colour map's, the
// same the window icon is drawn with.
//
//   icon-png <picture> <side> <factor> <output.png>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interface/ColorMap.h"
#include "render/Surface.h"
#include "source_text.h"

namespace {

using namespace resource_source;

int32 ParseSmall(const char* text, uint64 maximum, const char* what)
{
    uint64 value = 0;
    if (!ParseUnsigned(text, maximum, &value) || value == 0)
        Fail("icon-png", std::string(what) + " is a whole number 1 to " + std::to_string(maximum) + ": " + text);
    return int32(value);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: icon-png <picture> <side> <factor> <output.png>\n");
        return 2;
    }
    const int32 side = ParseSmall(argv[2], 1024, "the side");
    const int32 factor = ParseSmall(argv[3], 16, "the factor");
    const std::vector<uint8> pixels = ReadIcon(argv[1], side);
    const color_map* map = system_colors();

    Surface surface(side * factor, side * factor);
    for (int32 y = 0; y < surface.Height(); y++) {
        for (int32 x = 0; x < surface.Width(); x++) {
            uint8 index = pixels[size_t(y / factor) * size_t(side) + size_t(x / factor)];
            // A transparent pixel is written as transparent black, whatever
            // colour the map keeps behind alpha 0.
            rgb_color color = index == B_TRANSPARENT_MAGIC_CMAP8 ? rgb_color{0, 0, 0, 0} : map->color_list[index];
            surface.SetPixel(x, y, color);
        }
    }

    const std::string output = argv[4];
    const std::string temporary = output + ".part";
    if (surface.WritePng(temporary.c_str()) != B_OK) {
        std::remove(temporary.c_str());
        Fail(temporary, "cannot write");
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
        Fail(output, std::string("cannot replace: ") + std::strerror(errno));
    return 0;
}
