#pragma once

#include "support/SupportDefs.h"

class BLooper;
class BMessage;

// What a control that sends a message shares (a button, a menu item, a text
// field): it owns its message, and each time it fires it posts a copy.
class BInvoker {
public:
    explicit BInvoker(BMessage* message = nullptr) : fMessage(message) {}
    virtual ~BInvoker();
    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // The invoker owns its message; SetMessage deletes the old one.
    void SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage; }
    // The message's code, 0 without one.
    uint32 Command() const;

protected:
    // Posts a copy of the message to target: B_BAD_VALUE without a message,
    // B_ERROR without a target, else what the target's queue says.
    status_t PostCopyTo(BLooper* target) const;

private:
    BMessage* fMessage;
};
