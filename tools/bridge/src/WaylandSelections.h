// The Wayland backend's object, shared by the files that implement it: the
// connection, offers and ownership (WaylandSelections.cpp) and the pipes
// that carry data both ways (WaylandTransfers.cpp).
#pragma once

#include "MemoryFile.h"
#include "SelectionBackend.h"
#include "WaylandDataControl.h"
#include "WaylandSelection.h"

#include <list>
#include <map>
#include <optional>
#include <sys/types.h>

struct wl_display;
struct wl_registry;
struct wl_callback;

namespace bridge {

// How long a transfer may go without progress before it is given up.
constexpr std::chrono::milliseconds PipePatience{2000};
// How long an emptied clipboard waits before the bridge fills it again, so
// that programs which clear the clipboard and then set it are not fought.
constexpr std::chrono::milliseconds RefillPause{300};
// The least time between two new clipboard devices; a compositor that ends
// each new device at once ends the bridge.
constexpr std::chrono::milliseconds NewDevicePause{1000};
// The first wait before connecting again after the compositor dropped the
// connection, doubled for each drop soon after the last connection (one
// that lasted StableConnection starts again from the first), up to the longest.
constexpr std::chrono::milliseconds FirstReconnectPause{100};
constexpr std::chrono::milliseconds LongestReconnectPause{5000};
constexpr std::chrono::seconds StableConnection{30};
// How long the bridge waits for the compositor's answer to a sync request
// before it takes a selection.
constexpr std::chrono::milliseconds SyncPatience{1000};
// The most reads of the connection in one dispatch.
constexpr int MostReadsAtOnce = 256;
// The MIME type on every source the bridge sets, by which it knows its own.
constexpr const char* OwnMimeType = "application/x-vorbix-bridge";

class WaylandSelections final : public SelectionBackend, private DataControlEvents {
public:
    WaylandSelections(SelectionListener& listener, const WaylandOptions& options);
    ~WaylandSelections() override;
    WaylandSelections(const WaylandSelections&) = delete;
    WaylandSelections& operator=(const WaylandSelections&) = delete;

    WaylandStart Start(std::string& message);
    const char* Protocol() const { return control_ ? control_->Name() : ""; }

    int EventDescriptor() const override { return events_; }
    bool Dispatch() override;
    std::optional<Clock::time_point> NextDeadline() const override;
    void ExpireTransfers(Clock::time_point now) override;
    bool Own(Selection selection, std::vector<std::string> targets, Producer producer) override;
    void Disown(Selection selection) override;
    bool Owns(Selection selection) const override;
    bool OwnedByOther(Selection selection) override;
    void Fetch(Selection selection, const std::string& target, std::uint64_t maxBytes, FetchDone done) override;
    void FetchTargets(Selection selection, std::function<void(std::optional<std::vector<std::string>>)> done) override;

private:
    struct Offer {
        std::vector<std::string> mimeTypes;
        bool Has(const std::string& type) const;
    };
    struct Owned {
        SourceHandle source = nullptr;
        Producer producer;
    };
    // Data from another program, read from our pipe.
    struct Incoming {
        int descriptor = -1;
        Selection selection = Selection::Clipboard;
        std::uint64_t maxBytes = 0;
        std::unique_ptr<MemoryFile> data;
        std::uint64_t received = 0;
        Clock::time_point deadline;
        Clock::time_point end;  // the fetch's time limit
        FetchDone done;
    };
    // Our data to another program, written to its pipe.
    struct Outgoing {
        int descriptor = -1;
        Payload data;
        std::size_t offset = 0;
        Clock::time_point deadline;
    };

    // Connection.
    bool Connect(std::string& message);
    bool TakeDevice();
    void Disconnect();
    bool ConnectionLost();
    void Reconnect();
    bool ReadDisplay();
    void AskWhetherHeard();
    bool Flush();
    void Watch(int descriptor, std::uint32_t events, bool add);
    void Unwatch(int descriptor);
    static int Index(Selection selection) { return static_cast<int>(selection); }
    const Offer* CurrentOffer(Selection selection) const;
    bool Ours(Selection selection) const;

    // Compositor events (DataControlEvents).
    void OfferIntroduced(OfferHandle offer) override;
    void OfferType(OfferHandle offer, const char* mimeType) override;
    void SelectionOffered(Selection selection, OfferHandle offer) override;
    void Announce(Selection selection, bool previousSecret);
    void AnnounceHeld();
    bool NewOwnerWaiting(Selection selection);
    void DeviceFinished() override;
    bool TakeNewDevice();
    void DropDevice();
    void WritePid();
    void SendRequested(SourceHandle source, const char* mimeType, int descriptor) override;
    void SourceCancelled(SourceHandle source) override;
    void ForgetOffer(OfferHandle offer);
    void ClipboardEmptied(bool secretLeft);

    // Transfers (WaylandTransfers.cpp).
    void ServePipes();
    void ReadIncoming(std::list<Incoming>::iterator transfer);
    void Finish(std::list<Incoming>::iterator transfer, FetchResult result);
    void EndIncoming(std::list<Incoming>::iterator transfer);
    void WriteOutgoing(std::list<Outgoing>::iterator transfer);
    void EndOutgoing(std::list<Outgoing>::iterator transfer);
    bool Fetching(Selection selection) const;
    std::vector<FetchDone> DropFetches(Selection selection);

    SelectionListener& listener_;
    WaylandOptions options_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    DataControlGlobals globals_;
    std::unique_ptr<DataControl> control_;
    int events_ = -1;  // epoll over the display and the pipes
    int lock_ = -1;
    bool started_ = false;   // the first selections are known
    bool finished_ = false;  // the device went away
    bool writeBlocked_ = false;
    pid_t pidWritten_ = 0;              // the process id in the lock file, for --quit
    bool gone_ = false;                 // the compositor went away while the bridge was not connected
    bool holdNews_ = false;             // selection news is held, not told, while the bridge takes one
    std::optional<bool> heldNews_[2];   // held news, with whether the selection before it was a secret
    OfferHandle announcing_ = nullptr;  // an offer whose selection event has not come yet
    wl_callback* sync_ = nullptr;       // the sync request that has not been answered
    std::optional<Clock::time_point> reconnectAt_;
    std::chrono::milliseconds reconnectPause_{0};
    Clock::time_point connectedAt_ = Clock::now();

    std::map<OfferHandle, Offer> offers_;
    OfferHandle current_[2] = {nullptr, nullptr};
    std::optional<Owned> owned_[2];
    std::optional<Clock::time_point> refillAt_;
    std::optional<Clock::time_point> newDeviceAt_;  // when the bridge last took a new device
    std::list<Incoming> incoming_;
    std::list<Outgoing> outgoing_;
};

}  // namespace bridge
