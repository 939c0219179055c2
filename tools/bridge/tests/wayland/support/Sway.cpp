#include "Sway.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace bridgetest {

namespace fs = std::filesystem;

Sway::Sway()
{
    std::string pattern = (fs::temp_directory_path() / "vorbix-sway-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    directory = pattern;
    runtime = directory + "/run";
    fs::create_directories(runtime);
    fs::permissions(directory, fs::perms::owner_all | fs::perms::others_exec);
    std::ofstream(runtime + "/config") << "xwayland disable\noutput HEADLESS-1 resolution 640x480\n";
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
    server = Running(command);
    WaitFor([&] { return !Socket().empty() || !server.alive(); });
}

Sway::~Sway()
{
    if (server.pid() > 0)
        server.Stop(SIGTERM);
    std::error_code error;
    if (!directory.empty())
        fs::remove_all(directory, error);
}

std::string Sway::Socket() const
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error)) {
        const std::string name = entry.path().filename();
        if (name.starts_with("wayland-") && !name.ends_with(".lock"))
            return entry.path();
    }
    return {};
}

void Sway::Kill() { server.Stop(SIGKILL); }

}  // namespace bridgetest
