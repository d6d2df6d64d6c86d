#include "ui/about.h"

#include "app/Message.h"

namespace about_text {
const char kMaker[] = "";
const char kAddress[] = "";
const char kTranslator[] = "";
const char kIdeaFrom[] = "";
const char kEnglish[] = "Ruxel-Ti-Bopp";
const char kGerman[] = "Ruxel-Ti-Bopp";
int32_t LinkStart() { return 0; }
int32_t LinkEnd() { return 0; }
}  // namespace about_text

// Placeholder until the about window is built.
TAboutWindow::TAboutWindow(const char*)
    : BWindow(BRect(0, 0, 310, 200), "About", B_MODAL_WINDOW, B_NOT_RESIZABLE)
{
}

TAboutWindow::~TAboutWindow() = default;

void TAboutWindow::MessageReceived(BMessage* message)
{
    BWindow::MessageReceived(message);
}

TAboutView::TAboutView(BRect frame, BRect textRect, const char* text)
    : BTextView(frame, "", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED),
      linkStart(about_text::LinkStart()), linkEnd(about_text::LinkEnd())
{
    SetText(text);
}

TAboutView::~TAboutView() = default;

void TAboutView::MouseDown(BPoint) {}

TPicView::TPicView(BRect frame) : BView(frame, "", 2, B_WILL_DRAW) {}

void TPicView::Draw(BRect) {}
