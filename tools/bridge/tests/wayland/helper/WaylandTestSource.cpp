// A desktop program for the Wayland tests, on the wlr data-control protocol:
//   vorbix-bridge-test-source offer TEXT HINT   sets CLIPBOARD to TEXT, also
//                                               offering the password manager
//                                               hint HINT
//   vorbix-bridge-test-source silent            sets CLIPBOARD and never sends
// It prints "owning" once the compositor has the selection and runs until
// another program takes it.
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

struct State {
    zwlr_data_control_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
    std::string text;
    std::string hint;
    bool silent = false;
    bool cancelled = false;
    std::vector<int> held;  // the silent mode's pipes, never written
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        state->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat)
        state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryEvents = {&OnGlobal, &OnGlobalRemoved};

void Send(void* data, zwlr_data_control_source_v1*, const char* type, int descriptor)
{
    auto* state = static_cast<State*>(data);
    if (state->silent) {
        state->held.push_back(descriptor);
        return;
    }
    const std::string& bytes = std::strcmp(type, "x-kde-passwordManagerHint") == 0 ? state->hint : state->text;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            break;
        done += std::size_t(put);
    }
    close(descriptor);
}
void Cancelled(void* data, zwlr_data_control_source_v1*) { static_cast<State*>(data)->cancelled = true; }
const zwlr_data_control_source_v1_listener SourceEvents = {&Send, &Cancelled};

}  // namespace

int main(int argc, char** argv)
{
    State state;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "offer" && argc == 4) {
        state.text = argv[2];
        state.hint = argv[3];
    } else if (mode == "silent") {
        state.silent = true;
        state.text = "never sent";
    } else {
        std::fprintf(stderr, "usage: vorbix-bridge-test-source offer TEXT HINT | silent\n");
        return 64;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    wl_registry_add_listener(wl_display_get_registry(display), &RegistryEvents, &state);
    wl_display_roundtrip(display);
    if (!state.manager || !state.seat)
        return 1;
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(state.manager, state.seat);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(state.manager);
    zwlr_data_control_source_v1_add_listener(source, &SourceEvents, &state);
    zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
    if (!state.hint.empty())
        zwlr_data_control_source_v1_offer(source, "x-kde-passwordManagerHint");
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("owning\n");
    std::fflush(stdout);
    while (!state.cancelled && wl_display_dispatch(display) >= 0) {
    }
    wl_display_disconnect(display);
    return 0;
}
