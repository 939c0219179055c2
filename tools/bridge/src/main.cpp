// vorbix-bridge: unit 0 and the desktop's CLIPBOARD as one.
//
//   vorbix-bridge [--foreground] [--verbose] [--backend x11|wayland]
//                                               start (one per display)
//   vorbix-bridge --quit                        end the one running
//   vorbix-bridge --set KEY=VALUE...            change settings (the running one applies them)
//   vorbix-bridge --settings                    show the settings
//   vorbix-bridge --sync-setup [DEVICE...]      share SYNC: through Syncthing
//   vorbix-bridge --help | --version
#include "Bridge.h"
#include "EventLoop.h"
#include "Log.h"
#include "Settings.h"
#include "Sync.h"
#include "SyncSetup.h"
#include "Syncthing.h"
#include "WaylandSelection.h"
#include "X11Selection.h"

#include <VorbixVersion.h>
#include <clip/BridgeLauncher.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace bridge;

// Automatic lets the environment decide: TryWayland and OpenDesktop look at WAYLAND_DISPLAY and
// DISPLAY. The other two force a backend, and a forced backend that cannot be opened ends the
// start with an error instead of trying the other one.
enum class BackendChoice { Automatic, X11, Wayland };

struct Options {
    bool foreground = false;
    bool verbose = false;
    bool quit = false;
    bool show = false;
    // Needs a flag of its own because the device list may rightly be empty, while --set is
    // recognised by its non-empty list of changes.
    bool syncSetup = false;
    std::vector<std::string> devices;  // --sync-setup
    std::vector<std::string> changes;  // --set
    BackendChoice backend = BackendChoice::Automatic;
};

constexpr const char* Usage =
    "usage: vorbix-bridge [--foreground] [--verbose] [--backend x11|wayland] | --quit | --set "
    "KEY=VALUE... | --settings | --sync-setup [DEVICE...] | --help | --version\n";
constexpr const char* BackendHelp =
    "\nThe backend is chosen at start: wayland when WAYLAND_DISPLAY is set and the compositor\n"
    "offers a data-control protocol (KDE Plasma on Wayland, Sway, Hyprland, river, labwc, niri,\n"
    "Wayfire); otherwise x11 when DISPLAY is set (X11 sessions, and GNOME on Wayland through\n"
    "XWayland). --backend forces one; --foreground --verbose names the one chosen and why.\n"
    "\n--sync-setup shares the clips with your other machines through your running Syncthing:\n"
    "name those machines' devices (ids, or the names Syncthing knows them by).\n";

// Writes choice only on a match, so a failed attempt leaves the earlier value in place and
// ParseOptions can go on to its next branch.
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

// Returns false for an unknown word, a missing or wrong --backend value, or a combination that
// makes no sense; main then prints the usage. Options filled in before the failure are not used.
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
        else if (option == "--sync-setup") {
            options.syncSetup = true;
            // Takes words up to the next one that begins with "--", so "--sync-setup a b --quit"
            // collects a and b and then still sees --quit. The --set loop below works the same
            // way.
            while (index + 1 < argc && !std::string_view(argv[index + 1]).starts_with("--"))
                options.devices.emplace_back(argv[++index]);
        } else if (option == "--set" && index + 1 < argc)
            while (index + 1 < argc && !std::string_view(argv[index + 1]).starts_with("--"))
                options.changes.emplace_back(argv[++index]);
        else if (option == "--backend" && index + 1 < argc && ParseBackend(argv[index + 1], options.backend))
            ++index;
        else if (option.starts_with("--backend=") && ParseBackend(option.substr(10), options.backend))
            continue;
        else
            return false;
    }
    // The flags add up as 0 or 1 each. "--quit --settings" gives 2 and is refused; "--quit
    // --verbose" gives 1 and is refused because --foreground and --verbose belong to starting the
    // bridge. --backend is let through with an action, since Quit uses it too.
    const int actions = options.quit + options.show + options.syncSetup + !options.changes.empty();
    return actions <= 1 && (actions == 0 || (!options.foreground && !options.verbose));
}

void PrintWarnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "vorbix-bridge: %s\n", warning.c_str());
}

