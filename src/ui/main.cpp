#include <memory>
#include <vector>

#include "display/sdl/SdlDisplay.h"
#include "interface/AppIcon.h"
#include "ui/ruxel.h"

int main()
{
    // The display comes first: without one there is nothing to show, and the
    // program says so and fails instead of running unseen.
    std::unique_ptr<SdlDisplay> display = CreateSdlDisplay();
    if (display == nullptr)
        return 1;
    std::vector<SdlDisplay::IconPicture> icons;
    for (IconImage& image : AppIconSizes())
        icons.push_back(SdlDisplay::IconPicture{image.side, std::move(image.pixels)});
    display->SetWindowIcons(std::move(icons));
    Display::Install(std::move(display));

    new TApp;
    be_app->Run();
    if (be_app != nullptr)
        delete be_app;

    Display::Install(nullptr);
    return 0;
}
