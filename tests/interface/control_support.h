#pragma once

#include <mutex>
#include <vector>

#include "app/Message.h"
#include "interface/Window.h"

// A window that records the commands it receives (codes not starting with '_'),
// for tests of controls that post to their window.
class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame, const char* title = "controls")
        : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if ((message->what >> 24) == '_') {
            BWindow::MessageReceived(message);
            return;
        }
        std::lock_guard<std::mutex> lock(fMutex);
        fCodes.push_back(message->what);
    }

    // What arrived since the last call.
    std::vector<uint32> Take()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        std::vector<uint32> codes;
        codes.swap(fCodes);
        return codes;
    }

private:
    std::mutex fMutex;
    std::vector<uint32> fCodes;
};

using Codes = std::vector<uint32>;
