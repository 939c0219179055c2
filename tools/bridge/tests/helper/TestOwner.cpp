// A desktop program for the bridge's tests, written on plain XCB so that it
// shares no code with the bridge: it owns CLIPBOARD and offers a text, with
// a password manager's hint if asked; or several formats; or owns it and
// never answers; or copies, hands its clipboard to the clipboard manager by
// SAVE_TARGETS and exits as a closing program does.
//
//   vorbix-bridge-test-owner offer TEXT [HINT]  UTF8_STRING, and the hint with
//                                               that value (-refuse: refused;
//                                               -silent: never answered)
//   vorbix-bridge-test-owner formats TYPE VALUE...
//                                               targets in that order, each
//                                               VALUE a TEXT, @FILE (its bytes),
//                                               -refuse, -silent, or -trickle (a
//                                               byte per chunk every 20 ms,
//                                               without end)
//   vorbix-bridge-test-owner silent
//   vorbix-bridge-test-owner save TEXT          (status 0 when the manager kept it)
// Answers larger than one request go by INCR. In formats mode each answer
// sent whole prints "sent TYPE MILLISECONDS", the time on the monotonic clock.
#include "SelectionAnswer.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* connection;
xcb_window_t window;
std::size_t chunkBytes = 64 * 1024;

xcb_atom_t Atom(const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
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

enum class Behaviour { Send, Refuse, Silent, Trickle };

struct Format {
    std::string type;
    xcb_atom_t atom = XCB_NONE;
    std::string bytes;
    Behaviour behaviour = Behaviour::Send;
};

// An answer going by INCR, one chunk each time the requestor deletes it.
struct Incremental {
    xcb_window_t requestor;
    xcb_atom_t property;
    const Format* format;
    std::size_t offset = 0;
};

std::vector<Format> formats;
std::list<Incremental> sending;
bool silent = false;
bool reportSends = false;

void Sent(const Format& format)
{
    if (!reportSends)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("sent %s %.3f\n", format.type.c_str(), std::chrono::duration<double, std::milli>(now).count());
    std::fflush(stdout);
}

void Put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, std::size_t length, const char* bytes)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, static_cast<uint32_t>(length),
                        bytes);
}

// Starts an answer: whole when it fits one request, else by INCR.
xcb_atom_t AnswerFormat(const xcb_selection_request_event_t& request, const Format& format)
{
    if (format.behaviour == Behaviour::Refuse)
        return XCB_NONE;
    if (format.behaviour == Behaviour::Send && format.bytes.size() <= chunkBytes) {
        Put(request.requestor, request.property, format.atom, format.bytes.size(), format.bytes.data());
        Sent(format);
        return request.property;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t lowerBound = static_cast<uint32_t>(format.bytes.size());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property, Atom("INCR"), 32, 1,
                        &lowerBound);
    sending.push_back({request.requestor, request.property, &format});
    return request.property;
}

void Answer(const xcb_selection_request_event_t& request)
{
    xcb_atom_t property = request.property;
    auto format =
        std::find_if(formats.begin(), formats.end(), [&](const Format& each) { return each.atom == request.target; });
    if (request.target == Atom("TARGETS")) {
        std::vector<xcb_atom_t> list = {Atom("TARGETS")};
        for (const Format& each : formats)
            list.push_back(each.atom);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(list.size()), list.data());
    } else if (format == formats.end()) {
        property = XCB_NONE;
    } else if (format->behaviour == Behaviour::Silent) {
        return;
    } else {
        property = AnswerFormat(request, *format);
    }
    SendSelectionNotify(connection, request, property);
    xcb_flush(connection);
}

// The requestor deleted an INCR property: the next chunk, the empty one
// that ends the answer, or (trickling) one more byte.
void NextChunk(const xcb_property_notify_event_t& event)
{
    auto transfer = std::find_if(sending.begin(), sending.end(), [&](const Incremental& each) {
        return each.requestor == event.window && each.property == event.atom;
    });
    if (transfer == sending.end() || event.state != XCB_PROPERTY_DELETE)
        return;
    const Format& format = *transfer->format;
    if (format.behaviour == Behaviour::Trickle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Put(transfer->requestor, transfer->property, format.atom, 1, "x");
    } else {
        const std::size_t piece = std::min(chunkBytes, format.bytes.size() - transfer->offset);
        Put(transfer->requestor, transfer->property, format.atom, piece, format.bytes.data() + transfer->offset);
        transfer->offset += piece;
        if (piece == 0) {
            sending.erase(transfer);
            Sent(format);
        }
    }
    xcb_flush(connection);
}

// Serves until the selection is lost, the time is up, or (when saving) the
// manager's answer arrives: 0 saved, 1 refused or no answer, 2 lost.
int Serve(bool saving, std::chrono::seconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (xcb_generic_event_t* event = WaitEvent(deadline)) {
        const uint8_t type = event->response_type & 0x7f;
        int result = -1;
        if (type == XCB_SELECTION_REQUEST && !silent)
            Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
        else if (type == XCB_PROPERTY_NOTIFY)
            NextChunk(*reinterpret_cast<xcb_property_notify_event_t*>(event));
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

// One target and its value from the command line; false when it does not read.
bool AddFormat(const std::string& type, const std::string& value)
{
    Format format;
    format.type = type;
    if (value == "-refuse")
        format.behaviour = Behaviour::Refuse;
    else if (value == "-silent")
        format.behaviour = Behaviour::Silent;
    else if (value == "-trickle")
        format.behaviour = Behaviour::Trickle;
    else if (value.starts_with("@")) {
        std::ifstream file(value.substr(1), std::ios::binary);
        if (!file)
            return false;
        format.bytes.assign(std::istreambuf_iterator<char>(file), {});
    } else {
        format.bytes = value;
    }
    formats.push_back(std::move(format));
    return true;
}

bool ReadArguments(const std::string& mode, int argc, char** argv)
{
    if (mode == "silent") {
        silent = true;
        return argc == 2;
    }
    if (mode == "offer" || mode == "save") {
        if (argc < 3 || argc > (mode == "offer" ? 4 : 3))
            return false;
        AddFormat("UTF8_STRING", argv[2]);
        return argc == 3 || AddFormat("x-kde-passwordManagerHint", argv[3]);
    }
    if (mode != "formats" || argc < 4 || argc % 2 != 0)
        return false;
    reportSends = true;
    for (int index = 2; index + 1 < argc; index += 2)
        if (!AddFormat(argv[index], argv[index + 1]))
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!ReadArguments(mode, argc, argv)) {
        std::fprintf(stderr, "usage: vorbix-bridge-test-owner offer TEXT [HINT] | formats TYPE VALUE... | silent | "
                             "save TEXT\n");
        return 64;
    }

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "vorbix-bridge-test-owner: no display\n");
        return 69;
    }
    chunkBytes = std::min<std::size_t>(chunkBytes, xcb_get_maximum_request_length(connection) * 4 - 64);
    for (Format& format : formats)
        format.atom = Atom(format.type);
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
        status = Serve(true, std::chrono::seconds(10));
        std::printf(status == 0 ? "saved\n" : "not saved\n");
    } else {
        Serve(false, std::chrono::seconds(60));
    }
    xcb_disconnect(connection);
    return status;
}