int ShowSettings()
{
    // Warnings go to stderr and settings to stdout, so output piped into another program holds
    // only the settings and the sync state.
    std::vector<std::string> warnings;
    const Settings settings = ReadSettings(warnings);
    PrintWarnings(warnings);
    for (const std::string& entry : SettingsAsToolTypes(settings))
        std::printf("%s\n", entry.c_str());
    for (const std::string& line : SyncState(settings))
        std::printf("%s\n", line.c_str());
    return 0;
}

// The running bridge sees its icon replaced and applies the change itself.
int SetSettings(const std::vector<std::string>& changes)
{
    std::vector<std::string> warnings;
    std::string error;
    const bool changed = ChangeSettings(changes, error, warnings);
    // Printed before the result is looked at, so warnings are shown whether or not the change
    // succeeded.
    PrintWarnings(warnings);
    if (!changed) {
        std::fprintf(stderr, "vorbix-bridge: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// A variable that is present but empty counts as not set, the same as one that is missing.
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
    // Follows the order in which OpenDesktop picks a backend, so a plain --quit looks first where
    // a plain start would have gone.
    if (TryWayland(choice)) {
        const WaylandQuit ended = QuitWaylandBridge(std::chrono::seconds(5));
        if (ended == WaylandQuit::Ended)
            return 0;
        if (ended == WaylandQuit::StillRunning) {
            std::fprintf(stderr, "vorbix-bridge: the running bridge did not end\n");
            return 1;
        }
        // No Wayland bridge was ended here. With an automatic choice and DISPLAY set, the search
        // goes on to X11, because a start that failed on Wayland falls back to that backend.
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
        // Having nothing to end counts as success, so a script may call --quit without knowing
        // whether a bridge runs.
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
    // RunBridge calls this after the desktop is open, so failures up to then still reach the
    // terminal and the exit status of the command.
    const pid_t child = fork();
    if (child < 0)
        return false;
    // _exit, not exit: the parent must neither flush stdio buffers the child also holds nor run
    // exit handlers, and no destructor runs on the backend the child goes on using.
    if (child > 0)
        _exit(0);
    // The child of a fork is not a process group leader, which setsid requires. The new session
    // has no controlling terminal.
    setsid();
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        // Copies made by dup2 do not inherit O_CLOEXEC, so the three standard streams stay open
        // across an exec while the extra descriptor is closed here.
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
    // The text goes in as an argument, not as the format, so a percent sign in a warning is
    // printed as it stands.
    for (const std::string& warning : warnings)
        LogNote("%s", warning.c_str());
}

// Joins the entries with single spaces and none in front: "A=1" and "B=2" become "A=1 B=2".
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
    // Both new objects are opened before either old one is touched, so a failure at either step
    // leaves the bridge working as before.
    std::unique_ptr<UnitStore> moved = UnitStore::Open(unit, error);
    std::unique_ptr<UnitWatcher> movedWatcher =
        moved ? UnitWatcher::Open(clip::ClipDirectory(), {unit}, error) : nullptr;
    // One test covers both failures, since without a store no watcher is opened; error then holds
    // the reason from the step that failed.
    if (!movedWatcher) {
        LogError("CLIPUNIT=%lu cannot be used: %s", static_cast<unsigned long>(unit), error.c_str());
        return false;
    }
    // Assigned into the existing object, because that is the one RunBridge gave to the Bridge. The
    // watcher may be swapped as a pointer, since RunLoop is handed it anew on each call.
    store = *moved;
    watcher = std::move(movedWatcher);
    return true;
}

// The icon was written: its settings apply from now on.
void ApplySettings(Bridge& bridge, UnitStore& store, std::unique_ptr<UnitWatcher>& watcher)
{
    const Settings& current = bridge.Current();
    std::vector<std::string> warnings;
    // Loaded with the current settings at hand and then compared with them, so an icon written
    // again without a change causes no move, no Apply and no log line.
    Settings changed = LoadSettings(warnings, current);
    LogWarnings(warnings);
    if (changed == current)
        return;
    if (changed.unit != current.unit && !MoveToUnit(changed.unit, store, watcher)) {
        // The old unit stays, and its history setting with it, while the other changed settings
        // still apply. With unit 0 in use and unit 3 unusable, a new maxBytes takes effect but
        // unit and history keep their old values.
        changed.unit = current.unit;
        changed.history = current.history;
    }
    bridge.Apply(changed);
    LogNote("settings applied: %s", SettingsLine(changed).c_str());
}

// The sync folder as the settings want it: opened when sync is on, again
// when a setting it was opened with changed, closed when sync is off.
void FollowSync(Bridge& bridge, std::unique_ptr<SyncFolder>& sync, Settings& openedWith)
{
    const Settings& wanted = bridge.Current();
    // False whenever no folder is open, so after a failed open the next settings change tries
    // again, even if none of these four values differ.
    const bool same = sync && wanted.syncName == openedWith.syncName && wanted.syncKeep == openedWith.syncKeep &&
                      wanted.maxBytes == openedWith.maxBytes && wanted.unit == openedWith.unit;
    if (wanted.sync && same)
        return;
    // The bridge gets a plain pointer to the folder, so it must let go before reset destroys the
    // folder.
    bridge.AttachSync(nullptr);
    sync.reset();
    if (!wanted.sync)
        return;
    std::string error;
    sync = SyncFolder::Open(wanted, error);
    if (!sync) {
        LogError("%s", error.c_str());
        return;
    }
    // Recorded only after a successful open, so the comparison above is made against what the open
    // folder really uses.
    openedWith = wanted;
    LogDetail("clips are synced through %s/%s", sync->Root().c_str(), sync->Machine().c_str());
    std::string why;
    std::shared_ptr<SyncthingRescan> rescan = SyncthingRescan::Open(sync->Root(), why);
    // The callback holds a shared pointer, which keeps the rescan object alive for as long as the
    // folder keeps the callback. Without a rescan object sync still works, only without the prompt
    // to Syncthing.
    if (rescan)
        sync->SetRescan([rescan](const std::string& path) { rescan->Request(path); });
    else
        LogDetail("new clips wait for Syncthing's own watcher: %s", why.c_str());
    // Attached last, when the folder already has its rescan callback.
    bridge.AttachSync(sync.get());
}

// The display whose lock the bridge holds: the Wayland one where the bridge
// tries Wayland first, else the X one, as the environment names them.
std::string LockDisplay(BackendChoice choice)
{
    // The second test matters for a forced Wayland backend with WAYLAND_DISPLAY unset: the lock
    // then takes its name from DISPLAY. With neither variable set the name is empty.
    const char* name = std::getenv(TryWayland(choice) && Set("WAYLAND_DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY");
    return name ? name : "";
}

// The desktop's selections, through the backend the options and the
// session call for; exitStatus is set when the bridge is not to run.
struct Desktop {
    // Empty whenever exitStatus is set, so callers must check exitStatus before using it.
    std::unique_ptr<SelectionBackend> backend;
    const char* name = "";
    std::optional<int> exitStatus;
};

Desktop OpenDesktop(Bridge& bridge, const Settings& settings, BackendChoice choice)
{
    Desktop desktop;
    // Carries the reason for ending up on X11 through the function, for the log line on success
    // and for the error when DISPLAY is missing too.
    std::string why = choice == BackendChoice::X11 ? "--backend x11" : "WAYLAND_DISPLAY is not set";
    if (TryWayland(choice)) {
        WaylandOpened wayland = OpenWaylandSelections(bridge, {true, !settings.skipSecrets});
        if (wayland.status == WaylandStart::Started) {
            LogDetail("using the Wayland backend (%s): %s", wayland.protocol.c_str(),
                      choice == BackendChoice::Wayland ? "--backend wayland" : "WAYLAND_DISPLAY is set");
            desktop.backend = std::move(wayland.backend);
            desktop.name = "the Wayland compositor";
            return desktop;
        }
        // No fallback to X11 here: a bridge already serves this display, and a second one through
        // XWayland would compete with it.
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
    // Checked only for an automatic choice. With --backend x11 the attempt is made regardless, and
    // its own message explains a failure.
    if (choice == BackendChoice::Automatic && !Set("DISPLAY")) {
        LogError("no desktop clipboard to bridge: %s, and DISPLAY is not set", why.c_str());
        desktop.exitStatus = 1;
        return desktop;
    }
    X11Opened x11 = OpenX11Selections(bridge, {{}, true, true});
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
    // Blocked before anything is opened; the returned value is what RunLoop later uses to notice
    // these signals.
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
    // Optional, unlike the store and watcher: without it the bridge runs, and RunLoop receives
    // null in its place.
    std::unique_ptr<SettingsWatch> settingsWatch = SettingsWatch::Open(error);
    if (!settingsWatch)
        LogNote("%s; a changed icon applies at the next start", error.c_str());
    Bridge bridge(settings, *store);
    // Other programs tell by this lock that a bridge runs for the display;
    // taken before the desktop is opened, it also keeps two bridges started
    // at once from taking the desktop from each other.
    bool heldByAnother = false;
    // Held in a local so that it lasts until RunBridge returns. When the lock cannot be had for a
    // reason other than another holder, the bridge notes it and runs anyway.
    const platform::host::FileDescriptor running =
        clip::HoldBridgeLock(LockDisplay(options.backend), error, &heldByAnother);
    if (heldByAnother) {
        LogNote("a bridge already runs on this display");
        return 0;
    }
    if (!running)
        LogNote("%s", error.c_str());
    Desktop desktop = OpenDesktop(bridge, settings, options.backend);
    if (desktop.exitStatus)
        return *desktop.exitStatus;
    // Only now is the start known to have worked, so the command returns to the shell with a
    // bridge that has its desktop.
    if (!options.foreground && !Detach()) {
        LogError("cannot detach from the terminal");
        return 1;
    }
    // The bridge is built before the backend, which needs it as listener, so the backend is
    // attached afterwards and before Start.
    bridge.Attach(*desktop.backend);
    bridge.Start(desktop.backend->OwnedByOther(Selection::Clipboard));
    LogDetail("bridging unit %lu and CLIPBOARD", static_cast<unsigned long>(settings.unit));
    std::unique_ptr<SyncFolder> sync;
    // Starts with default values; with no folder open yet, the first FollowSync ignores them.
    Settings syncedWith;
    FollowSync(bridge, sync, syncedWith);
    LoopEnd end;
    // RunLoop returns for each settings change because the watcher and the sync folder may be
    // replaced; the next call then gets the new objects.
    while ((end = RunLoop(bridge, *desktop.backend, *watcher, signals, settingsWatch.get(), sync.get())) ==
           LoopEnd::SettingsChanged) {
        ApplySettings(bridge, *store, watcher);
        FollowSync(bridge, sync, syncedWith);
    }
    // The folder is a local declared after the bridge and is destroyed first, so the bridge must
    // drop its pointer before that.
    bridge.AttachSync(nullptr);
    if (end == LoopEnd::DesktopGone)
        LogNote("%s went away; ending", desktop.name);
    else if (end == LoopEnd::WatchLost)
        LogError("the clip directory went away; ending");
    // The backend reports to the bridge as its listener, so it is ended while the bridge still
    // exists.
    desktop.backend.reset();
    // Losing the desktop is a normal end, as at logout; only losing the clip directory makes the
    // exit status 1.
    return end == LoopEnd::WatchLost ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asked for, the usage goes to standard output and is no error.
    const std::string_view only = argc == 2 ? argv[1] : "";
    // Recognised only as the sole argument. Next to others, as in "--help --quit", ParseOptions
    // does not know the word and the usage error follows.
    if (only == "--help" || only == "--version") {
        if (only == "--help") {
            std::fputs(Usage, stdout);
            std::fputs(BackendHelp, stdout);
        } else {
            return vorbix::PrintVersion("vorbix-bridge") ? 0 : 1;
        }
        // Flushing here brings out a write error, such as a full disk behind a redirect, while the
        // exit status can still report it.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 64;
    }
    // ParseOptions has let at most one action through, so the order of these tests does not
    // matter; with no action the bridge starts.
    if (options.show)
        return ShowSettings();
    if (options.syncSetup)
        return SetUpSync(options.devices);
    if (!options.changes.empty())
        return SetSettings(options.changes);
    return options.quit ? Quit(options.backend) : RunBridge(options);
}
