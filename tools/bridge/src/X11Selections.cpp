// The X11 backend's connection: its window, its atoms, one bridge per
// display, owner changes through XFixes, and the ownership of selections.
#include "X11Selections.h"

#include "Log.h"
#include "SupersededFetches.h"
#include "TransferDeadlines.h"

#include <algorithm>
#include <cstring>
#include <poll.h>

namespace bridge {
namespace {

// QuitX11Bridge sends a client message of this type and OnClientMessage compares against it, so
// both sides must use the same name.
constexpr const char* QuitMessage = "_VORBIX_BRIDGE_QUIT";
constexpr const char* TimeProperty = "_VORBIX_BRIDGE_TIME";

// Start claims this selection and QuitX11Bridge looks for its owner, so both must build the name
// here. Screen 0 gives _VORBIX_BRIDGE_S0 and screen 1 gives _VORBIX_BRIDGE_S1, which lets each
// screen of a display have its own bridge.
std::string InstanceSelectionName(int screenNumber) { return "_VORBIX_BRIDGE_S" + std::to_string(screenNumber); }

// The screens come as a list that can only be walked, so the number is counted off along it. A
// number past the last screen gives null.
xcb_screen_t* ScreenOf(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; screens.rem; ++index, xcb_screen_next(&screens))
        if (index == screenNumber)
            return screens.data;
    return nullptr;
}

// The 0 tells the server to create the atom if it does not exist yet, so XCB_NONE here means the
// request failed, not that the name is new. Each call costs a round trip; InternAtoms avoids that
// for the common names.
xcb_atom_t InternAtom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// XCB_NONE stands both for a selection without an owner and for a reply that did not come.
xcb_window_t OwnerOf(xcb_connection_t* connection, xcb_atom_t selection)
{
    XcbPointer<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : XCB_NONE;
}

// XFixes expects a client to tell its version before it uses other requests of the extension, so
// this must run before a selection is watched. The event base is chosen by the server and differs
// between servers, so XFixes events are recognised by adding it to their number.
bool EnableXFixes(xcb_connection_t* connection, std::uint8_t& eventBase)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return false;
    XcbPointer<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    eventBase = extension->first_event;
    return version != nullptr;
}

// A new owner, an owner's destroyed window and an owner's closed connection are three separate
// events. Without the last two, a selection emptied because its program ended would go unnoticed.
constexpr std::uint32_t OwnerEvents = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;

}  // namespace

const char* SelectionName(Selection selection) { return selection == Selection::Primary ? "PRIMARY" : "CLIPBOARD"; }

X11Selections::X11Selections(xcb_connection_t* connection, int screenNumber, SelectionListener& listener)
    : connection(connection), screenNumber(screenNumber), listener(listener)
{
}

