// Serving what the bridge owns: TARGETS, TIMESTAMP and the data targets,
// made by the bridge's producer when asked; answers larger than one chunk go
// by INCR, one chunk each time the requestor deletes its property. Also
// SAVE_TARGETS for the clipboard manager.
#include "X11Selections.h"

#include "Log.h"

#include <algorithm>

namespace bridge {

void X11Selections::OnSelectionRequest(const xcb_selection_request_event_t& event)
{
    lastTime = event.time != XCB_CURRENT_TIME ? event.time : lastTime;
    // Requestors of the first ICCCM leave the property out: use the target.
    const xcb_atom_t property = event.property == XCB_NONE ? event.target : event.property;
    // A request that names our own window as the requestor would have us
    // answer ourselves, and by INCR watch and then unwatch our own window;
    // only a hostile client sends it, and it gets nothing.
    if (event.requestor == window) {
        LogDetail("a request that names the bridge's own window as the requestor is ignored");
        return;
    }
    xcb_atom_t answered = XCB_NONE;
    if (event.owner != window) {
        answered = XCB_NONE;
    } else if (event.selection == Atom("CLIPBOARD_MANAGER")) {
        if (managing && event.target == Atom("SAVE_TARGETS")) {
            listener.SaveRequested([this, event, property](bool kept) {
                if (kept)
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, event.requestor, property, Atom("NULL"), 32,
                                        0, nullptr);
                Notify(event, kept ? property : XCB_NONE);
                xcb_flush(connection);
            });
            return;
        }
        answered = AnswerManager(event, property);
    } else if (event.selection == instanceAtom) {
        answered = event.target == Atom("TIMESTAMP") ? PutTime(event.requestor, property, instanceSince) : XCB_NONE;
    } else {
        answered = AnswerOwned(event, property);
    }
    Notify(event, answered);
}

xcb_atom_t X11Selections::AnswerManager(const xcb_selection_request_event_t& event, xcb_atom_t property)
{
    if (event.target == Atom("TARGETS"))
        return PutTargets(event.requestor, property, {"SAVE_TARGETS"});
    if (event.target == Atom("TIMESTAMP"))
        return PutTime(event.requestor, property, instanceSince);
    return XCB_NONE;
}

xcb_atom_t X11Selections::AnswerOwned(const xcb_selection_request_event_t& event, xcb_atom_t property)
{
    Owned* selection = OwnedFor(event.selection);
    if (!selection)
        return XCB_NONE;
    if (event.target == Atom("TARGETS"))
        return PutTargets(event.requestor, property, selection->targets);
    if (event.target == Atom("TIMESTAMP"))
        return PutTime(event.requestor, property, selection->since);
    const std::string target = AtomName(event.target);
    if (std::find(selection->targets.begin(), selection->targets.end(), target) == selection->targets.end())
        return XCB_NONE;
    Payload data = selection->producer(target);
    if (!data)
        return XCB_NONE;
    // TEXT lets the owner choose the encoding; ours is UTF-8.
    const xcb_atom_t type = event.target == Atom("TEXT") ? Atom("UTF8_STRING") : event.target;
    return PutData(event.requestor, property, type, std::move(data));
}

xcb_atom_t X11Selections::PutTargets(xcb_window_t requestor, xcb_atom_t property,
                                     const std::vector<std::string>& targets)
{
    std::vector<xcb_atom_t> list = {Atom("TARGETS"), Atom("TIMESTAMP")};
    for (const std::string& target : targets)
        if (xcb_atom_t atom = Atom(target); atom != XCB_NONE)
            list.push_back(atom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(list.size()), list.data());
    return property;
}

xcb_atom_t X11Selections::PutTime(xcb_window_t requestor, xcb_atom_t property, xcb_timestamp_t time)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
    return property;
}

xcb_atom_t X11Selections::PutData(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, Payload data)
{
    const std::span<const std::uint8_t> bytes = data->Data();
    if (bytes.size() <= chunkBytes) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        return property;
    }
    // A new request for the same property replaces a transfer still running.
    outgoing.remove_if([&](const Outgoing& each) { return each.requestor == requestor && each.property == property; });
    WatchRequestor(requestor, true);
    const auto lowerBound = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, Atom("INCR"), 32, 1, &lowerBound);
    LogDetail("sending %zu bytes by INCR", bytes.size());
    outgoing.push_back({requestor, property, type, std::move(data), 0, Clock::now() + TransferPatience});
    return property;
}

void X11Selections::Notify(const xcb_selection_request_event_t& event, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = event.time;
    notify.requestor = event.requestor;
    notify.selection = event.selection;
    notify.target = event.target;
    notify.property = property;
    xcb_send_event(connection, 0, event.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
}

// The requestor deleted the property: the next chunk, or the empty one
// that ends the transfer.
void X11Selections::SendNextChunk(std::list<Outgoing>::iterator transfer)
{
    const std::span<const std::uint8_t> bytes = transfer->data->Data();
    const std::size_t piece = std::min(chunkBytes, bytes.size() - transfer->offset);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type, 8,
                        static_cast<std::uint32_t>(piece), bytes.data() + transfer->offset);
    transfer->offset += piece;
    transfer->deadline = Clock::now() + TransferPatience;
    if (piece == 0) {
        const xcb_window_t requestor = transfer->requestor;
        outgoing.erase(transfer);
        WatchRequestor(requestor, false);
    }
    xcb_flush(connection);
}

// Property changes of a requestor's window reach us only while we ask.
void X11Selections::WatchRequestor(xcb_window_t requestor, bool watch)
{
    if (!watch && std::any_of(outgoing.begin(), outgoing.end(),
                              [&](const Outgoing& each) { return each.requestor == requestor; }))
        return;
    const std::uint32_t mask = watch ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace bridge
