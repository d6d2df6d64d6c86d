#include "MotifHints.h"

namespace {

constexpr unsigned long kHintFunctions = 1ul << 0;    // the functions field counts
constexpr unsigned long kHintDecorations = 1ul << 1;  // the decorations field counts

// Bit 0 of either field would turn it into "all but the ones named": never set.
constexpr unsigned long kFunctionResize = 1ul << 1;
constexpr unsigned long kFunctionMove = 1ul << 2;
constexpr unsigned long kFunctionMinimize = 1ul << 3;
constexpr unsigned long kFunctionMaximize = 1ul << 4;
constexpr unsigned long kFunctionClose = 1ul << 5;

constexpr unsigned long kDecorationBorder = 1ul << 1;

}  // namespace

std::array<unsigned long, 5> MotifHintsFor(const FrameRequest& request)
{
    unsigned long flags = kHintFunctions;
    unsigned long functions = kFunctionMove;
    if (request.resizable)
        functions |= kFunctionResize;
    if (request.resizable && request.zoomable)
        functions |= kFunctionMaximize;
    if (request.minimizable)
        functions |= kFunctionMinimize;
    if (request.closable)
        functions |= kFunctionClose;
    unsigned long decorations = 0;
    // Some window managers (openbox among them) show a close box whatever the
    // functions say, but openbox, xfwm4 and mutter honour a frame without a
    // title bar (kwin draws its title bar all the same).
    if (request.decoration == FrameDecoration::kBorderOnly) {
        flags |= kHintDecorations;
        decorations = kDecorationBorder;
    }
    return {flags, functions, decorations, 0, 0};
}