// Destroying the window makes the server give up the selections it owns, which is what
// QuitX11Bridge waits to see. The disconnect also runs for a broken connection, because XCB still
// holds memory for it.
X11Selections::~X11Selections()
{
    if (window != XCB_NONE && !xcb_connection_has_error(connection)) {
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
}

// Each step rests on the one before: the atoms are needed for the instance check, the window for
// the server's time, and that time for taking selections. On any result but Started the caller
// drops the object, and the destructor undoes what was set up.
X11Start X11Selections::Start(const X11Options& options, std::string& message)
{
    xcb_screen_t* screen = ScreenOf(connection, screenNumber);
    if (!screen) {
        message = "the display has no screen " + std::to_string(screenNumber);
        return X11Start::Failed;
    }
    if (!EnableXFixes(connection, xfixesEventBase)) {
        message = "the X server lacks the XFIXES extension";
        return X11Start::Failed;
    }
    root = screen->root;
    InternAtoms();
    instanceAtom = Atom(InstanceSelectionName(screenNumber));
    // This early look avoids making a window when a bridge already runs. It does not settle a race
    // between two starting bridges; TakeSelection below does, and a bridge that loses the
    // selection later ends through OnSelectionClear.
    if (OwnerOf(connection, instanceAtom) != XCB_NONE)
        return X11Start::AlreadyRunning;

    window = xcb_generate_id(connection);
    // The values must stand in the order of their mask bits, override-redirect before the event
    // mask. Property events on this window drive both ServerTime and the INCR chunks, so they have
    // to be selected before either is used.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    // The window is never mapped; it exists to own selections and to hold properties. An
    // input-only window must have depth 0, which is what the first XCB_COPY_FROM_PARENT passes.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const char title[] = "vorbix-bridge";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);

    // Whole chunks must fit one request, with room for its header.
    const std::size_t maxRequestBytes = std::size_t{xcb_get_maximum_request_length(connection)} * 4;
    // The server gives its limit in units of 4 bytes. With a limit of 65535 units, 262140 bytes
    // less 64 leaves chunks of 262076; with a larger limit, the cap of 262144 applies.
    chunkBytes = std::min<std::size_t>(256 * 1024, maxRequestBytes - 64);

    instanceSince = ServerTime();
    if (!TakeSelection(instanceAtom, instanceSince))
        return X11Start::AlreadyRunning;
    if (options.manageClipboard)
        TakeManagerSelection();
    // Watching starts after the bridge has its own selections, and reports changes from here on,
    // not who owns the clipboard already. PRIMARY changes arrive only if the option asks for them.
    xcb_xfixes_select_selection_input(connection, root, SelectionAtom(Selection::Clipboard), OwnerEvents);
    if (options.watchPrimary)
        xcb_xfixes_select_selection_input(connection, root, SelectionAtom(Selection::Primary), OwnerEvents);
    xcb_flush(connection);
    return X11Start::Started;
}

// ---- Atoms ----------------------------------------------------------------

// The atoms every run needs, asked for in one round trip.
void X11Selections::InternAtoms()
{
    // CLIPBOARD has to stay in this list: SelectionAtom and SelectionOf look it up with at(),
    // which throws instead of asking the server.
    const char* const names[] = {"CLIPBOARD", "CLIPBOARD_MANAGER", "MANAGER",     "TARGETS", "TIMESTAMP",
                                 "MULTIPLE",  "SAVE_TARGETS",      "UTF8_STRING", "TEXT",    "INCR",
                                 "NULL",      QuitMessage,         TimeProperty};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    // All requests are out before the first reply is awaited, and cookies and names share an
    // index. A name whose reply fails is left out of both maps, so Atom asks for it again when it
    // is needed.
    for (std::size_t index = 0; index < cookies.size(); ++index) {
        XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[index], nullptr));
        if (reply) {
            atoms[names[index]] = reply->atom;
            atomNames[reply->atom] = names[index];
        }
    }
}

// An atom stays valid while the server runs, so a known one is never asked for twice. A failure is
// not stored, and the next call tries again.
xcb_atom_t X11Selections::Atom(const std::string& name)
{
    if (auto known = atoms.find(name); known != atoms.end())
        return known->second;
    xcb_atom_t atom = InternAtom(connection, name);
    if (atom != XCB_NONE) {
        atoms[name] = atom;
        atomNames[atom] = name;
    }
    return atom;
}

std::string X11Selections::AtomName(xcb_atom_t atom) { return AtomNames({atom}).front(); }

// The names of atoms: those the bridge uses from what it keeps, the others
// asked for in one round trip and not kept, since the targets other programs
// make up come and go (empty for an atom the server does not know).
std::vector<std::string> X11Selections::AtomNames(const std::vector<xcb_atom_t>& list)
{
    // Cookies of known atoms stay zero and are never used: atomNames does not change between the
    // two loops, so both skip the same entries. The result has one name per atom, in the order of
    // the list.
    std::vector<xcb_get_atom_name_cookie_t> cookies(list.size());
    for (std::size_t index = 0; index < list.size(); ++index)
        if (!atomNames.contains(list[index]))
            cookies[index] = xcb_get_atom_name(connection, list[index]);
    std::vector<std::string> names;
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (auto known = atomNames.find(list[index]); known != atomNames.end()) {
            names.push_back(known->second);
            continue;
        }
        // The name in the reply has no terminating zero, so its length must be passed along.
        XcbPointer<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection, cookies[index], nullptr));
        names.push_back(
            reply ? std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                  : std::string());
    }
    return names;
}

