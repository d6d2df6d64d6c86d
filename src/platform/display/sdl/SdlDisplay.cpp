#include "display/sdl/SdlDisplay.h"

#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "app/Application.h"
#include "app/Message.h"
#include "display/sdl/X11Errors.h"
#include "display/sdl/X11WindowHints.h"
#include "render/FontEngine.h"
#include "render/Surface.h"
#include "support/KeyCodes.h"
#include "support/Utf8.h"

namespace {

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether SDL's own variable (a comma-separated list) names the driver.
bool DriverRequested(const char* driver)
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked == nullptr || driver == nullptr)
        return false;
    std::string_view list(asked);
    size_t from = 0;
    while (from <= list.size()) {
        size_t comma = list.find(',', from);
        std::string_view name = list.substr(from, comma == std::string_view::npos ? list.npos : comma - from);
        if (name.size() == std::strlen(driver) && SDL_strncasecmp(name.data(), driver, name.size()) == 0)
            return true;
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    return false;
}

bool IsStandIn(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// libwayland prints to stderr when it cannot even look for a compositor, so the
// Wayland driver is tried only where one could be.
bool WaylandPossible()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display != nullptr && display[0] != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return false;
    std::string socket = std::string(runtime) + "/wayland-0";
    struct stat info;
    return stat(socket.c_str(), &info) == 0;
}

uint32 Modifiers(Uint16 mod)
{
    uint32 modifiers = 0;
    if (mod & KMOD_SHIFT)
        modifiers |= B_SHIFT_KEY;
    // Ctrl is the command key on Linux.
    if (mod & KMOD_CTRL)
        modifiers |= B_COMMAND_KEY;
    if (mod & KMOD_ALT)
        modifiers |= B_OPTION_KEY;
    if (mod & KMOD_CAPS)
        modifiers |= B_CAPS_LOCK;
    return modifiers;
}

uint32 ButtonBit(Uint8 button)
{
    switch (button) {
        case SDL_BUTTON_LEFT:
            return B_PRIMARY_MOUSE_BUTTON;
        case SDL_BUTTON_RIGHT:
            return B_SECONDARY_MOUSE_BUTTON;
        case SDL_BUTTON_MIDDLE:
            return B_TERTIARY_MOUSE_BUTTON;
        default:
            // The side buttons follow in SDL's order.
            return button >= 4 && button <= 31 ? (1u << (button - 1)) : 0;
    }
}

// The byte of a key that has no character of its own, or 0.
uint8 KeyByte(SDL_Keycode key)
{
    switch (key) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return B_ENTER;
        case SDLK_ESCAPE:
            return B_ESCAPE;
        case SDLK_TAB:
            return B_TAB;
        case SDLK_BACKSPACE:
            return B_BACKSPACE;
        case SDLK_DELETE:
            return B_DELETE;
        case SDLK_LEFT:
            return B_LEFT_ARROW;
        case SDLK_RIGHT:
            return B_RIGHT_ARROW;
        case SDLK_UP:
            return B_UP_ARROW;
        case SDLK_DOWN:
            return B_DOWN_ARROW;
        case SDLK_HOME:
            return B_HOME;
        case SDLK_END:
            return B_END;
        case SDLK_PAGEUP:
            return B_PAGE_UP;
        case SDLK_PAGEDOWN:
            return B_PAGE_DOWN;
        case SDLK_INSERT:
            return B_INSERT;
        default:
            return 0;
    }
}

// Pixels the surface and the window share, as an SDL rectangle; w = 0 when none.
SDL_Rect PixelRect(BRect rect, int width, int height)
{
    int left = std::max(0, int(std::floor(rect.left)));
    int top = std::max(0, int(std::floor(rect.top)));
    int right = std::min(width - 1, int(std::ceil(rect.right)));
    int bottom = std::min(height - 1, int(std::ceil(rect.bottom)));
    if (right < left || bottom < top)
        return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

// A screen coordinate SDL can take; nonsense (NaN, huge) becomes 0 or the limit.
int Coordinate(float value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(std::round(value), -32768.0f, 32767.0f));
}

}  // namespace

