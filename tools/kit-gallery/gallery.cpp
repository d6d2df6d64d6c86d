#include "gallery.h"

#include <cstdlib>
#include <cstring>

#include "app/Message.h"
#include "interface/Box.h"
#include "interface/Button.h"
#include "interface/InterfaceDefs.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "interface/TextView.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace {

const char kStyledText[] = "Kit gallery\n"
                           "A text view wraps its text inside the text rectangle, keeps style runs of "
                           "font size and colour, and answers offsets in bytes: äöü ß € …\n"
                           "https://example.org/gallery";

void StyleRange(BTextView* view, int32 start, int32 end, float size, rgb_color color)
{
    // Style arrays are malloc'ed by their users, as the platform's callers do.
    auto* runs = static_cast<text_run_array*>(std::malloc(sizeof(text_run_array)));
    runs->count = 1;
    runs->runs[0].offset = 0;
    BFont font;
    uint32 same = 0;
    view->GetFontAndColor(&font, &same);
    font.SetSize(size);
    runs->runs[0].font = font;
    runs->runs[0].color = color;
    view->SetRunArray(start, end, runs);
    std::free(runs);
}

}  // namespace

BWindow* BuildGalleryWindow()
{
    BWindow* window
        = new BWindow(BRect(60, 60, 479, 399), "Kit gallery", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    BRect bounds = window->Bounds();

    BMenuBar* bar = new BMenuBar(bounds, "menu_bar");
    BMenu* file = new BMenu("File");
    file->AddItem(new BMenuItem("New Game", new BMessage('MNGa'), 'N'));
    BMenuItem* undo = new BMenuItem("Undo Move", new BMessage('MZzu'), 'Z');
    undo->SetEnabled(false);
    file->AddItem(undo);
    file->AddItem(new BMenuItem("Highscores…", new BMessage('MHFa'), 'L'));
    file->AddSeparatorItem();
    BMenuItem* english = new BMenuItem("English", new BMessage('MEng'));
    english->SetMarked(true);
    file->AddItem(english);
    file->AddItem(new BMenuItem("Deutsch", new BMessage('MDeu')));
    file->AddItem(new BSeparatorItem);
    file->AddItem(new BMenuItem("Quit", new BMessage('MFqu'), 'Q'));
    bar->AddItem(file);
    BMenu* help = new BMenu("Help");
    help->AddItem(new BMenuItem("Rules…", new BMessage('MReg'), 'R'));
    help->AddItem(new BMenuItem("About…", new BMessage(B_ABOUT_REQUESTED), 'B'));
    bar->AddItem(help);
    window->AddChild(bar);

    float top = bar->Frame().bottom + 1;
    BView* panel = new BView(BRect(0, top, bounds.right, bounds.bottom), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    window->AddChild(panel);

    BBox* box = new BBox(BRect(10, 8, 409, 88), "box", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    box->SetLabel("String views");
    panel->AddChild(box);
    const struct {
        alignment align;
        const char* text;
    } kAlignments[] = {
        {B_ALIGN_LEFT, "left aligned"},
        {B_ALIGN_CENTER, "centred – Zug zurücknehmen"},
        {B_ALIGN_RIGHT, "right aligned: 1234"},
    };
    float y = 18;
    for (const auto& entry : kAlignments) {
        BStringView* text = new BStringView(BRect(10, y, 389, y + 15), "", entry.text);
        text->SetAlignment(entry.align);
        box->AddChild(text);
        y += 18;
    }

    BTextControl* name = new BTextControl(BRect(10, 100, 250, 119), "name", "Name:", "Grüße, Ωμέγα", nullptr);
    panel->AddChild(name);
    BTextControl* bare = new BTextControl(BRect(260, 100, 409, 119), "bare", nullptr, "", nullptr);
    panel->AddChild(bare);

    BTextView* text
        = new BTextView(BRect(10, 130, 409, 240), "text", BRect(8, 6, 391, 104), B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    text->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    text->MakeEditable(false);
    text->MakeSelectable(false);
    text->SetStylable(true);
    text->SetText(kStyledText);
    const char* link = std::strstr(kStyledText, "https://");
    int32 linkStart = int32(link - kStyledText);
    StyleRange(text, linkStart, int32(std::strlen(kStyledText)), 12, rgb_color{0, 0, 255, 255});
    StyleRange(text, 0, 11, 20, rgb_color{0, 0, 0, 255});
    panel->AddChild(text);

    BButton* cancel = new BButton(BRect(250, 252, 320, 275), "cancel", "Reset", new BMessage('FamR'));
    panel->AddChild(cancel);
    BButton* ok = new BButton(BRect(330, 250, 409, 277), "ok", "OK", new BMessage('mDOK'));
    panel->AddChild(ok);
    ok->MakeDefault(true);
    name->MakeFocus(true);

    // A status line as the game has one: a fancy box reaching past the window's
    // sides, so only its top edge shows.
    BRect panelBounds = panel->Bounds();
    BBox* status = new BBox(BRect(-2, panelBounds.bottom - 21, panelBounds.right + 2, panelBounds.bottom + 2),
                            nullptr,
                            B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
                            B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
                            B_FANCY_BORDER);
    panel->AddChild(status);
    BStringView* line = new BStringView(status->Bounds().InsetByCopy(2, 2), "", "let's go", B_FOLLOW_ALL_SIDES);
    status->AddChild(line);
    return window;
}
