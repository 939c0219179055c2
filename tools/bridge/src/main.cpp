// vorbix-bridge: unit 0 and the desktop's CLIPBOARD as one.
//
//   vorbix-bridge [--foreground] [--verbose]    start (one per display)
//   vorbix-bridge --quit                        end the one running
//   vorbix-bridge --set KEY=VALUE...            change settings (the running one applies them)
//   vorbix-bridge --settings                    show the settings
#include "Bridge.h"
#include "EventLoop.h"
#include "Log.h"
#include "Settings.h"
#include "X11Selection.h"

#include <clip/BridgeLauncher.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace bridge;

struct Options {
    bool foreground = false;
    bool verbose = false;
    bool quit = false;
    bool show = false;
    std::vector<std::string> changes;  // --set
};

constexpr const char* Usage =
    "usage: vorbix-bridge [--foreground] [--verbose] | --quit | --set KEY=VALUE... | --settings\n";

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
        else if (option == "--settings")
            options.show = true;
        else if (option == "--set" && index + 1 < argc)
            while (index + 1 < argc && !std::string_view(argv[index + 1]).starts_with("--"))
                options.changes.emplace_back(argv[++index]);
        else
            return false;
    }
    const int actions = options.quit + options.show + !options.changes.empty();
    return actions <= 1 && (actions == 0 || (!options.foreground && !options.verbose));
}

void PrintWarnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "vorbix-bridge: %s\n", warning.c_str());
}

int ShowSettings()
{
    std::vector<std::string> warnings;
    const Settings settings = ReadSettings(warnings);
    PrintWarnings(warnings);
    for (const std::string& entry : SettingsAsToolTypes(settings))
        std::printf("%s\n", entry.c_str());
    return 0;
}

// The running bridge sees its icon replaced and applies the change itself.
int SetSettings(const std::vector<std::string>& changes)
{
    std::vector<std::string> warnings;
    std::string error;
    const bool changed = ChangeSettings(changes, error, warnings);
    PrintWarnings(warnings);
    if (!changed) {
        std::fprintf(stderr, "vorbix-bridge: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The display the X11 backend serves, as the environment names it.
std::string DisplayServed()
{
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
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

void LogWarnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        LogNote("%s", warning.c_str());
}

std::string SettingsLine(const Settings& settings)
{
    std::string line;
    for (const std::string& entry : SettingsAsToolTypes(settings))
        line += (line.empty() ? "" : " ") + entry;
    return line;
}

// The store and the unit watcher move to another unit; false, with the
// bridge left on its unit, when that one cannot be used.
bool MoveToUnit(ULONG unit, UnitStore& store, std::unique_ptr<UnitWatcher>& watcher)
{
    std::string error;
    std::unique_ptr<UnitStore> moved = UnitStore::Open(unit, error);
    std::unique_ptr<UnitWatcher> movedWatcher =
        moved ? UnitWatcher::Open(clip::ClipDirectory(), {unit}, error) : nullptr;
    if (!movedWatcher) {
        LogError("CLIPUNIT=%lu cannot be used: %s", static_cast<unsigned long>(unit), error.c_str());
        return false;
    }
    store = *moved;
    watcher = std::move(movedWatcher);
    return true;
}

// The icon was written: its settings apply from now on.
void ApplySettings(Bridge& bridge, UnitStore& store, std::unique_ptr<UnitWatcher>& watcher)
{
    const Settings& current = bridge.Current();
    std::vector<std::string> warnings;
    Settings changed = LoadSettings(warnings, current);
    LogWarnings(warnings);
    if (changed == current)
        return;
    if (changed.unit != current.unit && !MoveToUnit(changed.unit, store, watcher)) {
        changed.unit = current.unit;
        changed.history = current.history;
    }
    bridge.Apply(changed);
    LogNote("settings applied: %s", SettingsLine(changed).c_str());
}

int RunBridge(const Options& options)
{
    SetLog(LogTarget::Stderr, options.verbose);
    const int signals = BlockTerminationSignals();
    std::vector<std::string> warnings;
    const Settings settings = LoadSettings(warnings);
    LogWarnings(warnings);

    std::string error;
    std::unique_ptr<UnitStore> store = UnitStore::Open(settings.unit, error);
    std::unique_ptr<UnitWatcher> watcher =
        store ? UnitWatcher::Open(clip::ClipDirectory(), {settings.unit}, error) : nullptr;
    if (!watcher) {
        LogError("%s", error.c_str());
        return 1;
    }
    std::unique_ptr<SettingsWatch> settingsWatch = SettingsWatch::Open(error);
    if (!settingsWatch)
        LogNote("%s; a changed icon applies at the next start", error.c_str());
    Bridge bridge(settings, *store);
    // PRIMARY is always watched, so that PRIMARY=YES can apply while running.
    X11Opened desktop = OpenX11Selections(bridge, {{}, true, true});
    if (desktop.status == X11Start::AlreadyRunning) {
        LogNote("a bridge already runs on this display");
        return 0;
    }
    if (desktop.status != X11Start::Started) {
        LogError("%s", desktop.message.c_str());
        return 1;
    }
    // Other programs tell by this lock that a bridge runs for the display.
    const platform::host::FileDescriptor running = clip::HoldBridgeLock(DisplayServed(), error);
    if (!running)
        LogNote("%s", error.c_str());
    if (!options.foreground && !Detach()) {
        LogError("cannot detach from the terminal");
        return 1;
    }
    bridge.Attach(*desktop.backend);
    bridge.Start(desktop.backend->OwnedByOther(Selection::Clipboard));
    LogDetail("bridging unit %lu and CLIPBOARD", static_cast<unsigned long>(settings.unit));
    LoopEnd end;
    while ((end = RunLoop(bridge, *desktop.backend, *watcher, signals, settingsWatch.get())) ==
           LoopEnd::SettingsChanged)
        ApplySettings(bridge, *store, watcher);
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
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 64;
    }
    if (options.show)
        return ShowSettings();
    if (!options.changes.empty())
        return SetSettings(options.changes);
    return options.quit ? Quit() : RunBridge(options);
}
