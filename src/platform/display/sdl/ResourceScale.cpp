#include "ResourceScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxScale = 4;

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

int ScaleFromResources(std::string_view resources)
{
    // One "name:\tvalue" per line, as xrdb writes them; a later entry of the
    // same name wins, as it does in Xlib's own database.
    double dpi = 0;
    while (!resources.empty()) {
        size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi")
            continue;
        std::string value(Trim(line.substr(colon + 1)));
        char* rest = nullptr;
        double parsed = std::strtod(value.c_str(), &rest);
        dpi = rest != value.c_str() && Trim(rest).empty() && std::isfinite(parsed) ? parsed : 0;
    }
    if (!(dpi > 0))
        return 1;
    return int(std::clamp<double>(std::round(dpi / 96), 1, kMaxScale));
}

