// vorbix-bridge: unit 0 and the desktop's CLIPBOARD as one.
//
//   vorbix-bridge [--foreground] [--verbose] [--backend x11|wayland]
//                                               start (one per display)
//   vorbix-bridge --quit                        end the one running
#include "Bridge.h"
#include "EventLoop.h"
#include "Log.h"
#include "Settings.h"
#include "WaylandSelection.h"
#include "X11Selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace bridge;

enum class BackendChoice { Automatic, X11, Wayland };

struct Options {
    bool foreground = false;
    bool verbose = false;
    bool quit = false;
    BackendChoice backend = BackendChoice::Automatic;
};

constexpr const char* Usage = "usage: vorbix-bridge [--foreground] [--verbose] [--backend x11|wayland] | --quit\n";

bool ParseBackend(std::string_view name, BackendChoice& choice)
{
    if (name == "x11")
        choice = BackendChoice::X11;
    else if (name == "wayland")
        choice = BackendChoice::Wayland;
    else
        return false;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        if (option == "--foreground")
            options.foreground = true;
        else if (option == "--verbose")
            options.verbose = true;
        else if (option == "--quit")
            options.quit = true;
        else if (option == "--backend" && index + 1 < argc && ParseBackend(argv[index + 1], options.backend))
            ++index;
        else if (option.starts_with("--backend=") && ParseBackend(option.substr(10), options.backend))
            continue;
        else
            return false;
    }
    return true;
}

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Whether to try Wayland first: when asked, or when a Wayland session runs.
bool TryWayland(BackendChoice choice)
{
    return choice == BackendChoice::Wayland || (choice == BackendChoice::Automatic && Set("WAYLAND_DISPLAY"));
}

int Quit(BackendChoice choice)
{
    if (TryWayland(choice)) {
        const WaylandQuit ended = QuitWaylandBridge(std::chrono::seconds(5));
        if (ended == WaylandQuit::Ended)
            return 0;
        if (ended == WaylandQuit::StillRunning) {
            std::fprintf(stderr, "vorbix-bridge: the running bridge did not end\n");
            return 1;
        }
        if (choice == BackendChoice::Wayland || !Set("DISPLAY")) {
            std::fprintf(stderr, "vorbix-bridge: no bridge runs on this display\n");
            return 0;
        }
    }
    switch (QuitX11Bridge({}, std::chrono::seconds(5))) {
    case X11Quit::Ended:
        return 0;
    case X11Quit::NoneRunning:
        std::fprintf(stderr, "vorbix-bridge: no bridge runs on this display\n");
        return 0;
    case X11Quit::NoDisplay:
        std::fprintf(stderr, "vorbix-bridge: cannot open the X display\n");
        return 1;
    case X11Quit::StillRunning:
        break;
    }
    std::fprintf(stderr, "vorbix-bridge: the running bridge did not end\n");
    return 1;
}

// Leaves the terminal: the parent returns at once, the child goes on in a
// session of its own and logs to the system log.
bool Detach()
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child > 0)
        _exit(0);
    setsid();
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    SetLog(LogTarget::Syslog, LogVerbose());
    return true;
}

// The desktop's selections, through the backend the options and the
// session call for; exitStatus is set when the bridge is not to run.
struct Desktop {
    std::unique_ptr<SelectionBackend> backend;
    const char* name = "";
    std::optional<int> exitStatus;
};

Desktop OpenDesktop(Bridge& bridge, const Settings& settings, BackendChoice choice)
{
    Desktop desktop;
    std::string why = choice == BackendChoice::X11 ? "--backend x11" : "WAYLAND_DISPLAY is not set";
    if (TryWayland(choice)) {
        WaylandOpened wayland = OpenWaylandSelections(bridge, {settings.followPrimary, !settings.skipSecrets});
        if (wayland.status == WaylandStart::Started) {
            LogDetail("using the Wayland backend (%s): %s", wayland.protocol.c_str(),
                      choice == BackendChoice::Wayland ? "--backend wayland" : "WAYLAND_DISPLAY is set");
            desktop.backend = std::move(wayland.backend);
            desktop.name = "the Wayland compositor";
            return desktop;
        }
        if (wayland.status == WaylandStart::AlreadyRunning) {
            LogNote("a bridge already runs on this display");
            desktop.exitStatus = 0;
            return desktop;
        }
        if (choice == BackendChoice::Wayland) {
            LogError("%s", wayland.message.c_str());
            desktop.exitStatus = 1;
            return desktop;
        }
        why = wayland.message;
    }
    if (choice == BackendChoice::Automatic && !Set("DISPLAY")) {
        LogError("no desktop clipboard to bridge: %s, and DISPLAY is not set", why.c_str());
        desktop.exitStatus = 1;
        return desktop;
    }
    X11Opened x11 = OpenX11Selections(bridge, {{}, settings.followPrimary, true});
    if (x11.status == X11Start::AlreadyRunning) {
        LogNote("a bridge already runs on this display");
        desktop.exitStatus = 0;
    } else if (x11.status != X11Start::Started) {
        LogError("%s", x11.message.c_str());
        desktop.exitStatus = 1;
    } else {
        LogDetail("using the X11 backend: %s", why.c_str());
        desktop.backend = std::move(x11.backend);
        desktop.name = "the X server";
    }
    return desktop;
}

int RunBridge(const Options& options)
{
    SetLog(LogTarget::Stderr, options.verbose);
    const int signals = BlockTerminationSignals();
    std::vector<std::string> warnings;
    const Settings settings = LoadSettings(warnings);
    for (const std::string& warning : warnings)
        LogNote("%s", warning.c_str());

    std::string error;
    std::unique_ptr<UnitStore> store = UnitStore::Open(settings.unit, error);
    std::unique_ptr<UnitWatcher> watcher =
        store ? UnitWatcher::Open(clip::ClipDirectory(), {settings.unit}, error) : nullptr;
    if (!watcher) {
        LogError("%s", error.c_str());
        return 1;
    }
    Bridge bridge(settings, *store);
    Desktop desktop = OpenDesktop(bridge, settings, options.backend);
    if (desktop.exitStatus)
        return *desktop.exitStatus;
    if (!options.foreground && !Detach()) {
        LogError("cannot detach from the terminal");
        return 1;
    }
    bridge.Attach(*desktop.backend);
    bridge.Start(desktop.backend->OwnedByOther(Selection::Clipboard));
    LogDetail("bridging unit %lu and CLIPBOARD", static_cast<unsigned long>(settings.unit));
    const LoopEnd end = RunLoop(bridge, *desktop.backend, *watcher, signals);
    if (end == LoopEnd::DesktopGone)
        LogNote("%s went away; ending", desktop.name);
    else if (end == LoopEnd::WatchLost)
        LogError("the clip directory went away; ending");
    desktop.backend.reset();
    return end == LoopEnd::WatchLost ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 64;
    }
    return options.quit ? Quit(options.backend) : RunBridge(options);
}
