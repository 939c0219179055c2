// A compositor for the tests that offers only a seat and
// ext_data_control_manager_v1, the protocol no compositor of Debian 12 has:
// it keeps each selection's source, announces it to every device as a new
// offer, passes receive requests on to the source, and clears a selection
// whose source goes. It prints its socket's name once it listens and runs
// until SIGTERM. SIGUSR1 ends every data-control device as a compositor may
// when it reconfigures its seats; SIGUSR2 removes the seat and then ends them.
#include "ext-data-control-v1-server-protocol.h"

#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

namespace {

struct Source {
    wl_resource* resource = nullptr;
    std::vector<std::string> types;
};

struct Compositor {
    wl_display* display = nullptr;
    wl_global* seat = nullptr;
    std::vector<wl_resource*> devices;
    Source* selections[2] = {nullptr, nullptr};
    std::map<wl_resource*, Source*> offers;  // each offer and the source behind it
};

Compositor compositor;

void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// ---- Offers ----------------------------------------------------------------

void Receive(wl_client*, wl_resource* offer, const char* type, int32_t descriptor)
{
    auto found = compositor.offers.find(offer);
    if (found != compositor.offers.end() && found->second)
        ext_data_control_source_v1_send_send(found->second->resource, type, descriptor);
    close(descriptor);
}
const struct ext_data_control_offer_v1_interface OfferRequests = {&Receive, &Destroy};
void OfferGone(wl_resource* offer) { compositor.offers.erase(offer); }

// The selection as a device sees it: a new offer of the source, or none.
void Announce(wl_resource* device, int which)
{
    Source* source = compositor.selections[which];
    wl_resource* offer = nullptr;
    if (source) {
        offer = wl_resource_create(wl_resource_get_client(device), &ext_data_control_offer_v1_interface, 1, 0);
        wl_resource_set_implementation(offer, &OfferRequests, nullptr, &OfferGone);
        compositor.offers[offer] = source;
        ext_data_control_device_v1_send_data_offer(device, offer);
        for (const std::string& type : source->types)
            ext_data_control_offer_v1_send_offer(offer, type.c_str());
    }
    if (which == 0)
        ext_data_control_device_v1_send_selection(device, offer);
    else
        ext_data_control_device_v1_send_primary_selection(device, offer);
}

void SetSelection(int which, Source* source)
{
    Source* previous = compositor.selections[which];
    if (previous == source)
        return;
    compositor.selections[which] = source;
    if (previous)
        ext_data_control_source_v1_send_cancelled(previous->resource);
    for (wl_resource* device : compositor.devices)
        Announce(device, which);
}

// ---- Sources ---------------------------------------------------------------

void Offer(wl_client*, wl_resource* resource, const char* type)
{
    static_cast<Source*>(wl_resource_get_user_data(resource))->types.emplace_back(type);
}
const struct ext_data_control_source_v1_interface SourceRequests = {&Offer, &Destroy};

void SourceGone(wl_resource* resource)
{
    auto* source = static_cast<Source*>(wl_resource_get_user_data(resource));
    for (auto& [offer, behind] : compositor.offers)
        if (behind == source)
            behind = nullptr;
    for (int which = 0; which < 2; ++which)
        if (compositor.selections[which] == source) {
            compositor.selections[which] = nullptr;
            for (wl_resource* device : compositor.devices)
                Announce(device, which);
        }
    delete source;
}

Source* SourceOf(wl_resource* resource)
{
    return resource ? static_cast<Source*>(wl_resource_get_user_data(resource)) : nullptr;
}

// ---- Devices and the manager -------------------------------------------------

void SetClipboard(wl_client*, wl_resource*, wl_resource* source) { SetSelection(0, SourceOf(source)); }
void SetPrimary(wl_client*, wl_resource*, wl_resource* source) { SetSelection(1, SourceOf(source)); }
const struct ext_data_control_device_v1_interface DeviceRequests = {&SetClipboard, &Destroy, &SetPrimary};

void DeviceGone(wl_resource* device) { std::erase(compositor.devices, device); }

void CreateSource(wl_client* client, wl_resource*, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &ext_data_control_source_v1_interface, 1, id);
    auto* source = new Source{resource, {}};
    wl_resource_set_implementation(resource, &SourceRequests, source, &SourceGone);
}

void GetDevice(wl_client* client, wl_resource*, uint32_t id, wl_resource*)
{
    wl_resource* device = wl_resource_create(client, &ext_data_control_device_v1_interface, 1, id);
    wl_resource_set_implementation(device, &DeviceRequests, nullptr, &DeviceGone);
    compositor.devices.push_back(device);
    Announce(device, 0);
    Announce(device, 1);
}
const struct ext_data_control_manager_v1_interface ManagerRequests = {&CreateSource, &GetDevice, &Destroy};

void BindManager(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* manager = wl_resource_create(client, &ext_data_control_manager_v1_interface, int(version), id);
    wl_resource_set_implementation(manager, &ManagerRequests, nullptr, nullptr);
}

// The seat only names the clipboard's owner here; it has no devices.
void NoDevice(wl_client*, wl_resource*, uint32_t) {}
const struct wl_seat_interface SeatRequests = {&NoDevice, &NoDevice, &NoDevice, &Destroy};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, int(version), id);
    wl_resource_set_implementation(seat, &SeatRequests, nullptr, nullptr);
}

int Terminate(int, void*)
{
    wl_display_terminate(compositor.display);
    return 0;
}

// Sends finished to every device, which takes nothing more from then on.
void EndDevices()
{
    for (wl_resource* device : compositor.devices)
        ext_data_control_device_v1_send_finished(device);
    compositor.devices.clear();
}

int EndDevicesAsked(int, void*)
{
    EndDevices();
    return 0;
}

int RemoveSeatAsked(int, void*)
{
    if (compositor.seat)
        wl_global_destroy(compositor.seat);
    compositor.seat = nullptr;
    EndDevices();
    return 0;
}

}  // namespace

int main()
{
    compositor.display = wl_display_create();
    const char* socket = compositor.display ? wl_display_add_socket_auto(compositor.display) : nullptr;
    if (!socket)
        return 1;
    compositor.seat = wl_global_create(compositor.display, &wl_seat_interface, 1, nullptr, &BindSeat);
    wl_global_create(compositor.display, &ext_data_control_manager_v1_interface, 1, nullptr, &BindManager);
    wl_event_loop* loop = wl_display_get_event_loop(compositor.display);
    wl_event_source* signals[] = {wl_event_loop_add_signal(loop, SIGTERM, &Terminate, nullptr),
                                  wl_event_loop_add_signal(loop, SIGUSR1, &EndDevicesAsked, nullptr),
                                  wl_event_loop_add_signal(loop, SIGUSR2, &RemoveSeatAsked, nullptr)};
    std::printf("%s\n", socket);
    std::fflush(stdout);
    wl_display_run(compositor.display);
    for (wl_event_source* source : signals)
        wl_event_source_remove(source);
    wl_display_destroy_clients(compositor.display);
    wl_display_destroy(compositor.display);
    return 0;
}
