/*
 * Starts a headless sway in a temporary directory and waits for its sockets to appear there. The
 * constructor returns early when a step fails, which callers see as an empty Socket() or
 * XDisplay(). Socket paths aren't stored: each query scans the runtime directory again, so the
 * same methods serve for polling during startup. The destructor stops sway before deleting the
 * directory.
 */
#include "Sway.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace bridgetest {

namespace fs = std::filesystem;

Sway::Sway(bool xwayland)
{
    std::string pattern = (fs::temp_directory_path() / "vorbix-sway-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    directory = pattern;
    runtime = directory + "/run";
    fs::create_directories(runtime);
    // mkdtemp leaves the directory to its owner alone; with execute for others, uid 65534 can
    // reach run inside it but not list its parent.
    fs::permissions(directory, fs::perms::owner_all | fs::perms::others_exec);
    std::ofstream(runtime + "/config") << (xwayland ? "xwayland force\n" : "xwayland disable\n")
                                       << "output HEADLESS-1 resolution 640x480\n";
    // sh starts it with its standard error, sway's log, left out.
    std::vector<std::string> command = {"sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null"};
    if (getuid() == 0) {
        if (chown(runtime.c_str(), 65534, 65534) != 0)
            return;
        command.insert(command.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    fs::permissions(runtime, fs::perms::owner_all);
    command.insert(command.end(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime,
                                   "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway",
                                   "-c", runtime + "/config"});
    // sh, setpriv and env each exec the next program, so sway keeps the pid of sh and gets its
    // signals.
    server = Running(command);
    // Checking alive() too ends the wait early if sway exits before it listens.
    WaitFor([&] { return !Socket().empty() || !server.alive(); });
    if (!xwayland || Socket().empty() || !WaitFor([&] { return !IpcSocket().empty(); }))
        return;
    // Its Xwayland lets in only sway's user, which may not be ours: a
    // program sway starts opens it to us and says where it is.
    const passwd* user = getpwuid(getuid());
    const std::string told = runtime + "/display", script = runtime + "/tell-display";
    // The rename makes the file appear only once complete, so the wait below can't lead to reading
    // half a display name.
    std::ofstream(script) << "xhost +si:localuser:" << (user ? user->pw_name : "root") << " >/dev/null 2>&1\n"
                          << "printenv DISPLAY > " << told << ".new && mv " << told << ".new " << told << "\n";
    RunProgram({"swaymsg", "-s", IpcSocket(), "exec", "sh " + script});
    WaitFor([&] { return fs::exists(told); });
    std::ifstream(told) >> xDisplay;
}

Sway::~Sway()
{
    if (server.pid() > 0)
        server.Stop(SIGTERM);
    std::error_code error;
    if (!directory.empty())
        fs::remove_all(directory, error);
}

std::string Sway::Named(const std::string& prefix, const std::string& suffix) const
{
    // With the error code, an empty or unreadable runtime gives no entries instead of throwing.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error)) {
        const std::string name = entry.path().filename();
        // An empty suffix matches every name, so wayland-1.lock would otherwise pass for the
        // socket wayland-1.
        if (name.starts_with(prefix) && name.ends_with(suffix) && !name.ends_with(".lock"))
            return entry.path();
    }
    return {};
}

std::string Sway::Socket() const { return Named("wayland-", ""); }

std::string Sway::IpcSocket() const { return Named("sway-ipc.", ".sock"); }

void Sway::Kill() { server.Stop(SIGKILL); }

}  // namespace bridgetest
