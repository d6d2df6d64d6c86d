#pragma once

// Shared by the Wayland display's own files only: the connection's objects,
// the state of one native window, and a request from a window thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libdecor.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include "xdg-shell-client-protocol.h"
#ifdef RUXEL_HAVE_XDG_DECORATION
#include "xdg-decoration-unstable-v1-client-protocol.h"
#endif
#ifdef RUXEL_HAVE_XDG_ACTIVATION
#include "xdg-activation-v1-client-protocol.h"
#endif
#ifdef RUXEL_HAVE_XDG_DIALOG
#include "xdg-dialog-v1-client-protocol.h"
#endif
#ifdef RUXEL_HAVE_CURSOR_SHAPE
#include "cursor-shape-v1-client-protocol.h"
#endif
#ifdef RUXEL_HAVE_PRIMARY_SELECTION
#include "primary-selection-unstable-v1-client-protocol.h"
#endif
#ifdef RUXEL_HAVE_TEXT_INPUT
#include "text-input-unstable-v3-client-protocol.h"
#endif

#include "display/wayland/ShmBuffers.h"
#include "display/wayland/WaylandDisplay.h"
#include "display/wayland/WaylandKeys.h"
#include "display/wayland/WaylandRules.h"

struct WaylandDisplay::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
#ifdef RUXEL_HAVE_XDG_DECORATION
    zxdg_decoration_manager_v1* decorations = nullptr;
#endif
#ifdef RUXEL_HAVE_XDG_ACTIVATION
    xdg_activation_v1* activation = nullptr;
#endif
#ifdef RUXEL_HAVE_XDG_DIALOG
    xdg_wm_dialog_v1* dialogs = nullptr;
#endif
#ifdef RUXEL_HAVE_CURSOR_SHAPE
    wp_cursor_shape_manager_v1* cursorShapes = nullptr;
    wp_cursor_shape_device_v1* cursorShape = nullptr;
#endif
    wl_data_device_manager* dataManager = nullptr;
    wl_data_device* dataDevice = nullptr;
#ifdef RUXEL_HAVE_PRIMARY_SELECTION
    zwp_primary_selection_device_manager_v1* primaryManager = nullptr;
    zwp_primary_selection_device_v1* primaryDevice = nullptr;
    zwp_primary_selection_offer_v1* primaryOffer = nullptr;
    std::vector<zwp_primary_selection_offer_v1*> primaryOffers;
    zwp_primary_selection_source_v1* primarySource = nullptr;
#endif
#ifdef RUXEL_HAVE_XDG_ACTIVATION
    // Tokens asked for and not yet handed out, each with the window it is for.
    struct Activation {
        WaylandDisplay* display = nullptr;
        xdg_activation_token_v1* token = nullptr;
        WindowId target = 0;
    };
    std::vector<std::unique_ptr<Activation>> activations;
#endif
    libdecor* decor = nullptr;
    wayland::Decoration decoration = wayland::Decoration::kNone;

    struct Output {
        uint32_t name = 0;
        wl_output* output = nullptr;
        wayland::OutputReport report;
        WaylandDisplay* display = nullptr;
    };
    // Apart, as their listeners hold their addresses.
    std::vector<std::unique_ptr<Output>> outputs;

    wl_seat* seat = nullptr;
    uint32_t seatName = 0;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;

    // The clipboard: what the compositor offers now, with the types each
    // offer announced, and what we offer ourselves.
    struct Offer {
        wl_data_offer* offer = nullptr;
        std::string type;  // the best text type it offers, empty for none
    };
    std::vector<Offer> offers;
    Offer selection;
    wl_data_source* source = nullptr;
    BString clipboardText;
    BString primaryText;

    // The pointer.
    WindowId pointerWindow = 0;
    float pointerX = 0, pointerY = 0;
    uint32_t buttons = 0;
    wayland::ClickCounter clicks;
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    int32_t cursorHotX = 0, cursorHotY = 0;
    bool cursorLoaded = false;

    // The keyboard. The compose table depends on the locale alone and lasts;
    // keymap and state are replaced by each keymap event.
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* compose = nullptr;
    bool composeLooked = false;
    WindowId keyboardWindow = 0;
    // The last input's serial, for the selections and the activations.
    uint32_t inputSerial = 0;
#ifdef RUXEL_HAVE_TEXT_INPUT
    // The input method's text: enabled while a window of ours has the
    // keyboard focus; the commit string waits for the done event that applies
    // it.
    zwp_text_input_manager_v3* textInputs = nullptr;
    zwp_text_input_v3* textInput = nullptr;
    WindowId textInputWindow = 0;
    std::string textCommitted;
#endif
    // The key repeat: the compositor's rate (per second, 0 for none) and delay.
    int32_t repeatRate = 25;
    int32_t repeatDelay = 600;
    int repeatFd = -1;
    uint32_t repeatKey = 0;
    int32_t repeats = 0;
    std::vector<wayland::KeyFields> repeatFields;
    bool repeatVPaste = false;
};

struct WaylandDisplay::Native {
    WindowId id = 0;
    bool modal = false;
    bool closable = true;
    bool resizable = false;
    // The window a modal one was shown for; it gets the focus back after it.
    WindowId owner = 0;
    // In pixels and units; the window is exactly as large as its surface.
    int32_t pixelWidth = 0, pixelHeight = 0;
    int32_t width = 0, height = 0;
    BString title;

    wl_surface* surface = nullptr;
    std::unique_ptr<wayland::ShmBuffers> buffers;
    // Its role while shown: a toplevel of ours, or libdecor's frame.
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
#ifdef RUXEL_HAVE_XDG_DECORATION
    zxdg_toplevel_decoration_v1* decoration = nullptr;
#endif
#ifdef RUXEL_HAVE_XDG_DIALOG
    xdg_dialog_v1* dialog = nullptr;
#endif
    libdecor_frame* frame = nullptr;

    // Shown by the toolkit; mapped (a role made) with its first frame.
    bool wantShown = false;
    bool mapped = false;
    // The compositor configured the role: buffers may be attached.
    bool configured = false;
    // A frame was committed since the role was made.
    bool presented = false;
    // The compositor has not yet asked for the next frame (wl_surface.frame),
    // or every buffer is still its own: frames wait, gathered.
    wl_callback* frameCallback = nullptr;
    bool waitsForBuffer = false;
    std::vector<BRect> waiting;
    int64_t pressNs = -1;
};

struct WaylandDisplay::Request {
    enum Kind { kCreate, kDestroy, kShow, kHide, kTitle, kClipboard, kPrimarySelection };
    Request(Kind kind, WindowId id) : kind(kind), id(id) {}

    Kind kind;
    WindowId id = 0;
    WindowLook look;
    BString text;
};

namespace wayland {

inline int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace wayland
