#pragma once

#include "support/String.h"
#include "support/SupportDefs.h"

class BLooper;
class BMessage;

// Something that receives messages in a looper's thread.
class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // The default does nothing: an unhandled message is dropped.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return fLooper; }
    const char* Name() const { return fName.String(); }
    void SetName(const char* name) { fName.SetTo(name); }

private:
    friend class BLooper;

    BLooper* fLooper = nullptr;
    BString fName;
};
