// The web page's program: the same application on the page's display.
#include <memory>
#include <string>
#include <vector>

#include "app/Roster.h"
#include "display/web/WebDisplay.h"
#include "ui/ruxel.h"

int main()
{
    auto display = std::make_unique<WebDisplay>();
    WebDisplay* page = display.get();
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
