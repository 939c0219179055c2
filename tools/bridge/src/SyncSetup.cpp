/*
 * Sets up the sharing of the SYNC: folder by running Syncthing's command line, and describes the
 * state of syncing in lines of text. SetUpSync first makes sure that Syncthing is there and
 * answers, then resolves the devices named, writes the ignore file, adds the folder, shares it and
 * last of all turns the setting on. Each step reports through a bool and a sentence in error, and
 * the first failure ends the chain. Every call to Syncthing goes through Run, which waits for the
 * program to end. SyncState stands apart from this: it counts clip files and compares the folder's
 * path in Syncthing's configuration with SYNC:.
 */
#include "SyncSetup.h"

#include "Sync.h"
#include "Syncthing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bridge {
namespace {

// Ends by saying that nothing was changed, so it may only be printed before the first step that
// changes something.
constexpr const char* InstallHelp =
    "Syncthing is not installed. Install it from your distribution and start it for your user:\n"
    "  Debian, Ubuntu:  sudo apt install syncthing\n"
    "  Fedora:          sudo dnf install syncthing\n"
    "  Arch:            sudo pacman -S syncthing\n"
    "  then:            systemctl --user enable --now syncthing.service\n"
    "and run vorbix-bridge --sync-setup again. Nothing was changed.\n";

// A status of -1 means that the program did not start or did not exit by itself; otherwise it is
// the exit code. Output may be there whatever the status is.
struct Ran {
    int status = -1;
    std::string output;
};

// Runs a program found on PATH (never through a shell) and collects its
// standard output; its error output goes where ours does.
Ran Run(std::vector<std::string> arguments)
{
    Ran ran;
    int ends[2];
    // Both ends close on exec, so the child keeps only the copy that adddup2 makes as its standard
    // output.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return ran;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input, the program cannot stop to wait for the person to type.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The pointers lead into the strings of arguments, which is taken by value so that they are
    // writable and live until the call returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const bool started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    // Our copy of the write end is closed right after this, before reading: while it is open, the
    // read below would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    char block[4096];
    ssize_t got;
    // All output is read before waitpid. The other way round, a program that fills the pipe would
    // wait for us while we wait for it.
    while (started && (got = ::read(ends[0], block, sizeof block)) > 0)
        ran.output.append(block, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    // waitpid also clears away the ended child. One ended by a signal has no exit code and counts
    // as -1.
    if (started && ::waitpid(child, &status, 0) == child)
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

bool OnPath(const std::string& program)
{
    // Without PATH nothing is found. Empty entries are passed over, so the current directory is
    // not searched on their account.
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':'))
        if (!directory.empty() && ::access((directory + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::vector<std::string> Lines(const std::string& text)
{
    // Blank lines are dropped, so callers can take front() as the first line with content once
    // they know the list is not empty.
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The person's Syncthing through its own command line.
class Syncthing {
public:
    explicit Syncthing(std::string home) : home(std::move(home)) {}
    Ran Cli(std::vector<std::string> words) const
    {
        std::vector<std::string> command = {"syncthing", "cli"};
        // Without a home the option is left out and Syncthing uses its own default. As one
        // argument, a path with spaces stays whole, since no shell splits it.
        if (!home.empty())
            command.push_back("--home=" + home);
        command.insert(command.end(), words.begin(), words.end());
        return Run(command);
    }
    // This device's id, empty when Syncthing does not answer.
    std::string OwnId() const
    {
        // The value is cut out by its quotes. "\"myID\"" is six characters long, so the search
        // from key + 6 finds the quote that opens the value: in \"myID\": \"ABC\" the quotes stand
        // at 8 and 12, and the three characters from 9 on are the id. A quote not found is carried
        // on as npos and gives an empty id.
        const Ran system = Cli({"show", "system"});
        const std::size_t key = system.output.find("\"myID\"");
        const std::size_t start = key == std::string::npos ? key : system.output.find('"', key + 6);
        const std::size_t end = start == std::string::npos ? start : system.output.find('"', start + 1);
        return system.status == 0 && end != std::string::npos ? system.output.substr(start + 1, end - start - 1) : "";
    }
    // The exit status is not looked at, so a call that prints nothing reads as no devices.
    std::vector<std::string> Devices() const { return Lines(Cli({"config", "devices", "list"}).output); }
    std::string DeviceName(const std::string& id) const
    {
        // Each call starts the program once, so ResolveDevices asks only while it still needs a
        // match.
        const std::vector<std::string> lines = Lines(Cli({"config", "devices", id, "name", "get"}).output);
        return lines.empty() ? "" : lines.front();
    }

private:
    std::string home;
};

// "ABCDEFG-HIJKLMN-..." : eight groups of seven capital letters and digits.
bool IsDeviceId(const std::string& text)
{
    // Eight groups of seven make 56 characters, and the seven dashes between them bring it to 63.
    if (text.size() != 63)
        return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Each group and its dash take eight places, so the dashes stand at 7, 15 and so on up to
        // 55.
        const bool dash = at % 8 == 7;
        // The characters of base32: 0, 1, 8 and 9 do not occur, so a text with one of them is
        // treated as a name.
        if (dash ? c != '-' : !((c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7')))
            return false;
    }
    return true;
}

// The ids of the devices named; false, with a sentence, when one is not a
// device id nor the name of a device Syncthing knows.
bool ResolveDevices(const Syncthing& syncthing, const std::string& ownId, const std::vector<std::string>& named,
                    std::vector<std::string>& ids, std::string& error)
{
    const std::vector<std::string> known = syncthing.Devices();
    for (const std::string& device : named) {
        // A well-formed id is accepted even if Syncthing does not know it yet; ShareWith adds it.
        std::string id = IsDeviceId(device) ? device : "";
        // The first device with the name wins: once id is set, the test stops before DeviceName
        // starts the program again. This device is left out, so its own name does not match.
        for (const std::string& candidate : known)
            if (id.empty() && candidate != ownId && syncthing.DeviceName(candidate) == device)
                id = candidate;
        if (id.empty() || id == ownId) {
            error = device + (id == ownId && !id.empty() ? " is this device itself"
                                                         : " is neither a device id nor the name of a device "
                                                           "Syncthing knows");
            return false;
        }
        // After a failure, ids may hold the devices resolved so far; the caller goes no further
        // then.
        ids.push_back(id);
    }
    return true;
}

void ListDevices(const Syncthing& syncthing, const std::string& ownId)
{
    std::printf("No device was named, so the folder is shared with none yet. The devices Syncthing knows:\n");
    // Syncthing lists this device among the others, and it cannot be shared with itself.
    for (const std::string& id : syncthing.Devices())
        if (id != ownId)
            std::printf("  %s  %s\n", syncthing.DeviceName(id).c_str(), id.c_str());
    std::printf("Run vorbix-bridge --sync-setup NAME-OR-ID... to share the clips with some of them.\n");
}

bool AddFolder(const Syncthing& syncthing, const std::string& root, std::string& error)
{
    const std::vector<std::string> folders = Lines(syncthing.Cli({"config", "folders", "list"}).output);
    // There are three cases: an unknown folder is added, one that lies elsewhere is refused, and
    // one at root only gets its watcher settings. Running the setup again therefore does not add
    // the folder twice.
    if (std::find(folders.begin(), folders.end(), SyncFolderId) == folders.end()) {
        if (syncthing
                .Cli({"config", "folders", "add", "--id", SyncFolderId, "--label", "Vorbix clips", "--path", root,
                      "--fswatcher-enabled", "--fswatcher-delays", "1"})
                .status != 0) {
            error = "Syncthing refused the folder " + std::string(SyncFolderId);
            return false;
        }
        return true;
    }
    const std::vector<std::string> path =
        Lines(syncthing.Cli({"config", "folders", SyncFolderId, "path", "get"}).output);
    // The paths are compared as text, so both have to be written the same way. A folder elsewhere
    // is not moved, since it may already hold shared files; the person is told what to change.
    if (path.empty() || path.front() != root) {
        error = std::string("Syncthing's folder ") + SyncFolderId + " lies at " + (path.empty() ? "?" : path.front()) +
                ", not at SYNC: (" + root + "); point SYNC: there (VORBIX_ASSIGN_SYNC) or remove that folder";
        return false;
    }
    // The folder is already in place, so the results of these two calls do not decide whether the
    // setup succeeds.
    syncthing.Cli({"config", "folders", SyncFolderId, "fswatcher-enabled", "set", "true"});
    syncthing.Cli({"config", "folders", SyncFolderId, "fswatcher-delays", "set", "1"});
    return true;
}

bool ShareWith(const Syncthing& syncthing, const std::vector<std::string>& ids, std::string& error)
{
    // Both lists are read once, before the loop, so that only what is missing is added. If A is
    // known and shared already and B is new, A causes no call and B causes two. Without ids
    // nothing is added and the result is true.
    const std::vector<std::string> known = syncthing.Devices();
    const std::vector<std::string> sharing =
        Lines(syncthing.Cli({"config", "folders", SyncFolderId, "devices", "list"}).output);
    for (const std::string& id : ids) {
        // The device has to be known to Syncthing before the folder can be shared with it, so this
        // step comes first.
        if (std::find(known.begin(), known.end(), id) == known.end() &&
            syncthing.Cli({"config", "devices", "add", "--device-id", id}).status != 0) {
            error = "Syncthing refused the device " + id;
            return false;
        }
        if (std::find(sharing.begin(), sharing.end(), id) == sharing.end() &&
            syncthing.Cli({"config", "folders", SyncFolderId, "devices", "add", "--device-id", id}).status != 0) {
            error = "Syncthing did not share the folder with " + id;
            return false;
        }
    }
    return true;
}

std::size_t ClipFiles(const std::string& directory)
{
    // Only names that ClipFileTime accepts count, so temporary files and the sync program's own
    // are left out. A directory that cannot be opened counts as 0.
    std::size_t count = 0;
    if (DIR* listing = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            count += ClipFileTime(entry->d_name).has_value();
        ::closedir(listing);
    }
    return count;
}

}  // namespace

int SetUpSync(const std::vector<std::string>& named)
{
    if (!OnPath("syncthing")) {
        std::fputs(InstallHelp, stderr);
        return 1;
    }
    const Syncthing syncthing(SyncthingHome());
    const std::string ownId = syncthing.OwnId();
    // The id comes from the running Syncthing, so an empty one also shows that the later commands
    // would get no answer.
    if (ownId.empty()) {
        std::fputs("Syncthing is installed but does not run for you. Start it with\n"
                   "  systemctl --user enable --now syncthing.service\n"
                   "(or run syncthing), then run vorbix-bridge --sync-setup again. Nothing was changed.\n",
                   stderr);
        return 1;
    }
    std::vector<std::string> ids;
    std::string error;
    const std::string root = AssignDirectory("SYNC:");
    std::vector<std::string> warnings;
    // The order matters: the names are resolved before anything is written, so a mistyped one
    // changes nothing, and SYNC=YES comes last, so the bridge is not switched on for a folder that
    // was not shared. Steps done before a failure are not undone; a second run finds them done and
    // goes on.
    const bool done = ResolveDevices(syncthing, ownId, named, ids, error) && !root.empty() &&
                      WriteIgnoreFile(root, error) && AddFolder(syncthing, root, error) &&
                      ShareWith(syncthing, ids, error) && ChangeSettings({"SYNC=YES"}, error, warnings);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "vorbix-bridge: %s\n", warning.c_str());
    if (!done) {
        // An empty root stops the chain without a sentence in error, so it gets its own here.
        std::fprintf(stderr, "vorbix-bridge: %s\n", root.empty() ? "SYNC: cannot be used" : error.c_str());
        return 1;
    }
    // Read after ChangeSettings, so the machine name printed comes from the settings as they are
    // now.
    const Settings settings = ReadSettings(warnings);
    std::printf("Syncthing shares %s as folder %s (watcher delay 1 s); this machine writes its clips into %s/%s.\n"
                "Sync is on (SYNC=YES).\n",
                root.c_str(), SyncFolderId, root.c_str(), MachineName(settings).c_str());
    if (ids.empty())
        ListDevices(syncthing, ownId);
    // Syncthing connects two devices only when each has added the other, so the other machines
    // need this device's id, both for adding it and for the setup there.
    std::printf("\nOn each other machine:\n"
                "  1. install and start Syncthing, and add this device there:\n"
                "       syncthing cli config devices add --device-id %s\n"
                "  2. run: vorbix-bridge --sync-setup %s\n"
                "     (give each machine a SYNCNAME of its own if two share a host name:\n"
                "      vorbix-bridge --set SYNCNAME=laptop)\n",
                ownId.c_str(), ownId.c_str());
    return 0;
}

std::vector<std::string> SyncState(const Settings& settings)
{
    std::vector<std::string> lines;
    const std::string root = AssignDirectory("SYNC:");
    // No lines at all when sync is off.
    if (!settings.sync)
        return lines;  // SYNC=NO says it
    const std::string machine = MachineName(settings);
    lines.push_back("sync: on, this machine's clips in " + root + "/" + machine + " (" +
                    std::to_string(ClipFiles(root + "/" + machine)) + " of at most " +
                    std::to_string(settings.syncKeep) + ")");
    if (DIR* listing = ::opendir(root.c_str())) {
        // The set puts the machines in order of their names, whatever order readdir gives, so the
        // lines come out the same each time.
        std::set<std::string> others;
        while (const dirent* entry = ::readdir(listing))
            if (entry->d_type == DT_DIR && IsMachineName(entry->d_name) && entry->d_name != machine)
                others.insert(entry->d_name);
        ::closedir(listing);
        for (const std::string& other : others)
            lines.push_back("sync: from " + other + ", " + std::to_string(ClipFiles(root + "/" + other)) + " clips");
    }
    const std::string home = SyncthingHome();
    // Without a configuration directory there is nothing to look up. The path is compared with
    // root, because a folder with the right id at another place does not carry these clips.
    const std::string shared = home.empty() ? "" : SyncthingFolderPath(home, SyncFolderId);
    lines.push_back(home.empty() ? "sync: no Syncthing configuration found (vorbix-bridge --sync-setup)"
                    : shared == root
                        ? std::string("sync: Syncthing shares it as folder ") + SyncFolderId
                        : std::string("sync: Syncthing does not share it yet (vorbix-bridge --sync-setup)"));
    return lines;
}

}  // namespace bridge