struct SdlDisplay::Native {
    WindowId id = 0;
    SDL_Window* window = nullptr;
    Uint32 sdlId = 0;
    bool modal = false;
    BPoint position;
    // Shown by the toolkit, but mapped only with its first frame, so that no empty
    // window flashes up.
    bool wantShown = false;
    bool mapped = false;
    // A position was asked for and SDL has not reported a move since; a report
    // of movedFrom meanwhile is the old place, not the user's doing. A report of
    // any other place is the user's, even while a request is pending: a request
    // for the place the window already has brings no report at all.
    bool movePending = false;
    BPoint movedFrom;
    int64_t pressNs = -1;
};

struct SdlDisplay::Request {
    enum Kind { kCreate, kDestroy, kShow, kHide, kMove, kTitle, kClipboard };
    Request(Kind kind, WindowId id) : kind(kind), id(id) {}

    Kind kind;
    WindowId id = 0;
    WindowLook look;
    BPoint point;
    BString title;
};

SdlDisplay::SdlDisplay(uint32_t wakeEvent) : fWakeEvent(wakeEvent)
{
    UpdateScreenFrame(nullptr);
}

std::unique_ptr<SdlDisplay> SdlDisplay::Open(BString* error)
{
    // Without it SDL silently opens an OpenGL context to probe the GPU, which costs
    // about 90 ms at start and 90 MB; the window surface needs none of it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Otherwise the first press on a window without focus is lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The close box belongs to its window, whose QuitRequested decides.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A puzzle has no business keeping the screen saver away or the compositor off.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, kApplicationName);

    // Before SDL's X11 driver starts: it keeps the handler it finds and hands
    // every error on to it, also while it closes its connections at the end.
    TolerateVanishedWakeTargets();

    BString reason;
    bool open = false;
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr) {
        // The user chose; SDL tries just that.
        open = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!open)
            reason = SDL_GetError();
    } else {
        // SDL would fall back to its offscreen driver without a word, and that one
        // polls every millisecond: try the real ones by name instead.
        std::vector<const char*> drivers = {"x11"};
        if (WaylandPossible())
            drivers.push_back("wayland");
        for (const char* driver : drivers) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                open = true;
                break;
            }
            if (reason.Length() > 0)
                reason += "; ";
            reason += SDL_GetError();
        }
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (open && IsStandIn(SDL_GetCurrentVideoDriver()) && !DriverRequested(SDL_GetCurrentVideoDriver())) {
        reason = "no X server or Wayland compositor, only SDL's stand-in driver ";
        reason += SDL_GetCurrentVideoDriver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        open = false;
    }
    Uint32 wake = open ? SDL_RegisterEvents(1) : Uint32(-1);
    if (open && wake == Uint32(-1)) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        open = false;
    }
    if (!open) {
        SDL_Quit();
        if (error != nullptr)
            *error = reason.Length() > 0 ? reason : BString("no video driver");
        return nullptr;
    }
    SDL_StartTextInput();
    return std::unique_ptr<SdlDisplay>(new SdlDisplay(wake));
}

SdlDisplay::~SdlDisplay()
{
    for (auto& native : fNatives) {
        if (native->window != nullptr)
            SDL_DestroyWindow(native->window);
    }
    fNatives.clear();
    if (fWakeTarget != nullptr)
        SDL_DestroyWindow(fWakeTarget);
    if (fIcon != nullptr)
        SDL_FreeSurface(fIcon);
    SDL_Quit();
}

const char* SdlDisplay::DriverName() const
{
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "";
}

BRect SdlDisplay::ScreenFrame() const
{
    std::lock_guard<std::mutex> guard(fScreenMutex);
    return fScreenFrame;
}

void SdlDisplay::SetPresentObserver(std::function<void(const PresentNote&)> observer)
{
    fObserver = std::move(observer);
}