xcb_atom_t X11Selections::SelectionAtom(Selection selection) const
{
    return selection == Selection::Primary ? xcb_atom_t{XCB_ATOM_PRIMARY} : atoms.at("CLIPBOARD");
}

std::optional<Selection> X11Selections::SelectionOf(xcb_atom_t atom) const
{
    if (atom == XCB_ATOM_PRIMARY)
        return Selection::Primary;
    if (atom == atoms.at("CLIPBOARD"))
        return Selection::Clipboard;
    return std::nullopt;
}

// The pointer leads into the slot itself and is valid until that slot is reset or replaced. Null
// means that the bridge does not own the selection, or that it is neither PRIMARY nor CLIPBOARD.
X11Selections::Owned* X11Selections::OwnedFor(xcb_atom_t selection)
{
    std::optional<Selection> which = SelectionOf(selection);
    if (!which || !owned[static_cast<int>(*which)])
        return nullptr;
    return &*owned[static_cast<int>(*which)];
}

// ---- Events ---------------------------------------------------------------

int X11Selections::EventDescriptor() const { return xcb_get_file_descriptor(connection); }

// Held events were taken off the connection before those still waiting there, so handing them out
// first keeps the server's order.
XcbEvent X11Selections::NextEvent()
{
    if (!heldEvents.empty()) {
        XcbEvent event = std::move(heldEvents.front());
        heldEvents.pop_front();
        return event;
    }
    return XcbEvent(xcb_poll_for_event(connection));
}

// A handler may call ServerTime, which can hold back more events; the loop runs until those are
// handled too. Requests queued by the handlers leave with the one flush at the end. False means
// that the connection is broken.
bool X11Selections::Dispatch()
{
    while (XcbEvent event = NextEvent())
        HandleEvent(*event);
    xcb_flush(connection);
    return xcb_connection_has_error(connection) == 0;
}

// The server's time now: the time stamp of a change to our own window. The
// wait has a limit, so that nothing can hold the bridge here; past it, the
// last time the server told is used.
xcb_timestamp_t X11Selections::ServerTime()
{
    const xcb_atom_t property = Atom(TimeProperty);
    // Appending zero bytes leaves the property as it was, yet the server still reports a change
    // with its time stamp.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    const Clock::time_point deadline = Clock::now() + TransferPatience;
    // This reads from the connection and not through NextEvent, which would hand back the very
    // events put aside below, over and over.
    while (XcbEvent event = WaitForEvent(connection, deadline)) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == window &&
            change->atom == property) {
            lastTime = change->time;
            return change->time;
        }
        // Events that arrive before the answer are kept for Dispatch. Own relies on this: an owner
        // change the server sent before the time stamp is among them when NewOwnerWaiting looks.
        heldEvents.push_back(std::move(event));
    }
    LogNote("the X server did not tell its time in time");
    return lastTime;
}

