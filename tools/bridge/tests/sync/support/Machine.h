// A machine for the sync tests, all on this one: its own home with XDG
// directories, its own Xvfb display, its own Syncthing (every way of
// reaching beyond this machine turned off before it starts, listening on
// 127.0.0.1 only) and its own vorbix-bridge. Programs run as the machine
// through env(1), never through a shell.
#pragma once

#include "support/Processes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synctest {

using bridgetest::Finished;
using bridgetest::Running;

class Machine {
public:
    // rescanFound: whether the machine's Syncthing lies where the bridge
    // looks for the person's own, so that it asks for a scan of each new clip.
    Machine(const std::string& root, const std::string& name, bool rescanFound = true);
    ~Machine();

    const std::string& Name() const { return name; }
    std::string Home() const { return root + "/home"; }
    std::string SyncRoot() const { return Home() + "/.local/share/vorbix/sync"; }
    std::string OwnFolder() const { return SyncRoot() + "/" + name; }
    std::string SyncthingHome() const { return rescanFound ? Home() + "/.config/syncthing" : root + "/syncthing"; }
    pid_t BridgePid() const { return bridge.pid(); }
    const std::string& DeviceId() const { return deviceId; }

    // The Syncthing configuration, made once: this device, the peer at its
    // port, and (when shareFolder) the folder of SYNC: shared with both.
    void ConfigureSyncthing(const Machine& peer, bool shareFolder);
    void StartSyncthing();
    void StopSyncthing();
    bool SyncthingConnected() const;

    void StartDisplay();
    void StartBridge(const std::vector<std::string>& toolTypes);
    void StopBridge();

    // A program run as this machine (its home, display and runtime directory).
    Finished Run(std::vector<std::string> arguments, const std::string& input = {}, bool withErrors = false) const;
    Running Start(std::vector<std::string> arguments, const std::string& input = {}, bool withErrors = false) const;
    // A copy by xclip on this machine's display, kept until the next copy.
    void Copy(const std::string& text, bool secret = false);
    std::string Paste() const;
    // The text of a unit's clip, empty when it holds none.
    std::string UnitText(int unit) const;
    std::vector<std::string> History(int length) const;
    // The clip files in a machine's folder on this machine.
    std::vector<std::string> ClipFiles(const std::string& machine) const;
    std::vector<std::string> ConflictFiles() const;

private:
    std::vector<std::string> Environment() const;
    // env(1) with this machine's variables, then the arguments.
    std::vector<std::string> AsMachine(const std::vector<std::string>& arguments) const;

    std::string root;
    std::string name;
    bool rescanFound;
    std::string deviceId;
    int listenPort = 0;
    int guiPort = 0;
    std::string display;
    Running xvfb;
    Running syncthing;
    Running bridge;
    Running owner;
};

std::string BridgeProgram();
std::vector<std::uint8_t> TextClip(const std::string& text);

}  // namespace synctest
