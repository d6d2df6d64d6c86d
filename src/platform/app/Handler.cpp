#include "app/Handler.h"

#include "app/Looper.h"

BHandler::BHandler(const char* name) : fName(name)
{
}

BHandler::~BHandler()
{
    // A handler that dies before its looper takes its queued messages with it,
    // so the looper never dispatches to freed memory.
    if (fLooper != nullptr && fLooper != this)
        fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage*)
{
}
