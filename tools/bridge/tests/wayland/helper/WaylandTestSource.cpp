// A desktop program for the Wayland tests, on whichever data-control
// protocol the compositor offers (through the bridge's own protocol layer,
// so that it also speaks to the test compositor that offers only the ext
// one):
//   vorbix-bridge-test-source offer TEXT HINT    sets CLIPBOARD to TEXT, also
//                                                offering the password manager
//                                                hint HINT
//   vorbix-bridge-test-source formats TYPE VALUE...
//                                                sets CLIPBOARD to several formats
//                                                in that order, each VALUE a TEXT
//                                                or @FILE (its bytes); prints
//                                                "sent TYPE" as each answer is
//                                                written
//   vorbix-bridge-test-source silent             sets CLIPBOARD and never sends
//   vorbix-bridge-test-source trickle            sets CLIPBOARD and sends a little
//                                                at a time for as long as the
//                                                reader reads, also once
//                                                cancelled; prints "sending" as
//                                                it starts, "reader gone" when
//                                                it stops
//   vorbix-bridge-test-source copy TYPE [primary|once]
//                                                sets the selection to standard
//                                                input as TYPE; once: ends after
//                                                one paste
//   vorbix-bridge-test-source paste TYPE [primary]
//                                                writes the selection as TYPE
// A value may also be -refuse (the pipe closed unwritten), -silent (never
// written) or -trickle. The sources print "owning" once the compositor has
// the selection and run until another program takes it.
#include "WaylandDataControl.h"

#include <algorithm>
#include <atomic>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

using namespace bridge;

void WriteAll(int descriptor, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            return;
        done += std::size_t(put);
    }
}

struct Format {
    std::string type;
    std::string value;  // the bytes, or -refuse, -silent, -trickle
};

class Program final : public DataControlEvents {
public:
    std::vector<Format> formats;
    std::string type = "text/plain;charset=utf-8";  // what paste asks for
    bool once = false, reportSends = false, ended = false;
    Selection selection = Selection::Clipboard;
    std::map<OfferHandle, std::vector<std::string>> offers;
    OfferHandle current[2] = {nullptr, nullptr};
    std::vector<int> held;  // the pipes of silent formats, never written
    std::vector<std::thread> writers;
    std::atomic<bool> owning = false;  // "owning" was printed

    void OfferIntroduced(OfferHandle) override {}
    void OfferType(OfferHandle offer, const char* mimeType) override { offers[offer].push_back(mimeType); }
    void SelectionOffered(Selection which, OfferHandle offer) override { current[int(which)] = offer; }
    void DeviceFinished() override { ended = true; }
    void SendRequested(SourceHandle, const char* mimeType, int descriptor) override
    {
        const auto format =
            std::find_if(formats.begin(), formats.end(), [&](const Format& each) { return each.type == mimeType; });
        const std::string value = format == formats.end() ? "-refuse" : format->value;
        if (value == "-silent") {
            held.push_back(descriptor);
        } else if (value == "-trickle") {
            writers.emplace_back([this, descriptor] {
                AwaitOwning();
                std::printf("sending\n");
                std::fflush(stdout);
                Trickle(descriptor);
            });
        } else {
            // Written apart, so that a large answer never holds up the others.
            writers.emplace_back([this, descriptor, value, type = std::string(mimeType)] {
                if (value != "-refuse")
                    WriteAll(descriptor, value);
                close(descriptor);
                AwaitOwning();
                if (reportSends) {
                    std::printf("sent %s\n", type.c_str());
                    std::fflush(stdout);
                }
            });
            ended = once;
        }
    }
    void SourceCancelled(SourceHandle) override { ended = true; }

    // The writers' lines come after "owning".
    void AwaitOwning() const
    {
        while (!owning)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // A few bytes every 20 ms until the reader closes its end.
    static void Trickle(int descriptor)
    {
        const std::string piece(64, 'x');
        while (write(descriptor, piece.data(), piece.size()) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        close(descriptor);
        std::printf("reader gone\n");
        std::fflush(stdout);
    }
};

// One type and its value of the formats mode; false when it does not read.
bool AddFormat(Program& program, const std::string& type, const std::string& value)
{
    Format format{type, value};
    if (format.value.starts_with("@")) {
        std::ifstream file(format.value.substr(1), std::ios::binary);
        if (!file)
            return false;
        format.value.assign(std::istreambuf_iterator<char>(file), {});
    }
    program.formats.push_back(std::move(format));
    return true;
}

int Usage()
{
    std::fprintf(
        stderr,
        "usage: vorbix-bridge-test-source offer TEXT HINT | formats TYPE VALUE... | silent | trickle | copy TYPE "
        "[primary|once] | paste TYPE [primary]\n");
    return 64;
}

int Paste(wl_display* display, DataControl& control, Program& program)
{
    const OfferHandle offer = program.current[int(program.selection)];
    if (!offer)
        return 1;
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return 1;
    control.Receive(offer, program.type, pipe[1]);
    wl_display_flush(display);
    close(pipe[1]);
    char buffer[65536];
    for (ssize_t got; (got = read(pipe[0], buffer, sizeof buffer)) > 0;)
        std::fwrite(buffer, 1, std::size_t(got), stdout);
    close(pipe[0]);
    return 0;
}

int Serve(wl_display* display, DataControl& control, Program& program)
{
    std::vector<std::string> types;
    for (const Format& format : program.formats)
        types.push_back(format.type);
    const SourceHandle source = control.SetSelection(program.selection, types);
    wl_display_roundtrip(display);
    std::printf("owning\n");
    std::fflush(stdout);
    program.owning = true;
    while (!program.ended && wl_display_dispatch(display) >= 0) {
    }
    for (std::thread& writer : program.writers)
        writer.join();
    for (int descriptor : program.held)
        close(descriptor);
    control.DestroySource(source);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Program program;
    std::signal(SIGPIPE, SIG_IGN);  // a reader gone shows as a failed write
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string option = argc > 3 ? argv[3] : "";
    const std::string text = "text/plain;charset=utf-8";
    if (mode == "offer" && argc == 4) {
        program.formats = {{text, argv[2]}, {"x-kde-passwordManagerHint", argv[3]}};
    } else if (mode == "formats" && argc >= 4 && argc % 2 == 0) {
        program.reportSends = true;
        for (int index = 2; index + 1 < argc; index += 2)
            if (!AddFormat(program, argv[index], argv[index + 1]))
                return Usage();
    } else if ((mode == "silent" || mode == "trickle") && argc == 2) {
        program.formats = {{text, "-" + mode}};
    } else if ((mode == "copy" || mode == "paste") && (argc == 3 || argc == 4)) {
        program.type = argv[2];
        program.once = option == "once";
        if (option == "primary")
            program.selection = Selection::Primary;
        if (mode == "copy")
            program.formats = {{argv[2], std::string(std::istreambuf_iterator<char>(std::cin), {})}};
    } else {
        return Usage();
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    DataControlGlobals globals;
    static const wl_registry_listener registryEvents = {
        [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
            static_cast<DataControlGlobals*>(data)->Announced(name, interface, version);
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryEvents, &globals);
    wl_display_roundtrip(display);
    std::unique_ptr<DataControl> control = BindDataControl(registry, globals, program);
    if (!control)
        return 1;
    wl_display_roundtrip(display);
    const int status = mode == "paste" ? Paste(display, *control, program) : Serve(display, *control, program);
    for (auto& [offer, types] : program.offers)
        control->DestroyOffer(offer);
    control.reset();
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
