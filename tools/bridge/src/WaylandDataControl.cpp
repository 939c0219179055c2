// The two data-control protocols behind one interface. Their requests and
// events are the same in order and arguments, so one template speaks both;
// a traits structure per protocol names its generated types and calls.
#include "WaylandDataControl.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <wayland-client.h>

namespace bridge {
namespace {

// The generated names of one protocol, by their common prefix.
#define VORBIX_DATA_CONTROL_TRAITS(Traits, prefix, global, maximum, primarySince)                                      \
    struct Traits {                                                                                                    \
        using Manager = prefix##_manager_v1;                                                                           \
        using Device = prefix##_device_v1;                                                                             \
        using Source = prefix##_source_v1;                                                                             \
        using Offer = prefix##_offer_v1;                                                                               \
        using DeviceListener = prefix##_device_v1_listener;                                                            \
        using SourceListener = prefix##_source_v1_listener;                                                            \
        using OfferListener = prefix##_offer_v1_listener;                                                              \
        static constexpr const char* Name = global;                                                                    \
        static constexpr std::uint32_t MaximumVersion = maximum;                                                       \
        static constexpr std::uint32_t PrimarySince = primarySince;                                                    \
        static const wl_interface* Interface() { return &prefix##_manager_v1_interface; }                              \
        static Device* GetDevice(Manager* manager, wl_seat* seat)                                                      \
        {                                                                                                              \
            return prefix##_manager_v1_get_data_device(manager, seat);                                                 \
        }                                                                                                              \
        static Source* CreateSource(Manager* manager) { return prefix##_manager_v1_create_data_source(manager); }      \
        static void AddType(Source* source, const char* type) { prefix##_source_v1_offer(source, type); }              \
        static void SetSelection(Device* device, Source* source) { prefix##_device_v1_set_selection(device, source); } \
        static void SetPrimary(Device* device, Source* source)                                                         \
        {                                                                                                              \
            prefix##_device_v1_set_primary_selection(device, source);                                                  \
        }                                                                                                              \
        static void Receive(Offer* offer, const char* type, int fd) { prefix##_offer_v1_receive(offer, type, fd); }    \
        static void Listen(Device* device, const DeviceListener* listener, void* data)                                 \
        {                                                                                                              \
            prefix##_device_v1_add_listener(device, listener, data);                                                   \
        }                                                                                                              \
        static void Listen(Source* source, const SourceListener* listener, void* data)                                 \
        {                                                                                                              \
            prefix##_source_v1_add_listener(source, listener, data);                                                   \
        }                                                                                                              \
        static void Listen(Offer* offer, const OfferListener* listener, void* data)                                    \
        {                                                                                                              \
            prefix##_offer_v1_add_listener(offer, listener, data);                                                     \
        }                                                                                                              \
        static void Destroy(Manager* manager) { prefix##_manager_v1_destroy(manager); }                                \
        static void Destroy(Device* device) { prefix##_device_v1_destroy(device); }                                    \
        static void Destroy(Source* source) { prefix##_source_v1_destroy(source); }                                    \
        static void Destroy(Offer* offer) { prefix##_offer_v1_destroy(offer); }                                        \
    }

// The last two numbers are the highest version spoken and the first that has a primary selection;
// both are 1 here, so a manager of this protocol always has it.
VORBIX_DATA_CONTROL_TRAITS(ExtProtocol, ext_data_control, "ext_data_control_manager_v1", 1, 1);
VORBIX_DATA_CONTROL_TRAITS(WlrProtocol, zwlr_data_control, "zwlr_data_control_manager_v1", 2, 2);
#undef VORBIX_DATA_CONTROL_TRAITS

// One protocol's clipboard device on one seat, with P giving the generated types and calls. It
// owns the manager, seat and device proxies, passes their events on to events_ and keeps no record
// of offers or sources: whoever receives those handles gives them back through DestroyOffer and
// DestroySource.
template <typename P>
class DataControlOf final : public DataControl {
public:
    // Takes over manager and seat, which the destructor destroys; events is only referred to and
    // must stay alive as long as events can be dispatched to this object.
    DataControlOf(typename P::Manager* manager, std::uint32_t version, wl_seat* seat, DataControlEvents& events)
        : manager_(manager), version_(version), seat_(seat), device_(P::GetDevice(manager, seat)), events_(events)
    {
        // The listener must be set before the queue is next dispatched, as libwayland drops an
        // event whose proxy has none.
        P::Listen(device_, &DeviceEvents, this);
    }
    // Sources and offers still alive have this object as their listener data, so they must be gone
    // before anything is dispatched again. The seat was bound at version 1, which has no release
    // request, so wl_seat_destroy is enough.
    ~DataControlOf() override
    {
        P::Destroy(device_);
        P::Destroy(manager_);
        wl_seat_destroy(seat_);
    }
    DataControlOf(const DataControlOf&) = delete;
    DataControlOf& operator=(const DataControlOf&) = delete;

    const char* Name() const override { return P::Name; }
    // With the wlr protocol bound at version 1 this is 1 >= 2, so false; at version 2 it is true.
    // A caller must ask before it uses Selection::Primary, since Set does not check, and a request
    // newer than the bound version is a protocol error.
    bool HasPrimary() const override { return version_ >= P::PrimarySince; }

    SourceHandle CreateSource() override
    {
        typename P::Source* source = P::CreateSource(manager_);
        P::Listen(source, &SourceEvents, this);
        return source;
    }
    // Types can be added only before SetSource; the protocols treat a later one as an error.
    void AddType(SourceHandle source, const std::string& mimeType) override
    {
        P::AddType(static_cast<typename P::Source*>(source), mimeType.c_str());
    }
    // A source serves for one call: to set it again, or for the other selection too, is a protocol
    // error, so each selection needs a source of its own.
    void SetSource(Selection selection, SourceHandle source) override
    {
        Set(selection, static_cast<typename P::Source*>(source));
    }
    void ClearSelection(Selection selection) override { Set(selection, nullptr); }
    void DestroySource(SourceHandle source) override { P::Destroy(static_cast<typename P::Source*>(source)); }
    // libwayland duplicates the descriptor when it queues the request, so the caller's own stays
    // open and is the caller's to close; as long as a pipe's write end is open here, its reader
    // sees no end. The request may wait in the buffer until the display is flushed.
    void Receive(OfferHandle offer, const std::string& mimeType, int descriptor) override
    {
        P::Receive(static_cast<typename P::Offer*>(offer), mimeType.c_str(), descriptor);
    }
    void DestroyOffer(OfferHandle offer) override { P::Destroy(static_cast<typename P::Offer*>(offer)); }

private:
    void Set(Selection selection, typename P::Source* source)
    {
        if (selection == Selection::Primary)
            P::SetPrimary(device_, source);
        else
            P::SetSelection(device_, source);
    }

    // The data pointer given to each Listen call is the DataControlOf itself, so device, source
    // and offer handlers all find events_ the same way.
    static DataControlEvents& To(void* data) { return static_cast<DataControlOf*>(data)->events_; }

    static void OnDataOffer(void* data, typename P::Device*, typename P::Offer* offer)
    {
        // The compositor sends an offer's types right after introducing it, so the listener must
        // be set before this handler returns, and OfferIntroduced reaches the receiver before the
        // first OfferType.
        P::Listen(offer, &OfferEvents, data);
        To(data).OfferIntroduced(offer);
    }
    // offer is null when the selection is empty and is passed on as such; otherwise it is one that
    // OnDataOffer has introduced.
    static void OnSelection(void* data, typename P::Device*, typename P::Offer* offer)
    {
        To(data).SelectionOffered(Selection::Clipboard, offer);
    }
    static void OnPrimary(void* data, typename P::Device*, typename P::Offer* offer)
    {
        To(data).SelectionOffered(Selection::Primary, offer);
    }
    static void OnFinished(void* data, typename P::Device*) { To(data).DeviceFinished(); }
    static void OnOfferType(void* data, typename P::Offer* offer, const char* type) { To(data).OfferType(offer, type); }
    // The descriptor now belongs to this process: whoever handles SendRequested must close it, or
    // the program that pastes waits for the end of the data. The type string lasts only for the
    // call.
    static void OnSend(void* data, typename P::Source* source, const char* type, int descriptor)
    {
        To(data).SendRequested(source, type, descriptor);
    }
    static void OnCancelled(void* data, typename P::Source* source) { To(data).SourceCancelled(source); }

    // The entries follow the order of the events in the generated structures, where finished
    // stands before the primary selection. The tables are static because libwayland keeps the
    // pointer and makes no copy.
    static constexpr typename P::DeviceListener DeviceEvents = {&OnDataOffer, &OnSelection, &OnFinished, &OnPrimary};
    static constexpr typename P::SourceListener SourceEvents = {&OnSend, &OnCancelled};
    static constexpr typename P::OfferListener OfferEvents = {&OnOfferType};

    typename P::Manager* manager_;
    std::uint32_t version_;
    wl_seat* seat_;
    typename P::Device* device_;
    DataControlEvents& events_;
};

template <typename P>
std::unique_ptr<DataControl> Bind(wl_registry* registry, std::uint32_t name, std::uint32_t offered,
                                  std::uint32_t seatName, DataControlEvents& events)
{
    // Neither side's limit may be exceeded: 3 offered against a maximum of 2 gives 2, and 1
    // offered gives 1. The object keeps the result for HasPrimary.
    const std::uint32_t version = std::min(offered, P::MaximumVersion);
    auto* manager = static_cast<typename P::Manager*>(wl_registry_bind(registry, name, P::Interface(), version));
    // Version 1 is enough, as the seat only tells whose clipboard the device controls and none of
    // its events is listened to.
    auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, seatName, &wl_seat_interface, 1));
    return std::make_unique<DataControlOf<P>>(manager, version, seat, events);
}

}  // namespace

// Runs the three steps in the one order the protocols allow: create, add the types, then set. The
// caller gets the handle to recognise the source in SendRequested and SourceCancelled, and to
// destroy it in the end.
SourceHandle DataControl::SetSelection(Selection selection, const std::vector<std::string>& mimeTypes)
{
    const SourceHandle source = CreateSource();
    for (const std::string& type : mimeTypes)
        AddType(source, type);
    SetSource(selection, source);
    return source;
}

// In the name fields 0 stands for a global that is not there. A second seat does not replace the
// first, whereas a manager announced again overwrites the earlier name and version.
void DataControlGlobals::Announced(std::uint32_t name, const char* interface, std::uint32_t version)
{
    if (std::strcmp(interface, ExtProtocol::Name) == 0) {
        extName = name;
        extVersion = version;
    } else if (std::strcmp(interface, WlrProtocol::Name) == 0) {
        wlrName = name;
        wlrVersion = version;
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seatName == 0) {
        seatName = name;  // the first seat: the one the desktop's clipboard belongs to
    }
}

// Once the seat is removed, the next one announced can take its place. The version fields keep
// their old values, which BindDataControl does not read while the name is 0.
void DataControlGlobals::Removed(std::uint32_t name)
{
    for (std::uint32_t* global : {&extName, &wlrName, &seatName})
        if (*global == name)
            *global = 0;
}

std::unique_ptr<DataControl> BindDataControl(wl_registry* registry, const DataControlGlobals& globals,
                                             DataControlEvents& events)
{
    // A device is made for a seat, so without one nothing is bound.
    if (globals.seatName == 0)
        return nullptr;
    // The ext protocol wins when both are announced; the wlr one serves only where it is missing.
    if (globals.extName != 0)
        return Bind<ExtProtocol>(registry, globals.extName, globals.extVersion, globals.seatName, events);
    if (globals.wlrName != 0)
        return Bind<WlrProtocol>(registry, globals.wlrName, globals.wlrVersion, globals.seatName, events);
    return nullptr;
}

}  // namespace bridge