void SdlDisplay::UpdateScreenFrame(const Native* native)
{
    int index = 0;
    if (native != nullptr && native->window != nullptr)
        index = std::max(0, SDL_GetWindowDisplayIndex(native->window));
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(index, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0)
        return;
    std::lock_guard<std::mutex> guard(fScreenMutex);
    fScreenFrame = BRect(float(bounds.x), float(bounds.y), float(bounds.x + bounds.w - 1),
                         float(bounds.y + bounds.h - 1));
}

// Window side: queue, then wake the main thread.

void SdlDisplay::Wake()
{
    // One wake event in SDL's queue is enough; the flag clears when it is taken.
    if (fWakeQueued.exchange(true))
        return;
    SDL_Event event;
    SDL_zero(event);
    event.type = fWakeEvent;
    if (SDL_PushEvent(&event) != 1) {
        // SDL's queue is full, so the main thread is awake anyway; the next wake tries again.
        fWakeQueued.store(false);
    }
}

void SdlDisplay::Queue(Request request)
{
    {
        std::lock_guard<std::mutex> guard(fRequestMutex);
        fRequests.push_back(std::move(request));
    }
    Wake();
}

void SdlDisplay::NativeCreate(WindowId id, const WindowLook& look)
{
    Request request(Request::kCreate, id);
    request.look = look;
    Queue(std::move(request));
}

void SdlDisplay::NativeDestroy(WindowId id)
{
    Queue(Request(Request::kDestroy, id));
}

void SdlDisplay::NativeShow(WindowId id)
{
    Queue(Request(Request::kShow, id));
}

void SdlDisplay::NativeHide(WindowId id)
{
    Queue(Request(Request::kHide, id));
}

void SdlDisplay::NativeMove(WindowId id, BPoint leftTop)
{
    Request request(Request::kMove, id);
    request.point = leftTop;
    Queue(std::move(request));
}

void SdlDisplay::NativeSetTitle(WindowId id, const char* title)
{
    Request request(Request::kTitle, id);
    request.title = title;
    Queue(std::move(request));
}

void SdlDisplay::SetClipboardText(const char* text)
{
    Display::SetClipboardText(text);
    Request request(Request::kClipboard, 0);
    request.title = text;
    Queue(std::move(request));
}

void SdlDisplay::NativePresent(WindowId id, BRect changed)
{
    {
        std::lock_guard<std::mutex> guard(fRequestMutex);
        auto found = std::find_if(fPresents.begin(), fPresents.end(),
                                  [id](const PendingPresent& pending) { return pending.id == id; });
        if (found == fPresents.end()) {
            fPresents.push_back(PendingPresent{id, {changed}});
        } else if (found->rects.size() < 8) {
            found->rects.push_back(changed);
        } else {
            // A window far ahead of the screen: one covering rectangle will do.
            BRect all = changed;
            for (const BRect& rect : found->rects)
                all = all | rect;
            found->rects.assign(1, all);
        }
    }
    Wake();
}

void SdlDisplay::SetWindowIcon(const uint32_t* pixels, int32_t width, int32_t height)
{
    {
        std::lock_guard<std::mutex> guard(fRequestMutex);
        bool valid = pixels != nullptr && width > 0 && height > 0 && width <= 1024 && height <= 1024;
        fIconWidth = valid ? width : 0;
        fIconHeight = valid ? height : 0;
        fIconPixels.assign(pixels, valid ? pixels + size_t(width) * size_t(height) : pixels);
        fIconChanged = true;
    }
    Wake();
}

// Main thread.

void SdlDisplay::ApplyIcon(SDL_Window* window)
{
    if (window != nullptr && fIcon != nullptr)
        SDL_SetWindowIcon(window, fIcon);
}

SdlDisplay::Native* SdlDisplay::FindNative(WindowId id)
{
    for (auto& native : fNatives) {
        if (native->id == id)
            return native.get();
    }
    return nullptr;
}

SdlDisplay::Native* SdlDisplay::FindNativeBySdlId(uint32_t sdlId)
{
    for (auto& native : fNatives) {
        if (native->sdlId == sdlId && sdlId != 0)
            return native.get();
    }
    return nullptr;
}

