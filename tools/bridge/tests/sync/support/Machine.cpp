/*
 * Gives the sync tests machines that share a host but no state: each is a directory tree plus the
 * processes whose environment points into it. Construction makes the directories, picks the ports
 * and creates the Syncthing identity, so both machines must exist before either is configured with
 * the other's port and device ID. The configuration has to be written before Syncthing starts, and
 * the display must be up before a program that needs DISPLAY. Tests then copy and paste through X,
 * but read the history and the sync folder straight from the files under the home.
 */
#include "support/Machine.h"

#include <clip/Conversions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace synctest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that is missing or cannot be opened reads as an empty string, so callers see a failed
// read as missing content.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A TCP port on 127.0.0.1 that nothing listens on now.
int FreePort()
{
    // The address leaves the port at 0, so bind lets the kernel pick an unused one and getsockname
    // reads back which. The socket is closed again so that Syncthing can bind the port later.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// Changes the first match only. Text that is not found fails the test and leaves the configuration
// as it was; ASSERT returns from this function alone, so the caller goes on to its next
// replacement.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

std::string FirstDeviceId(const std::string& config)
{
    // The searched text is 12 characters long, and a Syncthing device ID is 63: eight groups of
    // seven with seven dashes between them. The constructor reads it before a peer is added, while
    // the machine's own device is the one listed.
    const std::size_t at = config.find("<device id=\"");
    return at == std::string::npos ? "" : config.substr(at + 12, 63);
}

}  // namespace

std::string BridgeProgram() { return bridgetest::BinaryDir() + "/tools/bridge/vorbix-bridge"; }

std::vector<std::uint8_t> TextClip(const std::string& text) { return clip::TextClipFromUtf8(text); }

Machine::Machine(const std::string& root, const std::string& name, bool rescanFound)
    : root(root + "/" + name), name(name), rescanFound(rescanFound)
{
    // The parameter root hides the member: without this-> the directories would land in the
    // scratch directory that both machines share.
    for (const char* directory : {"/home", "/run"})
        fs::create_directories(this->root + directory);
    fs::permissions(this->root + "/run", fs::perms::owner_all);
    // Chosen here rather than at start, because the peer's configuration needs listenPort before
    // this machine's Syncthing runs.
    listenPort = FreePort();
    guiPort = FreePort();
    const Finished made = bridgetest::RunProgram(
        {"syncthing", "generate", "--home=" + SyncthingHome(), "--no-default-folder"}, {}, 60s, true);
    // ASSERT cannot be used in a constructor, so a failure is recorded and construction carries
    // on; with no config.xml written, deviceId stays empty.
    EXPECT_EQ(made.status, 0) << made.output;
    deviceId = FirstDeviceId(ReadFile(SyncthingHome() + "/config.xml"));
}

Machine::~Machine()
{
    // The clipboard owner and the bridge are clients of the display, so Xvfb is let go last.
    owner = Running();
    StopBridge();
    StopSyncthing();
    xvfb = Running();
}

std::vector<std::string> Machine::Environment() const
{
    // env is called without -i, so PATH and whatever else is not set here comes from the test
    // process. WAYLAND_DISPLAY is emptied to keep programs off the desktop session the tests may
    // be run from. DISPLAY is empty until StartDisplay has run.
    return {"env",
            "HOME=" + Home(),
            "XDG_CONFIG_HOME=" + Home() + "/.config",
            "XDG_DATA_HOME=" + Home() + "/.local/share",
            "XDG_STATE_HOME=" + Home() + "/.local/state",
            "XDG_CACHE_HOME=" + Home() + "/.cache",
            "XDG_RUNTIME_DIR=" + root + "/run",
            "DISPLAY=" + display,
            "WAYLAND_DISPLAY=",
            "STNOUPGRADE=1",
            "STNODEFAULTFOLDER=1"};
}

