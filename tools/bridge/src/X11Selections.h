// The X11 backend's object, shared by the files that implement it: the
// connection and atoms (X11Selections.cpp), fetching from other owners
// (X11Fetch.cpp) and serving what the bridge owns (X11Serve.cpp).
#pragma once

#include "MemoryFile.h"
#include "SelectionBackend.h"
#include "X11Selection.h"

#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace bridge {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbPointer = std::unique_ptr<T, FreeDeleter>;
using XcbEvent = XcbPointer<xcb_generic_event_t>;

// How long a transfer may wait for the other side before it is given up.
constexpr std::chrono::milliseconds TransferPatience{2000};

// The next event from the server; null once the deadline has passed or the
// connection broke.
XcbEvent WaitForEvent(xcb_connection_t* connection, Clock::time_point deadline);

class X11Selections final : public SelectionBackend {
public:
    X11Selections(xcb_connection_t* connection, int screenNumber, SelectionListener& listener);
    ~X11Selections() override;
    X11Selections(const X11Selections&) = delete;
    X11Selections& operator=(const X11Selections&) = delete;

    X11Start Start(const X11Options& options, std::string& message);

    int EventDescriptor() const override;
    bool Dispatch() override;
    std::optional<Clock::time_point> NextDeadline() const override;
    void ExpireTransfers(Clock::time_point now) override;
    bool Own(Selection selection, std::vector<std::string> targets, Producer producer) override;
    void Disown(Selection selection) override;
    bool Owns(Selection selection) const override;
    bool OwnedByOther(Selection selection) override;
    void Fetch(Selection selection, const std::string& target, std::uint64_t maxBytes, FetchDone done) override;
    void FetchTargets(Selection selection, std::function<void(std::optional<std::vector<std::string>>)> done) override;

    // How many atoms the backend keeps by name (those it uses itself).
    std::size_t KnownAtoms() const { return atoms.size(); }

private:
    struct Owned {
        std::vector<std::string> targets;
        Producer producer;
        xcb_timestamp_t since = XCB_CURRENT_TIME;
    };

    // A fetch from another owner, in our window's property. One dropped for
    // a newer owner has told its receiver already (done is empty) and keeps
    // only its property, until the old owner's answer has been read away.
    struct Incoming {
        xcb_atom_t selection = XCB_NONE;
        xcb_atom_t target = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        bool incremental = false;  // the answer comes in INCR chunks
        bool tooLarge = false;     // chunks are read and dropped until the end
        std::uint64_t maxBytes = 0;
        std::unique_ptr<MemoryFile> data;
        Clock::time_point deadline;
        Clock::time_point end;  // the fetch's time limit
        FetchDone done;
    };

    // An INCR answer to a requestor, one chunk per deletion of its property.
    struct Outgoing {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        Payload data;
        std::size_t offset = 0;
        Clock::time_point deadline;
    };

    // Atoms.
    void InternAtoms();
    xcb_atom_t Atom(const std::string& name);
    std::string AtomName(xcb_atom_t atom);
    std::vector<std::string> AtomNames(const std::vector<xcb_atom_t>& list);
    xcb_atom_t SelectionAtom(Selection selection) const;
    std::optional<Selection> SelectionOf(xcb_atom_t atom) const;
    Owned* OwnedFor(xcb_atom_t selection);

    // Connection.
    XcbEvent NextEvent();
    xcb_timestamp_t ServerTime();
    bool TakeSelection(xcb_atom_t selection, xcb_timestamp_t time);
    bool NewOwnerWaiting(xcb_atom_t selection) const;
    void TakeManagerSelection();
    void HandleEvent(const xcb_generic_event_t& event);
    void OnSelectionClear(const xcb_selection_clear_event_t& event);
    void OnOwnerChange(const xcb_xfixes_selection_notify_event_t& event);
    void OnClientMessage(const xcb_client_message_event_t& event);
    void OnPropertyNotify(const xcb_property_notify_event_t& event);

    // Fetching (X11Fetch.cpp).
    xcb_atom_t FreeProperty();
    void OnSelectionNotify(const xcb_selection_notify_event_t& event);
    void ReadAnswer(std::list<Incoming>::iterator transfer);
    void ReadChunk(std::list<Incoming>::iterator transfer);
    void Finish(std::list<Incoming>::iterator transfer, FetchResult result);
    void Deliver(std::list<Incoming>::iterator transfer);
    std::vector<FetchDone> DropFetches(xcb_atom_t selection);

    // Serving (X11Serve.cpp).
    void OnSelectionRequest(const xcb_selection_request_event_t& event);
    xcb_atom_t AnswerOwned(const xcb_selection_request_event_t& event, xcb_atom_t property);
    xcb_atom_t AnswerManager(const xcb_selection_request_event_t& event, xcb_atom_t property);
    xcb_atom_t PutTargets(xcb_window_t requestor, xcb_atom_t property, const std::vector<std::string>& targets);
    xcb_atom_t PutTime(xcb_window_t requestor, xcb_atom_t property, xcb_timestamp_t time);
    xcb_atom_t PutData(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, Payload data);
    void Notify(const xcb_selection_request_event_t& event, xcb_atom_t property);
    void SendNextChunk(std::list<Outgoing>::iterator transfer);
    void WatchRequestor(xcb_window_t requestor, bool watch);

    xcb_connection_t* connection;
    int screenNumber;
    SelectionListener& listener;
    xcb_window_t root = XCB_NONE;
    xcb_window_t window = XCB_NONE;
    std::uint8_t xfixesEventBase = 0;
    std::size_t chunkBytes = 64 * 1024;
    xcb_timestamp_t lastTime = XCB_CURRENT_TIME;
    bool managing = false;
    xcb_atom_t instanceAtom = XCB_NONE;
    xcb_timestamp_t instanceSince = XCB_CURRENT_TIME;

    std::map<std::string, xcb_atom_t> atoms;
    std::map<xcb_atom_t, std::string> atomNames;
    std::optional<Owned> owned[2];
    std::deque<XcbEvent> heldEvents;
    std::list<Incoming> incoming;
    std::list<Outgoing> outgoing;
};

}  // namespace bridge