void SdlDisplay::EnsureWakeTarget()
{
    // SDL_WaitEvent sleeps only while some window exists to receive its wake-up;
    // with none it polls every millisecond. A hidden one stands in.
    bool any = std::any_of(fNatives.begin(), fNatives.end(),
                           [](const auto& native) { return native->window != nullptr; });
    if (any || fWakeTarget != nullptr)
        return;
    fWakeTarget = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
}

void SdlDisplay::RunRequests()
{
    std::vector<Request> requests;
    bool iconChanged = false;
    std::vector<uint32_t> icon;
    int32_t iconWidth = 0, iconHeight = 0;
    {
        std::lock_guard<std::mutex> guard(fRequestMutex);
        requests.swap(fRequests);
        if (fIconChanged) {
            iconChanged = true;
            fIconChanged = false;
            icon = fIconPixels;
            iconWidth = fIconWidth;
            iconHeight = fIconHeight;
        }
    }
    if (iconChanged) {
        if (fIcon != nullptr)
            SDL_FreeSurface(fIcon);
        fIcon = nullptr;
        if (iconWidth > 0) {
            // SDL copies the pixels when it sets an icon, so the surface may own them.
            fIcon = SDL_CreateRGBSurfaceWithFormat(0, iconWidth, iconHeight, 32, SDL_PIXELFORMAT_ARGB8888);
            if (fIcon != nullptr) {
                for (int32_t row = 0; row < iconHeight; row++)
                    std::memcpy(static_cast<uint8*>(fIcon->pixels) + size_t(row) * size_t(fIcon->pitch),
                                icon.data() + size_t(row) * size_t(iconWidth), size_t(iconWidth) * 4);
            }
        }
        for (auto& native : fNatives)
            ApplyIcon(native->window);
    }
    for (Request& request : requests) {
        Native* native = FindNative(request.id);
        switch (request.kind) {
            case Request::kCreate: {
                if (native != nullptr)
                    break;
                auto created = std::make_unique<Native>();
                created->id = request.id;
                created->modal = request.look.modal;
                created->position = request.look.frame.LeftTop();
                Uint32 flags = SDL_WINDOW_HIDDEN;
                // SDL has no separate zoom control: a window of fixed size offers none.
                if (request.look.resizable)
                    flags |= SDL_WINDOW_RESIZABLE;
                // The window is exactly as large as the surface it shows.
                std::shared_ptr<Surface> surface = SurfaceOf(request.id);
                if (surface == nullptr)
                    break;  // destroyed meanwhile
                created->window = SDL_CreateWindow(
                    request.look.title.String(), Coordinate(created->position.x),
                    Coordinate(created->position.y), std::max(1, int(surface->Width())),
                    std::max(1, int(surface->Height())), flags);
                if (created->window == nullptr)
                    std::fprintf(stderr, "SdlDisplay: cannot create a window: %s\n", SDL_GetError());
                else
                    created->sdlId = SDL_GetWindowID(created->window);
                // A modal window closes through its buttons; minimised, it would
                // leave the window under it blocked out of sight.
                if (!request.look.closable)
                    OfferNoCloseBox(created->window, request.look.resizable, request.look.zoomable,
                                    !request.look.modal);
                ApplyIcon(created->window);
                fNatives.push_back(std::move(created));
                break;
            }
            case Request::kDestroy:
                if (native != nullptr) {
                    if (native->window != nullptr)
                        SDL_DestroyWindow(native->window);
                    fNatives.erase(std::find_if(fNatives.begin(), fNatives.end(),
                                                [native](const auto& n) { return n.get() == native; }));
                }
                break;
            case Request::kShow:
                if (native != nullptr)
                    native->wantShown = true;
                break;
            case Request::kHide:
                if (native != nullptr) {
                    native->wantShown = false;
                    if (native->mapped && native->window != nullptr)
                        SDL_HideWindow(native->window);
                    native->mapped = false;
                }
                break;
            case Request::kMove:
                if (native != nullptr) {
                    const BPoint from = native->position;
                    native->position = request.point;
                    if (native->window != nullptr) {
                        native->movePending = true;
                        native->movedFrom = from;
                        SDL_SetWindowPosition(native->window, Coordinate(request.point.x),
                                              Coordinate(request.point.y));
                    }
                }
                break;
            case Request::kTitle:
                if (native != nullptr && native->window != nullptr)
                    SDL_SetWindowTitle(native->window, request.title.String());
                break;
            case Request::kClipboard:
                SDL_SetClipboardText(request.title.String());
                break;
        }
    }
}

