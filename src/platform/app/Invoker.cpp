#include "app/Invoker.h"

#include "app/Looper.h"
#include "app/Message.h"

BInvoker::~BInvoker()
{
    delete fMessage;
}

void BInvoker::SetMessage(BMessage* message)
{
    if (message == fMessage)
        return;
    delete fMessage;
    fMessage = message;
}

uint32 BInvoker::Command() const
{
    return fMessage != nullptr ? fMessage->what : 0;
}

status_t BInvoker::PostCopyTo(BLooper* target) const
{
    if (fMessage == nullptr)
        return B_BAD_VALUE;
    if (target == nullptr)
        return B_ERROR;
    BMessage copy(*fMessage);
    return target->PostMessage(&copy);
}
