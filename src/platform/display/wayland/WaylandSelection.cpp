// The clipboard (wl_data_device) and the primary selection
// (zwp_primary_selection_device_v1): what we offer goes out as text, and what
// another program offers is read just before a window may paste it.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "display/wayland/WaylandNative.h"

namespace {

// Best first: the index is the rank Better compares. The first two are also the types we offer,
// and the first is the one asked of a primary selection, so the order matters beyond Better.
constexpr const char* kTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};

// The better of the two for text, by the order of kTypes.
bool Better(const std::string& candidate, const std::string& held)
{
    // A type not in the table ranks 5, behind every known one. The empty string of a new offer
    // ranks there too, so the first known type replaces it while an unknown one never does.
    auto rank = [](const std::string& type) {
        for (size_t index = 0; index < std::size(kTypes); index++) {
            if (type == kTypes[index])
                return int(index);
        }
        return int(std::size(kTypes));
    };
    return rank(candidate) < rank(held) && rank(candidate) < int(std::size(kTypes));
}

// Reads what the other program writes until it closes its end, a megabyte at
// most, waiting no longer than a second for each piece: a program that hangs
// costs the paste, not the game.
BString ReadAll(int fd)
{
    constexpr size_t kMost = 1 << 20;
    std::string text;
    char chunk[4096];
    for (;;) {
        // Polling before each read is what bounds the wait. A writer that closes its end also
        // wakes the poll, and the read then returns 0, which ends the loop.
        pollfd waiting = {fd, POLLIN, 0};
        int ready = poll(&waiting, 1, 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means a second passed with nothing to read. What arrived before that is still
        // returned.
        if (ready <= 0)
            break;
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        text.append(chunk, size_t(got));
        if (text.size() > kMost)
            break;
    }
    // The descriptor is the caller's no longer: every way out of the loop comes through here.
    close(fd);
    return BString(text.c_str());
}

// Writes the whole text and closes the descriptor, which it takes over. The close is also what
// tells the reader that the text is complete, so it happens after an error or for an empty text
// too.
void WriteAll(int fd, const BString& text)
{
    const char* bytes = text.String();
    size_t left = size_t(text.Length());
    while (left > 0) {
        ssize_t written = write(fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        // A pipe may take only part of what it is given, so the next write goes on from where this
        // one stopped.
        bytes += written;
        left -= size_t(written);
    }
    close(fd);
}

}  // namespace

// Makes the seat's clipboard and primary selection devices and listens to them. The seat and the
// managers must be bound before; without a device the Offer methods return early. The listeners
// are static because libwayland keeps their address, and they get this display as their data, so
// it has to outlive the devices.
void WaylandDisplay::StartSelections()
{
    Connection& wl = *fWl;
    if (wl.seat == nullptr)
        return;
    if (wl.dataManager != nullptr) {
        wl.dataDevice = wl_data_device_manager_get_data_device(wl.dataManager, wl.seat);
        static const wl_data_device_listener listener = {
            .data_offer =
                [](void* data, wl_data_device*, wl_data_offer* offer) {
                    auto* self = static_cast<WaylandDisplay*>(data);
                    // The offer waits here, its type still empty, while its type events come in. A
                    // later enter or selection event decides what becomes of it.
                    self->fWl->offers.push_back(Connection::Offer{offer, ""});
                    static const wl_data_offer_listener offerListener = {
                        .offer =
                            [](void* data, wl_data_offer* offer, const char* type) {
                                auto* self = static_cast<WaylandDisplay*>(data);
                                for (Connection::Offer& each : self->fWl->offers) {
                                    // Keeps the best type whatever order they come in: text/plain
                                    // (2) gives way to UTF8_STRING (1), and a STRING (4) after
                                    // that changes nothing.
                                    if (each.offer == offer && type != nullptr && Better(type, each.type))
                                        each.type = type;
                                }
                            },
                        .source_actions = [](void*, wl_data_offer*, uint32_t) {},
                        .action = [](void*, wl_data_offer*, uint32_t) {},
                    };
                    wl_data_offer_add_listener(offer, &offerListener, self);
                },
            // The game takes no drops.
            .enter =
                [](void* data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
                    auto* self = static_cast<WaylandDisplay*>(data);
                    // Out of the list before it is destroyed, or the next selection event would
                    // destroy it a second time.
                    std::erase_if(self->fWl->offers,
                                  [offer](const Connection::Offer& each) { return each.offer == offer; });
                    if (offer != nullptr)
                        wl_data_offer_destroy(offer);
                },
            .leave = [](void*, wl_data_device*) {},
            .motion = [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
            .drop = [](void*, wl_data_device*) {},
            .selection =
                [](void* data, wl_data_device*, wl_data_offer* offer) {
                    auto* self = static_cast<WaylandDisplay*>(data);
                    Connection& wl = *self->fWl;
                    // The selection owns its offer until the next one replaces it. The same offer
                    // named again must not be destroyed here.
                    if (wl.selection.offer != nullptr && wl.selection.offer != offer)
                        wl_data_offer_destroy(wl.selection.offer);
                    wl.selection = Connection::Offer{};
                    // Offers announced before and never selected go with it.
                    for (Connection::Offer& each : wl.offers) {
                        // A null offer, sent when nothing is selected, matches no entry: all are
                        // destroyed and the selection stays empty.
                        if (each.offer == offer)
                            wl.selection = each;
                        else
                            wl_data_offer_destroy(each.offer);
                    }
                    wl.offers.clear();
                },
        };
        wl_data_device_add_listener(wl.dataDevice, &listener, this);
    }
#ifdef RUXEL_HAVE_PRIMARY_SELECTION
    if (wl.primaryManager != nullptr) {
        wl.primaryDevice = zwp_primary_selection_device_manager_v1_get_device(wl.primaryManager, wl.seat);
        static const zwp_primary_selection_device_v1_listener listener = {
            .data_offer =
                [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
                    // Every text program offers UTF-8; the types are not looked at.
                    static_cast<WaylandDisplay*>(data)->fWl->primaryOffers.push_back(offer);
                },
            .selection =
                [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
                    Connection& wl = *static_cast<WaylandDisplay*>(data)->fWl;
                    // Ownership goes as for the clipboard: the old offer is destroyed, the named
                    // one kept, and the others that were waiting are dropped.
                    if (wl.primaryOffer != nullptr && wl.primaryOffer != offer)
                        zwp_primary_selection_offer_v1_destroy(wl.primaryOffer);
                    wl.primaryOffer = nullptr;
                    for (zwp_primary_selection_offer_v1* each : wl.primaryOffers) {
                        if (each == offer)
                            wl.primaryOffer = each;
                        else
                            zwp_primary_selection_offer_v1_destroy(each);
                    }
                    wl.primaryOffers.clear();
                },
        };
        zwp_primary_selection_device_v1_add_listener(wl.primaryDevice, &listener, this);
    }
#endif
}

// Makes the text the clipboard's selection, in place of any source we had. Nothing is sent now:
// the source stays alive and writes the text each time a program asks for it.
void WaylandDisplay::OfferClipboard(const BString& text)
{
    Connection& wl = *fWl;
    if (wl.dataManager == nullptr || wl.dataDevice == nullptr)
        return;
    if (wl.source != nullptr)
        wl_data_source_destroy(wl.source);
    // Kept in the connection, as the send event reads it long after this call has returned.
    wl.clipboardText = text;
    wl.source = wl_data_device_manager_create_data_source(wl.dataManager);
    static const wl_data_source_listener listener = {
        .target = [](void*, wl_data_source*, const char*) {},
        .send =
            [](void* data, wl_data_source*, const char*, int32_t fd) {
                WriteAll(fd, static_cast<WaylandDisplay*>(data)->fWl->clipboardText);
            },
        .cancelled =
            [](void* data, wl_data_source* source) {
                Connection& wl = *static_cast<WaylandDisplay*>(data)->fWl;
                wl_data_source_destroy(source);
                // Another program has taken the clipboard. Clearing the source lets FetchClipboard
                // read from others again; a newer source of ours is left alone.
                if (wl.source == source)
                    wl.source = nullptr;
            },
        .dnd_drop_performed = [](void*, wl_data_source*) {},
        .dnd_finished = [](void*, wl_data_source*) {},
        .action = [](void*, wl_data_source*, uint32_t) {},
    };
    wl_data_source_add_listener(wl.source, &listener, this);
    wl_data_source_offer(wl.source, kTypes[0]);
    wl_data_source_offer(wl.source, kTypes[1]);
    // The compositor wants the serial of an input event as proof that the user acted, and may
    // ignore a request whose serial is too old.
    wl_data_device_set_selection(wl.dataDevice, wl.source, wl.inputSerial);
}

// The same steps as OfferClipboard, with a text and a source of its own, so the two selections
// never replace each other. Does nothing in a build without the protocol.
void WaylandDisplay::OfferPrimarySelection(const BString& text)
{
#ifdef RUXEL_HAVE_PRIMARY_SELECTION
    Connection& wl = *fWl;
    if (wl.primaryManager == nullptr || wl.primaryDevice == nullptr)
        return;
    if (wl.primarySource != nullptr)
        zwp_primary_selection_source_v1_destroy(wl.primarySource);
    wl.primaryText = text;
    wl.primarySource = zwp_primary_selection_device_manager_v1_create_source(wl.primaryManager);
    static const zwp_primary_selection_source_v1_listener listener = {
        .send =
            [](void* data, zwp_primary_selection_source_v1*, const char*, int32_t fd) {
                WriteAll(fd, static_cast<WaylandDisplay*>(data)->fWl->primaryText);
            },
        .cancelled =
            [](void* data, zwp_primary_selection_source_v1* source) {
                Connection& wl = *static_cast<WaylandDisplay*>(data)->fWl;
                zwp_primary_selection_source_v1_destroy(source);
                // While this is set, FetchPrimarySelection takes the selection for ours and reads
                // nothing.
                if (wl.primarySource == source)
                    wl.primarySource = nullptr;
            },
    };
    zwp_primary_selection_source_v1_add_listener(wl.primarySource, &listener, this);
    zwp_primary_selection_source_v1_offer(wl.primarySource, kTypes[0]);
    zwp_primary_selection_source_v1_offer(wl.primarySource, kTypes[1]);
    zwp_primary_selection_device_v1_set_selection(wl.primaryDevice, wl.primarySource, wl.inputSerial);
#else
    (void)text;
#endif
}

// Brings the base's clipboard text up to date from another program's offer. It blocks while the
// text comes in, and leaves the old text as it is where there is no offer with a known text type
// or no pipe.
void WaylandDisplay::FetchClipboard()
{
    Connection& wl = *fWl;
    // While ours is the selection, the base holds it already; asking the
    // compositor would have it ask us, and we would wait for ourselves.
    if (wl.source != nullptr || wl.selection.offer == nullptr || wl.selection.type.empty())
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    wl_data_offer_receive(wl.selection.offer, wl.selection.type.c_str(), ends[1]);
    // libwayland sends a duplicate of the descriptor. Our own write end must be closed, or the
    // read would never see the end of the text.
    close(ends[1]);
    // The request is only queued until now; unflushed, the other program would never hear of it
    // and the read would wait out its second.
    wl_display_flush(wl.display);
    Display::SetClipboardText(ReadAll(ends[0]).String());
}

void WaylandDisplay::FetchPrimarySelection()
{
#ifdef RUXEL_HAVE_PRIMARY_SELECTION
    Connection& wl = *fWl;
    // Our own text is not read back, for the same reason as in FetchClipboard.
    if (wl.primarySource != nullptr || wl.primaryOffer == nullptr)
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    // No type was recorded for this offer, so the preferred one is asked for outright.
    zwp_primary_selection_offer_v1_receive(wl.primaryOffer, kTypes[0], ends[1]);
    close(ends[1]);
    wl_display_flush(wl.display);
    Display::SetPrimarySelectionText(ReadAll(ends[0]).String());
#endif
}