void SdlDisplay::RunPresents()
{
    std::vector<PendingPresent> presents;
    {
        std::lock_guard<std::mutex> guard(fRequestMutex);
        presents.swap(fPresents);
    }
    for (const PendingPresent& pending : presents) {
        Native* native = FindNative(pending.id);
        if (native == nullptr || native->window == nullptr || !native->wantShown)
            continue;
        if (!native->mapped) {
            // The first frame after Show always covers the whole window.
            MapNow(*native);
            continue;
        }
        PresentNow(*native, pending.rects);
    }
}

void SdlDisplay::MapNow(Native& native)
{
    if (native.modal) {
        // Marks the dialog as transient for the window it belongs to, so a window
        // manager keeps it above; the input rule itself is the toolkit's.
        WindowId parent = 0;
        for (const WindowInfo& info : Windows()) {
            if (info.shown && !info.modal && info.id != native.id)
                parent = info.id;
        }
        if (Native* owner = FindNative(parent); owner != nullptr && owner->window != nullptr)
            SDL_SetWindowModalFor(native.window, owner->window);
    }
    SDL_ShowWindow(native.window);
    native.mapped = true;
    // A window manager may place a window where it likes while mapping it; only a
    // move after the mapping lands the client area where asked.
    int x = Coordinate(native.position.x);
    int y = Coordinate(native.position.y);
    int nowX = 0, nowY = 0;
    SDL_GetWindowPosition(native.window, &nowX, &nowY);
    if (nowX != x || nowY != y) {
        native.movePending = true;
        native.movedFrom = BPoint(float(nowX), float(nowY));
        SDL_SetWindowPosition(native.window, x, y);
    }
    if (native.modal)
        SDL_RaiseWindow(native.window);
    UpdateScreenFrame(&native);
    std::shared_ptr<Surface> surface = SurfaceOf(native.id);
    if (surface != nullptr)
        PresentNow(native, {surface->Bounds()});
}

void SdlDisplay::PresentNow(Native& native, const std::vector<BRect>& rects)
{
    std::shared_ptr<Surface> source = SurfaceOf(native.id);
    SDL_Surface* target = SDL_GetWindowSurface(native.window);
    if (source == nullptr || target == nullptr)
        return;
    SDL_Rect out[8];
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(source->Mutex());
        int width = std::min(source->Width(), target->w);
        int height = std::min(source->Height(), target->h);
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
            return;
        // The surface is 0xAARRGGBB; on a 32-bit window surface that is the very
        // layout, and the alpha byte is ignored.
        bool sameLayout = target->format->format == SDL_PIXELFORMAT_ARGB8888
            || target->format->format == SDL_PIXELFORMAT_RGB888;
        for (const BRect& rect : rects) {
            if (count == 8)
                break;
            SDL_Rect area = PixelRect(rect, width, height);
            if (area.w == 0)
                continue;
            const uint32* from = source->Bits() + size_t(area.y) * size_t(source->Width()) + size_t(area.x);
            uint8* to = static_cast<uint8*>(target->pixels) + size_t(area.y) * size_t(target->pitch)
                + size_t(area.x) * target->format->BytesPerPixel;
            if (sameLayout) {
                for (int row = 0; row < area.h; row++)
                    std::memcpy(to + size_t(row) * size_t(target->pitch),
                                from + size_t(row) * size_t(source->Width()), size_t(area.w) * 4);
            } else {
                SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_ARGB8888, from, source->BytesPerRow(),
                                  target->format->format, to, target->pitch);
            }
            out[count++] = area;
        }
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
    }
    if (count == 0)
        return;
    SDL_UpdateWindowSurfaceRects(native.window, out, count);
    if (fObserver) {
        PresentNote note;
        note.window = native.id;
        if (native.pressNs >= 0) {
            note.sincePressNs = NowNs() - native.pressNs;
            native.pressNs = -1;
        }
        fObserver(note);
    }
}

