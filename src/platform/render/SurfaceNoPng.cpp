#include "render/Surface.h"

// Builds without libpng (the web page) write no pictures.
status_t Surface::WritePng(const char*) const
{
    return B_ERROR;
}