void X11Selections::HandleEvent(const xcb_generic_event_t& event)
{
    // The top bit marks events sent by another client with SendEvent, as owners do with
    // SelectionNotify: 159 less that bit is 31, the number of SelectionNotify. Without the mask
    // such answers would be missed.
    const std::uint8_t type = event.response_type & 0x7f;
    switch (type) {
    // Errors of requests whose reply nobody waits for arrive here as type 0. They are logged and
    // the bridge goes on.
    case 0:
        LogDetail("X error %d on request %d", reinterpret_cast<const xcb_generic_error_t&>(event).error_code,
                  reinterpret_cast<const xcb_generic_error_t&>(event).major_code);
        return;
    case XCB_SELECTION_REQUEST:
        return OnSelectionRequest(reinterpret_cast<const xcb_selection_request_event_t&>(event));
    case XCB_SELECTION_NOTIFY:
        return OnSelectionNotify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
    case XCB_SELECTION_CLEAR:
        return OnSelectionClear(reinterpret_cast<const xcb_selection_clear_event_t&>(event));
    case XCB_PROPERTY_NOTIFY:
        return OnPropertyNotify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
    case XCB_CLIENT_MESSAGE:
        return OnClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
    default:
        // The event base is known only at run time, so this type cannot be a case label.
        if (type == xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY)
            OnOwnerChange(reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event));
    }
}

void X11Selections::OnSelectionClear(const xcb_selection_clear_event_t& event)
{
    if (event.selection == instanceAtom) {
        LogNote("another bridge took over the display");
        listener.QuitRequested();
    } else if (event.selection == Atom("CLIPBOARD_MANAGER")) {
        LogNote("another clipboard manager took over");
        managing = false;
    } else if (std::optional<Selection> which = SelectionOf(event.selection)) {
        // The slot goes, and its producer with it. The listener is not told here; it hears of the
        // new owner from OnOwnerChange.
        owned[static_cast<int>(*which)].reset();
    }
}

void X11Selections::OnOwnerChange(const xcb_xfixes_selection_notify_event_t& event)
{
    lastTime = event.timestamp;
    std::optional<Selection> which = SelectionOf(event.selection);
    // XFixes also reports the bridge's own takings, which are no news to the listener.
    if (!which || event.owner == window)
        return;
    // A program that took the selection just before the bridge took it
    // itself is told of late: the bridge still owns it and keeps serving.
    if (owned[static_cast<int>(*which)] && OwnerOf(connection, event.selection) == window) {
        LogDetail("%s: a change of owner the bridge has since replaced", SelectionName(*which));
        return;
    }
    // The order matters: the old fetches are detached and the slot is emptied before the listener
    // hears of the change, so a fetch it starts at once is not dropped along with them. The old
    // receivers are told last. An owner of XCB_NONE reaches the listener as false, an emptied
    // selection.
    std::vector<FetchDone> dropped = DropFetches(event.selection);
    owned[static_cast<int>(*which)].reset();
    listener.OwnerChanged(*which, event.owner != XCB_NONE);
    TellSuperseded(dropped);
}

void X11Selections::OnClientMessage(const xcb_client_message_event_t& event)
{
    if (event.window == window && event.type == Atom(QuitMessage))
        listener.QuitRequested();
}

void X11Selections::OnPropertyNotify(const xcb_property_notify_event_t& event)
{
    lastTime = event.time;
    if (event.window == window) {
        // Only fetches already in INCR mode match, since a plain answer is announced by
        // SelectionNotify and read there. Reading a chunk deletes the property, which also causes
        // an event here; the check for a new value skips it.
        auto transfer = std::find_if(incoming.begin(), incoming.end(), [&](const Incoming& each) {
            return each.incremental && each.property == event.atom;
        });
        if (transfer != incoming.end() && event.state == XCB_PROPERTY_NEW_VALUE)
            ReadChunk(transfer);
        return;
    }
    // On another program's window, a deleted property means that the chunk was taken and the next
    // may be written. Window and property must both match, as one window can have several
    // transfers running.
    auto transfer = std::find_if(outgoing.begin(), outgoing.end(), [&](const Outgoing& each) {
        return each.requestor == event.window && each.property == event.atom;
    });
    if (transfer != outgoing.end() && event.state == XCB_PROPERTY_DELETE)
        SendNextChunk(transfer);
}

// ---- Ownership ------------------------------------------------------------

