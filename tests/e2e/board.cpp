// e2e-board: reads the game's board off a screenshot and works out moves, so the
// end-to-end cases can check what the screen shows against the rules.
//
//   e2e-board read SHOT.ppm X Y [SCALE]
//                                 the 200 cells of the window whose client area
//                                 starts at (X, Y), column by column, '0'-'5'
//                                 ('?' for a colour that is no cell's); SCALE
//                                 pixels per unit of the game's layout (1)
//   e2e-board blocks SHOT.ppm X Y W H SCALE
//                                 how many SCALE x SCALE squares of the W x H
//                                 pixels at (X, Y) hold more than one colour
//   e2e-board find SHOT.ppm PART.ppm
//                                 "X Y": where PART first shows unchanged on
//                                 SHOT, to find a window placed by someone else
//   e2e-board move BOARD          "COLUMN ROW NEXT": the first cell that can be
//                                 taken and the board after taking it
//   e2e-board groups BOARD        "COLUMN ROW" of every cell that can be taken
//   e2e-board settings FILE       "wndleft wndtop lang" of a settings file
//   e2e-board fame FILE           "count" and "remaining clicks date name" of each
//                                 entry of the hall of fame in a settings file
//   e2e-board seed FILE LEFT TOP LANG
//                                 writes a settings file with that place and
//                                 language and one result in the hall of fame
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/Message.h"
#include "model/game.h"
#include "storage/File.h"

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPpm(const char* path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    auto token = [&]() {
        for (;;) {
            while (at < data.size() && isspace(static_cast<unsigned char>(data[at])))
                at++;
            if (at < data.size() && data[at] == '#') {
                while (at < data.size() && data[at] != '\n')
                    at++;
                continue;
            }
            break;
        }
        size_t start = at;
        while (at < data.size() && !isspace(static_cast<unsigned char>(data[at])))
            at++;
        return data.substr(start, at - start);
    };
    if (token() != "P6")
        return false;
    image.width = std::atoi(token().c_str());
    image.height = std::atoi(token().c_str());
    if (token() != "255" || image.width <= 0 || image.height <= 0)
        return false;
    at++;
    const size_t bytes = size_t(image.width) * size_t(image.height) * 3;
    if (data.size() < at + bytes)
        return false;
    image.rgb.assign(data.begin() + long(at), data.begin() + long(at + bytes));
    return true;
}

char CellAt(const Image& image, int x, int y)
{
    static const unsigned char kColors[6][3] = {
        {192, 192, 192},
        {255, 0, 0},
        {100, 200, 0},
        {50, 0, 200},
        {255, 180, 0},
        {192, 0, 220},
    };
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return '?';
    const unsigned char* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
    for (int code = 0; code < 6; code++)
        if (p[0] == kColors[code][0] && p[1] == kColors[code][1] && p[2] == kColors[code][2])
            return char('0' + code);
    return '?';
}

