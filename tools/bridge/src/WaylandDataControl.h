// The data-control protocols as one interface: ext-data-control-v1 and
// zwlr_data_control_manager_v1 carry the same messages under different
// names, so the Wayland backend is written once against this and a small
// template (WaylandDataControl.cpp) speaks either protocol.
#pragma once

#include "SelectionBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_registry;
struct wl_seat;

namespace bridge {

// Offers and sources are the protocol's objects, opaque to the backend.
using OfferHandle = void*;
using SourceHandle = void*;

// What the compositor says, in the protocol's order.
class DataControlEvents {
public:
    virtual ~DataControlEvents() = default;
    virtual void OfferIntroduced(OfferHandle offer) = 0;
    virtual void OfferType(OfferHandle offer, const char* mimeType) = 0;
    // A new offer (or none) for a selection.
    virtual void SelectionOffered(Selection selection, OfferHandle offer) = 0;
    virtual void DeviceFinished() = 0;
    // A program asks for the data of one of our sources; the descriptor is ours.
    virtual void SendRequested(SourceHandle source, const char* mimeType, int descriptor) = 0;
    virtual void SourceCancelled(SourceHandle source) = 0;
};

class DataControl {
public:
    virtual ~DataControl() = default;
    // The protocol's global, for the log.
    virtual const char* Name() const = 0;
    virtual bool HasPrimary() const = 0;
    // A source offering the MIME types, set as the selection at once.
    SourceHandle SetSelection(Selection selection, const std::vector<std::string>& mimeTypes);
    // The same in steps: a new source, its MIME types one by one, and the
    // source set as the selection (after which it takes no more types).
    virtual SourceHandle CreateSource() = 0;
    virtual void AddType(SourceHandle source, const std::string& mimeType) = 0;
    virtual void SetSource(Selection selection, SourceHandle source) = 0;
    virtual void ClearSelection(Selection selection) = 0;
    virtual void DestroySource(SourceHandle source) = 0;
    virtual void Receive(OfferHandle offer, const std::string& mimeType, int descriptor) = 0;
    virtual void DestroyOffer(OfferHandle offer) = 0;
};

// The globals a compositor offers that the backend can use: remembered
// while the registry announces them, bound once they are all known.
struct DataControlGlobals {
    std::uint32_t extName = 0, extVersion = 0;
    std::uint32_t wlrName = 0, wlrVersion = 0;
    std::uint32_t seatName = 0;
    bool Any() const { return (extName != 0 || wlrName != 0) && seatName != 0; }
    // Remembers the global when it is one of ours.
    void Announced(std::uint32_t name, const char* interface, std::uint32_t version);
    // Forgets the global when it was one of ours.
    void Removed(std::uint32_t name);
};

// Binds the ext manager when offered, else the wlr one, and the seat's
// device; null when the compositor offers neither.
std::unique_ptr<DataControl> BindDataControl(wl_registry* registry, const DataControlGlobals& globals,
                                             DataControlEvents& events);

}  // namespace bridge
