// vorbix-bridge: unit 0 and the desktop's CLIPBOARD as one.
//
//   vorbix-bridge [--foreground] [--verbose]    start (one per display)
//   vorbix-bridge --quit                        end the one running
//   vorbix-bridge --help | --version
#include "Bridge.h"
#include "EventLoop.h"
#include "Log.h"
#include "Settings.h"
#include "X11Selection.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace bridge;

struct Options {
    bool foreground = false;
    bool verbose = false;
    bool quit = false;
};

constexpr const char* Usage = "usage: vorbix-bridge [--foreground] [--verbose] | --quit | --help | --version\n";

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
        else
            return false;
    }
    return true;
}

int Quit()
{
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
    X11Opened desktop = OpenX11Selections(bridge, {{}, settings.followPrimary, true});
    if (desktop.status == X11Start::AlreadyRunning) {
        LogNote("a bridge already runs on this display");
        return 0;
    }
    if (desktop.status != X11Start::Started) {
        LogError("%s", desktop.message.c_str());
        return 1;
    }
    if (!options.foreground && !Detach()) {
        LogError("cannot detach from the terminal");
        return 1;
    }
    bridge.Attach(*desktop.backend);
    bridge.Start(desktop.backend->OwnedByOther(Selection::Clipboard));
    LogDetail("bridging unit %lu and CLIPBOARD", static_cast<unsigned long>(settings.unit));
    const LoopEnd end = RunLoop(bridge, *desktop.backend, *watcher, signals);
    if (end == LoopEnd::DesktopGone)
        LogNote("the X server went away; ending");
    else if (end == LoopEnd::WatchLost)
        LogError("the clip directory went away; ending");
    desktop.backend.reset();
    return end == LoopEnd::WatchLost ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asked for, the usage goes to standard output and is no error.
    const std::string_view only = argc == 2 ? argv[1] : "";
    if (only == "--help" || only == "--version") {
        if (only == "--help")
            std::fputs(Usage, stdout);
        else
            std::printf("vorbix-bridge %s\n", VORBIX_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 64;
    }
    return options.quit ? Quit() : RunBridge(options);
}
