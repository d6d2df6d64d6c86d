#include "source_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace resource_source {

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "pack-resources: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

std::string Place(const std::string& file, int line)
{
    return file + ":" + std::to_string(line);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, std::string("cannot read: ") + std::strerror(errno));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsBlank(const std::string& line)
{
    std::string trimmed = Trim(line);
    return trimmed.empty() || trimmed[0] == '#';
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool ParseUnsigned(const std::string& text, uint64 maximum, uint64* value)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64 result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + uint64(c - '0');
    }
    if (result > maximum)
        return false;
    *value = result;
    return true;
}

std::vector<uint8> ReadIcon(const std::string& path, int32 side)
{
    std::vector<std::string> lines = ReadLines(path);
    std::map<char, uint8> legend;
    int32 width = -1;
    int32 height = -1;
    std::vector<uint8> pixels;
    bool inPixels = false;
    int32 rows = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string where = Place(path, int(i + 1));
        const std::string& line = lines[i];
        if (inPixels) {
            // A row of pixels is taken as it stands: '#' is no comment here.
            if (line.empty() && rows == height)
                continue;
            if (rows == height)
                Fail(where, "more rows than the size says");
            if (int32(line.size()) != width)
                Fail(where, "a row has " + std::to_string(line.size()) + " pixels, not " + std::to_string(width));
            for (char c : line) {
                auto found = legend.find(c);
                if (found == legend.end())
                    Fail(where, std::string("character '") + c + "' is not in the legend");
                pixels.push_back(found->second);
            }
            rows++;
            continue;
        }
        if (IsBlank(line))
            continue;
        std::vector<std::string> words = Words(line);
        uint64 value = 0;
        if (words[0] == "size") {
            uint64 h = 0;
            if (words.size() != 3 || !ParseUnsigned(words[1], 1024, &value) || !ParseUnsigned(words[2], 1024, &h))
                Fail(where, "size takes a width and a height");
            width = int32(value);
            height = int32(h);
            if (width != side || height != side)
                Fail(where, "this icon is " + std::to_string(side) + " × " + std::to_string(side));
        } else if (words[0] == "legend") {
            // legend <character> <index> [anything: a note for people]
            if (words.size() < 3 || words[1].size() != 1 || !ParseUnsigned(words[2], 255, &value))
                Fail(where, "legend takes one character and a colour-map index 0 to 255");
            char c = words[1][0];
            if (legend.count(c) != 0)
                Fail(where, std::string("character '") + c + "' is in the legend twice");
            legend[c] = uint8(value);
        } else if (words[0] == "pixels" && words.size() == 1) {
            if (width < 0)
                Fail(where, "the size comes before the pixels");
            inPixels = true;
        } else {
            Fail(where, "expected size, legend or pixels: " + line);
        }
    }
    if (!inPixels || rows != height)
        Fail(path, "the picture has " + std::to_string(rows) + " rows, not " + std::to_string(height));
    return pixels;
}

}  // namespace resource_source
