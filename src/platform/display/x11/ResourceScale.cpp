#include "ResourceScale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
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
    // Xlib's resource manager reads the database as every other X program
    // does: "Xft.dpi", "Xft*dpi" and "*dpi" all answer the query for Xft.dpi,
    // the tightest binding wins, and a later line of the same name replaces
    // an earlier one. The class is the one Xft's own query (XGetDefault) uses.
    static std::once_flag initialized;
    std::call_once(initialized, XrmInitialize);
    std::string text(resources);
    XrmDatabase database = XrmGetStringDatabase(text.c_str());
    if (database == nullptr)
        return 1;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Program.Name", &type, &value) && value.addr != nullptr) {
        std::string field(Trim(std::string_view(value.addr, value.size > 0 ? value.size - 1 : 0)));
        char* rest = nullptr;
        double parsed = std::strtod(field.c_str(), &rest);
        dpi = rest != field.c_str() && Trim(rest).empty() && std::isfinite(parsed) ? parsed : 0;
    }
    XrmDestroyDatabase(database);
    if (!(dpi > 0))
        return 1;
    return int(std::clamp<double>(std::round(dpi / 96), 1, kMaxScale));
}
