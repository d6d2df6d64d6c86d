// The web page's program: the same application on the page's display.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Message.h"
#include "app/Roster.h"
#include "display/web/WebDisplay.h"
#include "storage/File.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"
#include "store/preferences.h"
#include "ui/ruxel.h"

namespace {

// The game window's place as the settings keep it, read without the store,
// which would write the file back. A file without a whole record, or
// without both keys, keeps no place.
std::optional<BPoint> SavedPlace()
{
    BPath path;
    if (find_directory(B_COMMON_SETTINGS_DIRECTORY, &path) != B_OK || path.Append(kSettingsFileName) != B_OK)
        return std::nullopt;
    BFile file(path.Path(), B_READ_ONLY);
    BMessage settings;
    float left = 0;
    float top = 0;
    if (file.InitCheck() != B_OK || settings.Unflatten(&file) != B_OK || settings.FindFloat("wndleft", &left) != B_OK
        || settings.FindFloat("wndtop", &top) != B_OK)
        return std::nullopt;
    return BPoint(left, top);
}

}  // namespace

int main()
{
    auto display = std::make_unique<WebDisplay>();
    WebDisplay* page = display.get();
    // The page has no default place for the game window: unless it opens at
    // its saved place, it opens centred.
    page->SetSavedPlace(SavedPlace());
    Display::Install(std::move(display));
    // A page starts no programs: web addresses open in a new tab.
    BRoster::SetLauncherForTesting([](const std::vector<std::string>& argv) {
        for (size_t i = 1; i < argv.size(); i++)
            WebDisplay::OpenAddress(argv[i].c_str());
        return status_t(B_OK);
    });

    new TApp;
    be_app->Run();
    if (be_app != nullptr)
        delete be_app;

    // A page cannot close itself; it says goodbye and offers a new game.
    page->ShowFarewell();
    Display::Install(nullptr);
    return 0;
}