bool X11Selections::TakeSelection(xcb_atom_t selection, xcb_timestamp_t time)
{
    // This request has no reply, and the server silently ignores it if the time is earlier than
    // the selection's last change. Asking for the owner afterwards is the way to learn whether it
    // worked.
    xcb_set_selection_owner(connection, window, selection, time);
    return OwnerOf(connection, selection) == window;
}

// The clipboard manager of the display keeps what closing programs copied;
// when another manager runs, it keeps that task.
void X11Selections::TakeManagerSelection()
{
    const xcb_atom_t manager = Atom("CLIPBOARD_MANAGER");
    // Taking the selection without this look would push out a manager that already runs.
    if (OwnerOf(connection, manager) != XCB_NONE) {
        LogNote("another clipboard manager runs; it keeps what closing programs copy");
        return;
    }
    const xcb_timestamp_t time = ServerTime();
    if (!TakeSelection(manager, time))
        return;
    managing = true;
    // By convention, a new manager announces itself on the root window with the time, the
    // selection and its window, so that programs waiting for a manager notice it.
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = root;
    announce.type = Atom("MANAGER");
    announce.data.data32[0] = time;
    announce.data.data32[1] = manager;
    announce.data.data32[2] = window;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
}

// Whether another program took the selection and the bridge has not yet
// handled the notification, which waits among the held events.
bool X11Selections::NewOwnerWaiting(xcb_atom_t selection) const
{
    // An emptied selection does not count, since taking it loses nobody's copy. Changes are found
    // here only for selections that Start watches.
    return std::any_of(heldEvents.begin(), heldEvents.end(), [&](const XcbEvent& event) {
        const auto* change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
        return (event->response_type & 0x7f) == xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY &&
               change->selection == selection && change->owner != XCB_NONE && change->owner != window;
    });
}

bool X11Selections::Own(Selection selection, std::vector<std::string> targets, Producer producer)
{
    const xcb_atom_t atom = SelectionAtom(selection);
    // The time must be fetched first, as that also collects the waiting owner changes. It covers
    // later ones too: if the bridge's time is 5000 and another program takes the selection at
    // 5010, the server ignores the bridge's request and TakeSelection fails.
    const xcb_timestamp_t time = ServerTime();
    // Taking the selection from a program the bridge has not fetched from
    // yet would lose that program's copy: it is left to it, and the caller
    // hears of it as of any new owner.
    if (NewOwnerWaiting(atom) || !TakeSelection(atom, time)) {
        owned[static_cast<int>(selection)].reset();
        return false;
    }
    owned[static_cast<int>(selection)] = Owned{std::move(targets), std::move(producer), time};
    return true;
}

void X11Selections::Disown(Selection selection)
{
    std::optional<Owned>& slot = owned[static_cast<int>(selection)];
    if (!slot)
        return;
    // Releasing with the time of the taking protects a newer owner: if the bridge took the
    // selection at 5000 and another program at 5200, the server ignores this request.
    xcb_set_selection_owner(connection, XCB_NONE, SelectionAtom(selection), slot->since);
    slot.reset();
    xcb_flush(connection);
}

// This is the bridge's own record, which can lag behind the server until a waiting event is
// handled; OwnedByOther asks the server instead, at the cost of a round trip.
bool X11Selections::Owns(Selection selection) const { return owned[static_cast<int>(selection)].has_value(); }

bool X11Selections::OwnedByOther(Selection selection)
{
    const xcb_window_t owner = OwnerOf(connection, SelectionAtom(selection));
    return owner != XCB_NONE && owner != window;
}

// ---- Transfers' time --------------------------------------------------------

std::optional<Clock::time_point> X11Selections::NextDeadline() const
{
    return NearestDeadline(std::nullopt, incoming, outgoing);
}