std::vector<std::string> Machine::AsMachine(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = Environment();
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

Finished Machine::Run(std::vector<std::string> arguments, const std::string& input, bool withErrors) const
{
    return bridgetest::RunProgram(AsMachine(arguments), input, 30s, withErrors);
}

Running Machine::Start(std::vector<std::string> arguments, const std::string& input, bool withErrors) const
{
    return Running(AsMachine(arguments), input, withErrors);
}

// Edits the file that "syncthing generate" wrote, by matching its default values literally. It
// works once per machine: a second call would no longer find the default GUI address and would
// fail there.
void Machine::ConfigureSyncthing(const Machine& peer, bool shareFolder)
{
    const std::string path = SyncthingHome() + "/config.xml";
    std::string config = ReadFile(path);
    // Nothing beyond this machine: no discovery, relays, NAT traversal,
    // STUN, usage or crash reports, upgrades; loopback addresses only.
    Replace(config, "<address>127.0.0.1:8384</address>",
            "<address>127.0.0.1:" + std::to_string(guiPort) + "</address>");
    Replace(config, "<listenAddress>default</listenAddress>",
            "<listenAddress>tcp://127.0.0.1:" + std::to_string(listenPort) + "</listenAddress>");
    Replace(config, "<globalAnnounceServer>default</globalAnnounceServer>", "");
    Replace(config, "<globalAnnounceEnabled>true", "<globalAnnounceEnabled>false");
    Replace(config, "<localAnnounceEnabled>true", "<localAnnounceEnabled>false");
    Replace(config, "<relaysEnabled>true", "<relaysEnabled>false");
    Replace(config, "<natEnabled>true", "<natEnabled>false");
    Replace(config, "<startBrowser>true", "<startBrowser>false");
    Replace(config, "<urAccepted>0", "<urAccepted>-1");
    Replace(config, "<crashReportingEnabled>true", "<crashReportingEnabled>false");
    Replace(config, "<autoUpgradeIntervalH>12", "<autoUpgradeIntervalH>0");
    Replace(config, "<stunServer>default</stunServer>", "");
    Replace(config, "<stunKeepaliveStartS>180", "<stunKeepaliveStartS>0");
    // With the default of 60 seconds, a peer that starts later or comes back after a stop could
    // wait a minute for the next attempt.
    Replace(config, "<reconnectionIntervalS>60", "<reconnectionIntervalS>1");
    std::string devices =
        "<device id=\"" + peer.deviceId + "\" name=\"" + peer.name +
        "\" compression=\"metadata\" introducer=\"false\"><address>tcp://127.0.0.1:" + std::to_string(peer.listenPort) +
        "</address></device>\n    ";
    // False for the machine that gets the folder from --sync-setup, which would otherwise have
    // nothing left to prove. The hourly rescan is too slow for a test, so changes are found by the
    // watcher after its one second delay.
    if (shareFolder)
        devices += "<folder id=\"vorbix-clips\" label=\"Vorbix clips\" path=\"" + SyncRoot() +
                   "\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" "
                   "fsWatcherDelayS=\"1\"><device id=\"" +
                   deviceId + "\"></device><device id=\"" + peer.deviceId + "\"></device></folder>\n    ";
    // Devices and folders are siblings of the gui element, so they go in just before its opening
    // tag, which is put back after them.
    Replace(config, "<gui ", devices + "<gui ");
    WriteFile(path, config);
    fs::create_directories(SyncRoot());
    fs::permissions(SyncRoot(), fs::perms::owner_all);
}

void Machine::StartSyncthing()
{
    syncthing = Start({"syncthing", "serve", "--home=" + SyncthingHome(), "--no-browser", "--no-restart",
                       "--logfile=" + root + "/syncthing.log"});
    // A running process is not yet a usable one: the command line client succeeds only once
    // Syncthing answers its API.
    ASSERT_TRUE(bridgetest::WaitFor(
        [&] {
            return Run({"syncthing", "cli", "--home=" + SyncthingHome(), "show", "system"}).status == 0;
        },
        30s))
        << ReadFile(root + "/syncthing.log");
}

void Machine::StopSyncthing()
{
    // The check lets the destructor call this for a Syncthing that never started or was already
    // stopped by a test.
    if (syncthing.pid() > 0 && syncthing.alive())
        syncthing.Stop(SIGTERM, 20s);
    syncthing = Running();
}

bool Machine::SyncthingConnected() const
{
    const Finished connections = Run({"syncthing", "cli", "--home=" + SyncthingHome(), "show", "connections"});
    // The peer is the only other device configured, so one connected entry is enough. A failed
    // query lacks the text and counts as not connected, which lets callers poll.
    return connections.output.find("\"connected\": true") != std::string::npos;
}

void Machine::StartDisplay()
{
    // With -displayfd 1 Xvfb picks a free display number itself and writes it to its standard
    // output, so two machines cannot collide on a fixed one.
    xvfb = Running({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    const std::string number = xvfb.ReadLine(20s);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    // Keeps the leading digits only: a line "99" with a line end becomes ":99".
    display = ":" + number.substr(0, number.find_first_not_of("0123456789"));
}

// The settings are stored before the bridge starts. The wait is for the machine's own sync folder,
// so SYNC must be on by then and SYNCNAME must equal the machine's name.
void Machine::StartBridge(const std::vector<std::string>& toolTypes)
{
    std::vector<std::string> set = {BridgeProgram(), "--set"};
    set.insert(set.end(), toolTypes.begin(), toolTypes.end());
    const Finished written = Run(set, {}, true);
    ASSERT_EQ(written.status, 0) << written.output;
    bridge = Start({BridgeProgram(), "--foreground", "--backend", "x11"});
    ASSERT_TRUE(bridgetest::WaitFor([&] { return fs::exists(OwnFolder()); }, 20s)) << "the bridge did not start";
}

void Machine::StopBridge()
{
    if (bridge.pid() > 0 && bridge.alive()) {
        EXPECT_EQ(bridge.Stop(SIGTERM), 0) << "SIGTERM ends the bridge cleanly";
    }
    bridge = Running();
}

// Uses Start and not Run, since under X11 the program that owns the clipboard serves its contents
// on request and must stay alive for as long as others may paste.
void Machine::Copy(const std::string& text, bool secret)
{
    std::vector<std::string> offer = {bridgetest::BinaryDir() + "/tools/bridge/vorbix-bridge-test-owner", "offer",
                                      text};
    if (secret)
        offer.push_back("secret");
    owner = Start(offer);
}

std::string Machine::Paste() const
{
    return Run({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}).output;
}

std::string Machine::UnitText(int unit) const
{
    // Naming the variable clip does not hide the namespace: a name before :: is looked up among
    // namespaces and types only.
    const std::string clip = ReadFile(Home() + "/.local/share/vorbix/clips/" + std::to_string(unit));
    std::string error;
    return clip::Utf8FromTextClip({reinterpret_cast<const std::uint8_t*>(clip.data()), clip.size()}, error)
        .value_or("");
}

// Unit 0 is the newest. The result has exactly length entries, with an empty text for a unit that
// holds no clip.
std::vector<std::string> Machine::History(int length) const
{
    std::vector<std::string> texts;
    for (int unit = 0; unit < length; ++unit)
        texts.push_back(UnitText(unit));
    return texts;
}

std::vector<std::string> Machine::ClipFiles(const std::string& machine) const
{
    std::vector<std::string> names;
    std::error_code ignored;
    // The error code makes a folder that does not exist yet an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(SyncRoot() + "/" + machine, ignored))
        names.push_back(entry.path().filename());
    // Directory order is unspecified; sorting lets tests compare two listings directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Machine::ConflictFiles() const
{
    std::vector<std::string> found;
    std::error_code ignored;
    // Searches every machine's folder under the sync root, as Syncthing puts a conflict copy
    // beside the file it concerns.
    for (const auto& entry : fs::recursive_directory_iterator(SyncRoot(), ignored))
        if (entry.path().filename().string().find(".sync-conflict-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

}  // namespace synctest