void SdlDisplay::RaiseModal()
{
    // Input for a window under a modal one was dropped: show the user which
    // window holds it.
    Native* modal = FindNative(ActiveWindow());
    if (modal != nullptr && modal->modal && modal->mapped)
        SDL_RaiseWindow(modal->window);
}

void SdlDisplay::WaitAndDispatch()
{
    // Requests queued before the loop came here would otherwise wait for the next event.
    RunRequests();
    RunPresents();
    EnsureWakeTarget();
    SDL_Event event;
    if (SDL_WaitEvent(&event)) {
        HandleEvent(&event);
        while (SDL_PollEvent(&event))
            HandleEvent(&event);
    }
    RunRequests();
    RunPresents();
}

void SdlDisplay::HandleEvent(const void* raw)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    if (event.type == fWakeEvent) {
        fWakeQueued.store(false);
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            // SIGTERM, SIGINT and the session's end: the normal quit request.
            if (be_app != nullptr)
                be_app->PostMessage(B_QUIT_REQUESTED);
            break;

        case SDL_DISPLAYEVENT:
            UpdateScreenFrame(nullptr);
            break;

        case SDL_WINDOWEVENT: {
            Native* native = FindNativeBySdlId(event.window.windowID);
            if (native == nullptr)
                break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: {
                    BMessage quit(B_QUIT_REQUESTED);
                    if (!DeliverInput(native->id, &quit))
                        RaiseModal();
                    break;
                }
                case SDL_WINDOWEVENT_MOVED: {
                    BPoint where(float(event.window.data1), float(event.window.data2));
                    bool asked = where == native->position;
                    bool stale = native->movePending && !asked && where == native->movedFrom;
                    native->movePending = false;
                    // A report of an older position is not the user's doing.
                    if (!asked && !stale) {
                        native->position = where;
                        NoteNativeMove(native->id, where);
                    }
                    UpdateScreenFrame(native);
                    break;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                    if (native->mapped)
                        SDL_UpdateWindowSurface(native->window);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The window surface is made anew; fill it whole.
                    if (native->mapped) {
                        if (std::shared_ptr<Surface> surface = SurfaceOf(native->id))
                            PresentNow(*native, {surface->Bounds()});
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    RaiseWindow(native->id);
                    UpdateScreenFrame(native);
                    break;
                default:
                    break;
            }
            break;
        }

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down)
                fButtons |= ButtonBit(event.button.button);
            else
                fButtons &= ~ButtonBit(event.button.button);
            Native* native = FindNativeBySdlId(event.button.windowID);
            if (native == nullptr)
                break;
            BMessage message(down ? B_MOUSE_DOWN : B_MOUSE_UP);
            message.AddPoint("where", BPoint(float(event.button.x), float(event.button.y)));
            message.AddInt32("buttons", int32(fButtons));
            message.AddInt32("modifiers", int32(Modifiers(SDL_GetModState())));
            if (down) {
                // SDL counts clicks by window coordinates alone, so presses on two
                // windows could make a double click.
                int32 clicks = native->id == fLastDownWindow ? int32(event.button.clicks) : 1;
                fLastDownWindow = native->id;
                message.AddInt32("clicks", clicks);
            }
            int64_t now = NowNs();
            if (DeliverInput(native->id, &message)) {
                if (down) {
                    RaiseWindow(native->id);
                    native->pressNs = now;
                }
            } else if (down) {
                RaiseModal();
            }
            break;
        }

        case SDL_MOUSEMOTION: {
            Native* native = FindNativeBySdlId(event.motion.windowID);
            if (native == nullptr)
                break;
            BMessage message(B_MOUSE_MOVED);
            message.AddPoint("where", BPoint(float(event.motion.x), float(event.motion.y)));
            message.AddInt32("buttons", int32(fButtons));
            message.AddInt32("modifiers", int32(Modifiers(SDL_GetModState())));
            DeliverInput(native->id, &message);
            break;
        }

        case SDL_KEYDOWN: {
            SDL_Keycode key = event.key.keysym.sym;
            Uint16 mod = event.key.keysym.mod;
            fLastKeycode = int32(key);
            fDropNextText = false;
            char bytes[2] = {0, 0};
            if (uint8 byte = KeyByte(key); byte != 0) {
                // SDL sends no text for these keys.
                bytes[0] = char(byte);
            } else if ((mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0 && key > ' ' && key < 0x7f) {
                // Ctrl + key is a shortcut; SDL sends no text for it (or, for a
                // digit, text that would type the digit as well).
                bytes[0] = char(key);
                fDropNextText = true;
                if (key == SDLK_v) {
                    // The window may paste now; fetch what the desktop holds first.
                    if (char* text = SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr) {
                        Display::SetClipboardText(text);
                        SDL_free(text);
                    }
                }
            } else {
                break;  // the text, if any, follows as SDL_TEXTINPUT
            }
            BMessage message(B_KEY_DOWN);
            message.AddString("bytes", bytes);
            message.AddInt32("modifiers", int32(Modifiers(mod)));
            message.AddInt32("raw_char", int32(uint8(bytes[0] >= 'A' && bytes[0] <= 'Z' ? bytes[0] - 'A' + 'a' : bytes[0])));
            Native* native = FindNativeBySdlId(event.key.windowID);
            DeliverInput(native != nullptr ? native->id : ActiveWindow(), &message);
            break;
        }

        case SDL_TEXTINPUT: {
            // Text after a shortcut is the shortcut's own only while Ctrl is still
            // down; a composed character that follows later is typed.
            bool drop = fDropNextText && (SDL_GetModState() & KMOD_CTRL) != 0;
            fDropNextText = false;
            if (drop)
                break;
            Native* native = FindNativeBySdlId(event.text.windowID);
            WindowId target = native != nullptr ? native->id : ActiveWindow();
            uint32 modifiers = Modifiers(SDL_GetModState());
            std::string_view text(event.text.text, strnlen(event.text.text, sizeof event.text.text));
            for (size_t offset = 0; offset < text.size();) {
                size_t length = utf8::SequenceLength(text, offset);
                std::string character(text.substr(offset, length));
                offset += length;
                if (!utf8::IsValid(character) || uint8(character[0]) < ' ')
                    continue;
                int32 raw = fLastKeycode > 0 && fLastKeycode < 0x80 ? fLastKeycode : 0;
                if (raw == 0 && uint8(character[0]) < 0x80)
                    raw = uint8(character[0]);
                if (raw >= 'A' && raw <= 'Z')
                    raw += 'a' - 'A';
                BMessage message(B_KEY_DOWN);
                message.AddString("bytes", character.c_str());
                message.AddInt32("modifiers", int32(modifiers));
                message.AddInt32("raw_char", raw);
                DeliverInput(target, &message);
            }
            break;
        }

        default:
            break;
    }
}

std::unique_ptr<SdlDisplay> CreateSdlDisplay(const char* program)
{
    // Every window draws text, and finding and loading the fonts takes about as
    // long as SDL needs to start: let the two overlap.
    std::thread fonts([] { FontEngine::Default().RequireFonts(); });
    BString error;
    std::unique_ptr<SdlDisplay> display = SdlDisplay::Open(&error);
    fonts.join();
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open a display: %s\n", program != nullptr ? program : "",
                     error.String());
        return nullptr;
    }
    return display;
}