void X11Selections::ExpireTransfers(Clock::time_point now)
{
    ExpireEach(incoming, now, [this](auto transfer) {
        Finish(transfer, {nullptr, "the owner did not answer in time"});
    });
    ExpireEach(outgoing, now, [this](auto transfer) {
        LogDetail("a program stopped taking its data; the transfer is dropped");
        // The window is copied out because erasing the transfer destroys it.
        const xcb_window_t requestor = transfer->requestor;
        outgoing.erase(transfer);
        WatchRequestor(requestor, false);
    });
    xcb_flush(connection);
}

// The caller must flush its requests first, or the answer it waits for may never be asked for.
// Null means that the time ran out or the connection broke.
XcbEvent WaitForEvent(xcb_connection_t* connection, Clock::time_point deadline)
{
    for (;;) {
        // XCB may already have read events into its own queue, where poll on the descriptor would
        // not see them, so the queue is looked at before each wait.
        if (XcbEvent event{xcb_poll_for_event(connection)})
            return event;
        // Rounding up keeps the last fraction: 0.4 ms left waits 1 ms, where rounding down would
        // give up early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(connection))
            return nullptr;
        pollfd input{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&input, 1, static_cast<int>(left));
    }
}

// ---- Opening and quitting ---------------------------------------------------------

X11Opened OpenX11Selections(SelectionListener& listener, const X11Options& options)
{
    X11Opened opened;
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(options.display.empty() ? nullptr : options.display.c_str(), &screenNumber);
    // XCB returns an object even when connecting fails, and it must be released with a disconnect
    // as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        opened.status = X11Start::NoDisplay;
        opened.message = "cannot open the X display";
        return opened;
    }
    // From here the backend owns the connection. If Start does not succeed, leaving this function
    // destroys the backend, which closes the connection.
    auto backend = std::make_unique<X11Selections>(connection, screenNumber, listener);
    opened.status = backend->Start(options, opened.message);
    if (opened.status == X11Start::Started)
        opened.backend = std::move(backend);
    return opened;
}

X11Quit QuitX11Bridge(const std::string& display, std::chrono::milliseconds wait)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    struct Closer {
        xcb_connection_t* connection;
        ~Closer() { xcb_disconnect(connection); }
    } closer{connection};
    std::uint8_t eventBase = 0;
    xcb_screen_t* screen = ScreenOf(connection, screenNumber);
    if (xcb_connection_has_error(connection) || !screen || !EnableXFixes(connection, eventBase))
        return X11Quit::NoDisplay;
    const xcb_atom_t instance = InternAtom(connection, InstanceSelectionName(screenNumber));
    // Watching starts before the owner is asked for, so a bridge that ends between the two steps
    // still causes an event. The other way round, its end could go unseen until the whole wait had
    // passed.
    xcb_xfixes_select_selection_input(connection, screen->root, instance, OwnerEvents);
    const xcb_window_t owner = OwnerOf(connection, instance);
    if (owner == XCB_NONE)
        return X11Quit::NoneRunning;

    xcb_client_message_event_t quit{};
    quit.response_type = XCB_CLIENT_MESSAGE;
    quit.format = 32;
    quit.window = owner;
    quit.type = InternAtom(connection, QuitMessage);
    // With an empty event mask, the message goes to the client that created the window, whatever
    // events it selected.
    xcb_send_event(connection, 0, owner, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&quit));
    xcb_flush(connection);

    const Clock::time_point deadline = Clock::now() + wait;
    while (XcbEvent event = WaitForEvent(connection, deadline)) {
        const auto* change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
        // Any other owner counts as the end, whether none or a bridge that has taken over since.
        if ((event->response_type & 0x7f) == eventBase + XCB_XFIXES_SELECTION_NOTIFY && change->owner != owner)
            return X11Quit::Ended;
    }
    if (xcb_connection_has_error(connection))
        return X11Quit::NoDisplay;
    return OwnerOf(connection, instance) == owner ? X11Quit::StillRunning : X11Quit::Ended;
}

}  // namespace bridge
