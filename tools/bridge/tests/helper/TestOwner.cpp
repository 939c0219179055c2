// A desktop program for the bridge's tests, written on plain XCB so that it
// shares no code with the bridge: it owns CLIPBOARD and offers a text, with
// a password manager's hint if asked; or owns it and never answers; or
// copies, hands its clipboard to the clipboard manager by SAVE_TARGETS and
// exits as a closing program does.
//
//   vorbix-bridge-test-owner offer TEXT [secret]
//   vorbix-bridge-test-owner silent
//   vorbix-bridge-test-owner slow TEXT      (as offer, each answer 1.5 s late, within the bridge's patience)
//   vorbix-bridge-test-owner save TEXT      (status 0 when the manager kept it)
#include "SelectionAnswer.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* connection;
xcb_window_t window;

xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// The next event, or null when none came within the time left.
xcb_generic_event_t* WaitEvent(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return event;
        if (xcb_connection_has_error(connection))
            return nullptr;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return nullptr;
        pollfd input{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&input, 1, static_cast<int>(left.count()));
    }
}

struct Offer {
    std::string text;
    bool secret = false;
    bool silent = false;
    bool slow = false;
};

void Answer(const xcb_selection_request_event_t& request, const Offer& offer)
{
    if (offer.slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const xcb_atom_t targets = Atom("TARGETS"), utf8 = Atom("UTF8_STRING"), hint = Atom("x-kde-passwordManagerHint");
    xcb_atom_t property = request.property;
    if (request.target == targets) {
        std::vector<xcb_atom_t> list = {targets, utf8};
        if (offer.secret)
            list.push_back(hint);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(list.size()), list.data());
    } else if (request.target == utf8) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                            static_cast<uint32_t>(offer.text.size()), offer.text.data());
    } else if (request.target == hint && offer.secret) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_STRING, 8, 6,
                            "secret");
    } else {
        property = XCB_NONE;
    }
    SendSelectionNotify(connection, request, property);
    xcb_flush(connection);
}

// Serves until the selection is lost, the time is up, or (when saving) the
// manager's answer arrives: 0 saved, 1 refused or no answer, 2 lost.
int Serve(const Offer& offer, bool saving, std::chrono::seconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (xcb_generic_event_t* event = WaitEvent(deadline)) {
        const uint8_t type = event->response_type & 0x7f;
        int result = -1;
        if (type == XCB_SELECTION_REQUEST && !offer.silent)
            Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event), offer);
        else if (type == XCB_SELECTION_CLEAR && !saving)
            result = 2;
        else if (type == XCB_SELECTION_NOTIFY && saving)
            result = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_NONE ? 0 : 1;
        std::free(event);
        if (result >= 0)
            return result;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "offer" && mode != "silent" && mode != "save" && mode != "slow") {
        std::fprintf(stderr, "usage: vorbix-bridge-test-owner offer TEXT [secret] | silent | slow TEXT | save TEXT\n");
        return 64;
    }
    Offer offer;
    offer.text = argc > 2 ? argv[2] : "";
    offer.secret = argc > 3 && std::strcmp(argv[3], "secret") == 0;
    offer.silent = mode == "silent";
    offer.slow = mode == "slow";

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "vorbix-bridge-test-owner: no display\n");
        return 69;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, Atom("CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::printf("owning\n");
    std::fflush(stdout);

    int status = 0;
    if (mode == "save") {
        xcb_convert_selection(connection, window, Atom("CLIPBOARD_MANAGER"), Atom("SAVE_TARGETS"), Atom("_TEST_SAVE"),
                              XCB_CURRENT_TIME);
        xcb_flush(connection);
        status = Serve(offer, true, std::chrono::seconds(10));
        std::printf(status == 0 ? "saved\n" : "not saved\n");
    } else {
        Serve(offer, false, std::chrono::seconds(60));
    }
    xcb_disconnect(connection);
    return status;
}
