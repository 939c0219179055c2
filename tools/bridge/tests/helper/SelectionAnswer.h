// The answer of a desktop program in the bridge's tests to a selection
// request: the SelectionNotify that tells the requestor where the data lies
// (property none: refused). Plain XCB, shared by the test programs only.
#pragma once

#include <xcb/xcb.h>

inline void SendSelectionNotify(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                                xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(connection, 0, request.requestor, 0, reinterpret_cast<const char*>(&notify));
}