bool ParseBoard(const char* text, Game& game)
{
    if (std::strlen(text) != 200)
        return false;
    game.anzahl = 0;
    for (int x = 0; x < Felder::kColumns; x++) {
        for (int y = 0; y < Felder::kRows; y++) {
            char c = text[x * 20 + y];
            if (c < '0' || c > '5')
                return false;
            game.feld[x][y] = c - '0';
            if (c != '0')
                game.anzahl++;
        }
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: e2e-board read SHOT.ppm X Y [SCALE] | blocks SHOT.ppm X Y W H SCALE | find SHOT.ppm PART.ppm "
                 "| move BOARD | groups BOARD | settings FILE | fame FILE | seed FILE LEFT TOP LANG\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "read") == 0) {
        Image image;
        if (!ReadPpm(argv[2], image)) {
            std::fprintf(stderr, "e2e-board: cannot read %s\n", argv[2]);
            return 1;
        }
        const int left = std::atoi(argv[3]);
        const int top = std::atoi(argv[4]);
        const int scale = argc == 6 ? std::atoi(argv[5]) : 1;
        if (scale < 1 || scale > 4)
            return Usage();
        std::string board;
        for (int x = 0; x < 10; x++)
            for (int y = 0; y < 20; y++)
                board += CellAt(image, left + scale * (22 * x + 11), top + scale * (20 + 22 * y + 11));
        std::printf("%s\n", board.c_str());
        return 0;
    }
    if (argc == 8 && std::strcmp(argv[1], "blocks") == 0) {
        Image image;
        if (!ReadPpm(argv[2], image)) {
            std::fprintf(stderr, "e2e-board: cannot read %s\n", argv[2]);
            return 1;
        }
        const int left = std::atoi(argv[3]), top = std::atoi(argv[4]);
        const int width = std::atoi(argv[5]), height = std::atoi(argv[6]);
        const int scale = std::atoi(argv[7]);
        if (scale < 1 || width < 0 || height < 0 || left < 0 || top < 0 || left + width > image.width
            || top + height > image.height)
            return Usage();
        auto pixel = [&](int x, int y) {
            const unsigned char* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
        };
        int mixed = 0;
        for (int by = top; by + scale <= top + height; by += scale) {
            for (int bx = left; bx + scale <= left + width; bx += scale) {
                bool same = true;
                for (int y = by; y < by + scale && same; y++)
                    for (int x = bx; x < bx + scale && same; x++)
                        same = pixel(x, y) == pixel(bx, by);
                mixed += same ? 0 : 1;
            }
        }
        std::printf("%d\n", mixed);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "find") == 0) {
        Image shot, part;
        for (auto [path, image] : {std::pair{argv[2], &shot}, std::pair{argv[3], &part}}) {
            if (!ReadPpm(path, *image)) {
                std::fprintf(stderr, "e2e-board: cannot read %s\n", path);
                return 1;
            }
        }
        const size_t row = size_t(part.width) * 3;
        for (int top = 0; top + part.height <= shot.height; top++) {
            for (int left = 0; left + part.width <= shot.width; left++) {
                bool same = true;
                for (int y = 0; y < part.height && same; y++)
                    same = std::memcmp(&shot.rgb[(size_t(top + y) * size_t(shot.width) + size_t(left)) * 3],
                                       &part.rgb[size_t(y) * row],
                                       row)
                        == 0;
                if (same) {
                    std::printf("%d %d\n", left, top);
                    return 0;
                }
            }
        }
        std::fprintf(stderr, "e2e-board: %s is not on %s\n", argv[3], argv[2]);
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "move") == 0) {
        Game game;
        if (!ParseBoard(argv[2], game))
            return Usage();
        game.getNachbarn();
        for (int x = 0; x < 10; x++) {
            for (int y = 0; y < 20; y++) {
                if (game.feld[x][y] == 0 || game.nachbarn[x][y] == 0)
                    continue;
                game.Entfernen(x, y);
                game.Verdichten();
                std::string next;
                for (int cx = 0; cx < 10; cx++)
                    for (int cy = 0; cy < 20; cy++)
                        next += char('0' + game.feld[cx][cy]);
                std::printf("%d %d %s\n", x, y, next.c_str());
                return 0;
            }
        }
        std::printf("none\n");
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "groups") == 0) {
        Game game;
        if (!ParseBoard(argv[2], game))
            return Usage();
        game.getNachbarn();
        for (int x = 0; x < 10; x++)
            for (int y = 0; y < 20; y++)
                if (game.feld[x][y] != 0 && game.nachbarn[x][y] != 0)
                    std::printf("%d %d\n", x, y);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "settings") == 0) {
        BFile file(argv[2], B_READ_ONLY);
        BMessage settings;
        if (file.InitCheck() != B_OK || settings.Unflatten(&file) != B_OK) {
            std::fprintf(stderr, "e2e-board: no settings record in %s\n", argv[2]);
            return 1;
        }
        float left = -1, top = -1;
        int32 lang = -1;
        settings.FindFloat("wndleft", &left);
        settings.FindFloat("wndtop", &top);
        settings.FindInt32("lang", &lang);
        std::printf("%g %g %d\n", left, top, int(lang));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "fame") == 0) {
        BFile file(argv[2], B_READ_ONLY);
        BMessage settings;
        if (file.InitCheck() != B_OK || settings.Unflatten(&file) != B_OK) {
            std::fprintf(stderr, "e2e-board: no settings record in %s\n", argv[2]);
            return 1;
        }
        int32 count = 0;
        settings.FindInt32("Anzahl", &count);
        std::printf("%d\n", int(count));
        for (int32 index = 0; index < count && index < 10; index++) {
            const std::string suffix = std::to_string(index);
            int32 remaining = -1, clicks = -1, date = -1;
            const char* name = "";
            settings.FindInt32(("P" + suffix).c_str(), &remaining);
            settings.FindInt32(("Z" + suffix).c_str(), &clicks);
            settings.FindInt32(("I" + suffix).c_str(), &date);
            settings.FindString(("N" + suffix).c_str(), &name);
            std::printf("%d %d %d %s\n", int(remaining), int(clicks), int(date), name);
        }
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], "seed") == 0) {
        BMessage settings;
        settings.AddFloat("wndleft", float(std::atof(argv[3])));
        settings.AddFloat("wndtop", float(std::atof(argv[4])));
        settings.AddInt32("lang", std::atoi(argv[5]));
        settings.AddInt32("Anzahl", 1);
        settings.AddInt32("P0", 7);
        settings.AddInt32("Z0", 41);
        settings.AddInt32("I0", 1700000000);
        settings.AddString("N0", "Wilma Quast");
        BFile file(argv[2], B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        if (file.InitCheck() != B_OK || settings.Flatten(&file) != B_OK) {
            std::fprintf(stderr, "e2e-board: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
