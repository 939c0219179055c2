// What the bridge knows of the person's own Syncthing: where its
// configuration lies, the folder Vorbix shares through it, and its REST
// address and key, read from that configuration and used only to ask for a
// scan of a new file on this machine's loopback address. The key is never
// logged or shown.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

namespace bridge {

// The id of the Syncthing folder that holds SYNC:.
extern const char* const SyncFolderId;

// The directory of the person's Syncthing configuration (the first of the
// places Syncthing looks that holds a config.xml), or empty.
std::string SyncthingHome();

struct SyncthingGui {
    std::string host;  // a loopback address or "localhost"
    std::string port;
    std::string apiKey;
};

// The REST address and key of the configuration in home; nullopt, with the
// reason in why, when there is none or it is not plain HTTP on loopback.
std::optional<SyncthingGui> ReadSyncthingGui(const std::string& home, std::string& why);

// The path of the folder with the id in the configuration, or empty.
std::string SyncthingFolderPath(const std::string& home, const char* folderId);

// Asks Syncthing to scan a path of the shared folder at once, on a thread of
// its own so that the bridge never waits for it; one request at a time.
class SyncthingRescan {
public:
    // Null, with the reason in why, when the person's Syncthing does not share
    // the folder at root or cannot be reached on loopback.
    static std::unique_ptr<SyncthingRescan> Open(const std::string& root, std::string& why);
    ~SyncthingRescan();
    void Request(const std::string& path);

private:
    explicit SyncthingRescan(SyncthingGui gui) : gui(std::move(gui)) {}
    SyncthingGui gui;
    std::future<void> running;  // the request in flight
};

}  // namespace bridge
