// Fetching a target from another owner: ConvertSelection into a property of
// our window, then either the whole answer in that property or, for an
// INCR answer, one chunk per new value until an empty one ends it.
#include "X11Selections.h"

#include "Log.h"
#include "SupersededFetches.h"
#include "TransferDeadlines.h"

#include <algorithm>
#include <cstring>

namespace bridge {

// A property of our window that no running fetch uses.
xcb_atom_t X11Selections::FreeProperty()
{
    for (int index = 0;; ++index) {
        const xcb_atom_t property = Atom("_VORBIX_BRIDGE_P" + std::to_string(index));
        const bool used = std::any_of(incoming.begin(), incoming.end(),
                                      [&](const Incoming& transfer) { return transfer.property == property; });
        if (!used || property == XCB_NONE)
            return property;
    }
}

void X11Selections::Fetch(Selection selection, const std::string& target, std::uint64_t maxBytes, FetchDone done)
{
    Incoming transfer;
    transfer.selection = SelectionAtom(selection);
    transfer.target = Atom(target);
    transfer.property = FreeProperty();
    transfer.maxBytes = maxBytes;
    transfer.end = Clock::now() + FetchTimeLimit;
    transfer.deadline = RenewedDeadline(TransferPatience, transfer.end);
    transfer.done = std::move(done);
    std::string error;
    transfer.data = MemoryFile::Create(error);
    if (!transfer.data)
        return transfer.done({nullptr, error});
    if (transfer.target == XCB_NONE || transfer.property == XCB_NONE)
        return transfer.done({nullptr, "the X server refused an atom"});
    xcb_delete_property(connection, window, transfer.property);
    xcb_convert_selection(connection, window, transfer.selection, transfer.target, transfer.property, lastTime);
    xcb_flush(connection);
    incoming.push_back(std::move(transfer));
}

void X11Selections::FetchTargets(Selection selection, std::function<void(std::optional<std::vector<std::string>>)> done)
{
    Fetch(selection, "TARGETS", 64 * 1024, [this, done = std::move(done)](FetchResult result) {
        if (!result.data)
            return done(std::nullopt);
        std::vector<xcb_atom_t> list(result.data->Data().size() / 4);
        std::memcpy(list.data(), result.data->Data().data(), list.size() * 4);
        std::vector<std::string> names = AtomNames(list);
        std::erase(names, std::string());
        done(std::move(names));
    });
}

void X11Selections::OnSelectionNotify(const xcb_selection_notify_event_t& event)
{
    if (event.requestor != window)
        return;
    auto transfer = std::find_if(incoming.begin(), incoming.end(), [&](const Incoming& each) {
        return !each.incremental && each.selection == event.selection && each.target == event.target &&
               (event.property == XCB_NONE || event.property == each.property);
    });
    if (transfer == incoming.end())
        return;
    if (event.property == XCB_NONE)
        return Finish(transfer, {nullptr, "the owner refused " + AtomName(event.target)});
    ReadAnswer(transfer);
}

// The answer in our property: the data itself, or the start of INCR.
void X11Selections::ReadAnswer(std::list<Incoming>::iterator transfer)
{
    XcbPointer<xcb_get_property_reply_t> header(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, transfer->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    if (!header)
        return Finish(transfer, {nullptr, "the answer could not be read"});
    if (header->type == Atom("INCR")) {
        // Deleting the INCR property asks the owner for the first chunk.
        XcbPointer<xcb_get_property_reply_t> start(xcb_get_property_reply(
            connection, xcb_get_property(connection, 1, window, transfer->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr));
        std::uint32_t lowerBound = 0;
        if (start && xcb_get_property_value_length(start.get()) >= 4)
            std::memcpy(&lowerBound, xcb_get_property_value(start.get()), 4);
        transfer->incremental = true;
        transfer->tooLarge = transfer->tooLarge || lowerBound > transfer->maxBytes;
        transfer->deadline = RenewedDeadline(TransferPatience, transfer->end);
        xcb_flush(connection);
        return;
    }
    if (transfer->tooLarge || header->bytes_after > transfer->maxBytes) {
        xcb_delete_property(connection, window, transfer->property);
        return Finish(transfer, TooLarge());
    }
    XcbPointer<xcb_get_property_reply_t> whole(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 1, window, transfer->property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                (header->bytes_after + 3) / 4),
                               nullptr));
    if (!whole)
        return Finish(transfer, {nullptr, "the answer could not be read"});
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(whole.get()));
    const std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(whole.get()));
    if (!transfer->data->Append({value, length}))
        return Finish(transfer, {nullptr, "the answer could not be kept"});
    Deliver(transfer);
}

// One INCR chunk, read and deleted so that the owner sends the next.
void X11Selections::ReadChunk(std::list<Incoming>::iterator transfer)
{
    XcbPointer<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 1, window, transfer->property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    xcb_flush(connection);
    if (!chunk)
        return Finish(transfer, {nullptr, "a chunk could not be read"});
    const std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(chunk.get()));
    transfer->deadline = RenewedDeadline(TransferPatience, transfer->end);
    if (length == 0) {
        if (transfer->tooLarge)
            return Finish(transfer, TooLarge());
        return Deliver(transfer);
    }
    if (transfer->tooLarge)
        return;
    if (transfer->data->Size() + length > transfer->maxBytes) {
        transfer->tooLarge = true;
        transfer->data.reset();
        return;
    }
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(chunk.get()));
    if (!transfer->data->Append({value, length}))
        Finish(transfer, {nullptr, "a chunk could not be kept"});
}

// The whole answer arrived: mapped, it goes to the receiver.
void X11Selections::Deliver(std::list<Incoming>::iterator transfer)
{
    if (!transfer->data->Map())
        return Finish(transfer, {nullptr, "the answer could not be mapped"});
    Payload data(std::move(transfer->data));
    Finish(transfer, {std::move(data), {}});
}

void X11Selections::Finish(std::list<Incoming>::iterator transfer, FetchResult result)
{
    FetchDone done = std::move(transfer->done);
    incoming.erase(transfer);
    if (done)
        done(std::move(result));
}

// A new owner makes the fetches from the one before pointless: their data
// goes at once, and their receivers are told (by the caller, with the
// functions returned). What the old owner still sends is read and dropped
// (as for data over the limit), so that it never lands in a later fetch
// through the same property.
std::vector<FetchDone> X11Selections::DropFetches(xcb_atom_t selection)
{
    return TakeSuperseded(
        incoming, [selection](const Incoming& transfer) { return transfer.selection == selection; },
        [](auto transfer) {
            transfer->data.reset();
            transfer->tooLarge = true;
        });
}

}  // namespace bridge
