// The Wayland backend's connection: the registry, the data-control device
// of the first seat, the offers it announces and the sources the bridge
// sets, one bridge per display through a lock file.
#include "WaylandSelections.h"

#include "Log.h"
#include "SupersededFetches.h"
#include "TransferDeadlines.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

namespace bridge {
namespace {

constexpr const char* Utf8MimeType = "text/plain;charset=utf-8";
constexpr const char* PlainMimeType = "text/plain";
constexpr const char* SecretHint = "x-kde-passwordManagerHint";

// The lock of the bridge on this Wayland display, in the user's runtime
// directory; empty when there is none.
std::string LockPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!runtime || !*runtime)
        return {};
    std::string name = display && *display ? display : "wayland-0";
    std::replace(name.begin(), name.end(), '/', '_');
    return std::string(runtime) + "/vorbix-bridge-" + name + ".lock";
}

int OpenLock(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); }

void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version)
{
    static_cast<DataControlGlobals*>(data)->Announced(name, interface, version);
}
void OnGlobalRemoved(void* data, wl_registry*, std::uint32_t name)
{
    static_cast<DataControlGlobals*>(data)->Removed(name);
}
constexpr wl_registry_listener RegistryEvents = {&OnGlobal, &OnGlobalRemoved};

}  // namespace

bool WaylandSelections::Offer::Has(const std::string& type) const
{
    return std::find(mimeTypes.begin(), mimeTypes.end(), type) != mimeTypes.end();
}

WaylandSelections::WaylandSelections(SelectionListener& listener, const WaylandOptions& options)
    : listener_(listener), options_(options)
{
}

WaylandSelections::~WaylandSelections()
{
    for (Incoming& transfer : incoming_)
        close(transfer.descriptor);
    for (Outgoing& transfer : outgoing_)
        close(transfer.descriptor);
    Disconnect();
    if (events_ >= 0)
        close(events_);
    if (lock_ >= 0)
        close(lock_);
}

// ---- Starting -------------------------------------------------------------

bool WaylandSelections::Connect(std::string& message)
{
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        message = "cannot connect to the Wayland display";
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &RegistryEvents, &globals_);
    if (wl_display_roundtrip(display_) < 0) {
        message = "the Wayland compositor did not answer";
        return false;
    }
    return true;
}

WaylandStart WaylandSelections::Start(std::string& message)
{
    if (!Connect(message))
        return WaylandStart::NoDisplay;
    if (!globals_.Any()) {
        message = "the Wayland compositor offers no data-control protocol (ext-data-control-v1 or "
                  "zwlr_data_control_manager_v1)";
        return WaylandStart::NoDataControl;
    }
    const std::string lockPath = LockPath();
    lock_ = lockPath.empty() ? -1 : OpenLock(lockPath);
    if (lock_ < 0) {
        message = "cannot make the bridge's lock file in XDG_RUNTIME_DIR";
        return WaylandStart::Failed;
    }
    if (flock(lock_, LOCK_EX | LOCK_NB) != 0)
        return WaylandStart::AlreadyRunning;
    // At once, so that --quit never reads the id an earlier bridge left there.
    WritePid();
    events_ = epoll_create1(EPOLL_CLOEXEC);
    // The first selection events come now; they are the state the bridge
    // starts from, not copies.
    if (events_ < 0 || !TakeDevice()) {
        message = "the Wayland compositor refused its clipboard device";
        return WaylandStart::Failed;
    }
    started_ = true;
    return WaylandStart::Started;
}

void WaylandSelections::WritePid()
{
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(lock_, 0) == 0 && pwrite(lock_, pid.data(), pid.size(), 0) == ssize_t(pid.size()))
        pidWritten_ = getpid();
}

// The clipboard device of the connection, and its first selection events;
// false when the compositor refused it.
bool WaylandSelections::TakeDevice()
{
    control_ = BindDataControl(registry_, globals_, *this);
    if (!control_ || wl_display_roundtrip(display_) < 0 || finished_)
        return false;
    Watch(wl_display_get_fd(display_), EPOLLIN, true);
    writeBlocked_ = false;
    return true;
}

// Gives up the connection and everything made through it; the transfers'
// pipes stay, since they do not pass through it.
void WaylandSelections::Disconnect()
{
    if (control_)
        DropDevice();
    if (sync_)
        wl_callback_destroy(sync_);
    sync_ = nullptr;
    announcing_ = nullptr;
    if (registry_)
        wl_registry_destroy(registry_);
    registry_ = nullptr;
    globals_ = {};
    finished_ = false;
    if (!display_)
        return;
    Unwatch(wl_display_get_fd(display_));
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    display_ = nullptr;
}

// The compositor dropped the connection, as it drops a program whose socket
// fills (a source offering thousands of types does that). While it still
// takes connections the bridge connects again, waiting longer each time it
// is dropped soon after; false when the compositor is gone.
bool WaylandSelections::ConnectionLost()
{
    const int error = display_ ? wl_display_get_error(display_) : 0;
    LogNote("the Wayland connection ended: %s", std::strerror(error));
    Disconnect();
    wl_display* probe = wl_display_connect(nullptr);
    if (!probe)
        return false;
    wl_display_disconnect(probe);
    const Clock::time_point now = Clock::now();
    reconnectPause_ = now - connectedAt_ < StableConnection
                          ? std::min(std::max(reconnectPause_ * 2, FirstReconnectPause), LongestReconnectPause)
                          : FirstReconnectPause;
    reconnectAt_ = now + reconnectPause_;
    LogNote("the Wayland compositor still runs; connecting again in %lld ms",
            static_cast<long long>(reconnectPause_.count()));
    return true;
}

void WaylandSelections::Reconnect()
{
    reconnectAt_.reset();
    connectedAt_ = Clock::now();
    std::string message;
    if (Connect(message) && globals_.Any() && TakeDevice() && Flush()) {
        LogNote("connected to the Wayland compositor again");
        return;
    }
    if (display_ && !globals_.Any() && wl_display_get_error(display_) == 0) {
        LogNote("the Wayland seat or its data-control manager went away");
        gone_ = true;
    } else if (!ConnectionLost()) {
        gone_ = true;
    }
}

// ---- The connection --------------------------------------------------------

void WaylandSelections::Watch(int descriptor, std::uint32_t events, bool add)
{
    epoll_event event{};
    event.events = events;
    event.data.fd = descriptor;
    epoll_ctl(events_, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, descriptor, &event);
}

void WaylandSelections::Unwatch(int descriptor) { epoll_ctl(events_, EPOLL_CTL_DEL, descriptor, nullptr); }

// Reads what the compositor sent, without waiting, and handles it: all of
// it, up to a bound, since a compositor drops a program whose socket fills.
bool WaylandSelections::ReadDisplay()
{
    for (int pass = 0; pass < MostReadsAtOnce; ++pass) {
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0)
                return false;
        pollfd input{wl_display_get_fd(display_), POLLIN, 0};
        if (pass > 0 && poll(&input, 1, 0) <= 0) {
            wl_display_cancel_read(display_);
            break;
        }
        if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0)
            return false;
    }
    return true;
}

// Sends the queued requests; what the socket does not take now goes once
// it is writable again.
bool WaylandSelections::Flush()
{
    const bool blocked = wl_display_flush(display_) < 0;
    if (blocked && errno != EAGAIN)
        return false;
    if (blocked != writeBlocked_) {
        writeBlocked_ = blocked;
        Watch(wl_display_get_fd(display_), blocked ? EPOLLIN | EPOLLOUT : EPOLLIN, false);
    }
    return true;
}

bool WaylandSelections::Dispatch()
{
    // The bridge that left the terminal is another process than the one that took the lock.
    if (lock_ >= 0 && pidWritten_ != getpid())
        WritePid();
    AnnounceHeld();
    if (display_ && !ReadDisplay() && !ConnectionLost())
        return false;
    ServePipes();
    if (gone_)
        return false;
    if (!display_)
        return true;  // connected again when its time comes
    AskWhetherHeard();
    if (!Flush())
        return ConnectionLost();
    return !finished_ || TakeNewDevice();
}

// A compositor that could not send an offer's types in full stops sending
// to the bridge, and drops it only at its next request: while an offer's
// announcement is unfinished, a sync request (one at a time) finds out.
void WaylandSelections::AskWhetherHeard()
{
    static constexpr wl_callback_listener Answered = {[](void* data, wl_callback* callback, std::uint32_t) {
        wl_callback_destroy(callback);
        static_cast<WaylandSelections*>(data)->sync_ = nullptr;
    }};
    if (!announcing_ || sync_)
        return;
    sync_ = wl_display_sync(display_);
    wl_callback_add_listener(sync_, &Answered, this);
}

// The compositor ended the clipboard device. While the seat and the
// data-control manager are still offered (a compositor may end devices as
// it reconfigures its seats) the bridge takes a new device and goes on;
// without them it ends.
bool WaylandSelections::TakeNewDevice()
{
    finished_ = false;
    // The removals of globals that came with the end are read first.
    if (wl_display_roundtrip(display_) < 0)
        return ConnectionLost();
    if (!globals_.Any()) {
        LogNote("the Wayland seat or its data-control manager went away");
        return false;
    }
    const Clock::time_point now = Clock::now();
    if (newDeviceAt_ && now - *newDeviceAt_ < NewDevicePause) {
        LogNote("the Wayland compositor ended the new clipboard device at once");
        return false;
    }
    newDeviceAt_ = now;
    DropDevice();
    control_ = BindDataControl(registry_, globals_, *this);
    if (!control_)
        return false;
    // What the new device announces counts as a copy: one made while no
    // device was there is not lost, and a known clip is not stored twice.
    LogNote("the bridge took a new clipboard device");
    return Flush();
}

// Forgets the offers and gives up the sources of the ended device: the
// compositor clears a selection whose source goes, and the new device
// announces what the clipboard then holds.
void WaylandSelections::DropDevice()
{
    for (std::optional<Owned>& owned : owned_)
        if (owned) {
            control_->DestroySource(owned->source);
            owned.reset();
        }
    for (auto& [offer, state] : offers_)
        control_->DestroyOffer(offer);
    offers_.clear();
    current_[0] = current_[1] = nullptr;
    heldNews_[0] = heldNews_[1] = std::nullopt;
    refillAt_.reset();
    control_.reset();
}

// ---- Offers ------------------------------------------------------------------

const WaylandSelections::Offer* WaylandSelections::CurrentOffer(Selection selection) const
{
    auto found = offers_.find(current_[Index(selection)]);
    return found == offers_.end() ? nullptr : &found->second;
}

bool WaylandSelections::Ours(Selection selection) const
{
    const Offer* offer = CurrentOffer(selection);
    return offer && offer->Has(OwnMimeType);
}

void WaylandSelections::OfferIntroduced(OfferHandle offer)
{
    offers_[offer];
    announcing_ = offer;
}

void WaylandSelections::OfferType(OfferHandle offer, const char* mimeType)
{
    offers_[offer].mimeTypes.emplace_back(mimeType);
}

void WaylandSelections::ForgetOffer(OfferHandle offer)
{
    if (!offer || offer == current_[0] || offer == current_[1])
        return;
    offers_.erase(offer);
    control_->DestroyOffer(offer);
}

void WaylandSelections::SelectionOffered(Selection selection, OfferHandle offer)
{
    announcing_ = nullptr;
    const OfferHandle previous = current_[Index(selection)];
    const bool previousSecret = previous && offers_[previous].Has(SecretHint);
    current_[Index(selection)] = offer;
    if (previous != offer)
        ForgetOffer(previous);
    if (!started_ || (selection == Selection::Primary && !options_.watchPrimary))
        return;
    if (holdNews_) {
        std::optional<bool>& held = heldNews_[Index(selection)];
        if (!held)
            held = previousSecret;
        return;
    }
    Announce(selection, previousSecret);
}

// Tells the bridge what became of the selection, as it stands now.
void WaylandSelections::Announce(Selection selection, bool previousSecret)
{
    const OfferHandle offer = current_[Index(selection)];
    if (selection == Selection::Clipboard)
        refillAt_.reset();
    if (!offer) {
        if (selection == Selection::Primary)
            return listener_.OwnerChanged(selection, false);
        return ClipboardEmptied(previousSecret);
    }
    if (Ours(selection))
        return LogDetail("the bridge's own offer is the %s",
                         selection == Selection::Primary ? "primary selection" : "clipboard");
    std::vector<FetchDone> dropped = DropFetches(selection);
    listener_.OwnerChanged(selection, true);
    TellSuperseded(dropped);
}

// The clipboard became empty, mostly because the program that copied
// closed: after a pause the bridge offers the unit again, unless what went
// was a secret.
void WaylandSelections::ClipboardEmptied(bool secretLeft)
{
    if (secretLeft && !options_.keepSecrets)
        return LogDetail("a secret left CLIPBOARD; it stays empty");
    LogDetail("CLIPBOARD has no owner");
    refillAt_ = Clock::now() + RefillPause;
}

void WaylandSelections::DeviceFinished()
{
    LogNote("the Wayland compositor ended the clipboard device");
    finished_ = true;
}

// ---- Ownership -------------------------------------------------------------

// News of the selections read while the bridge goes to take one: told
// once it has, in the next dispatch.
void WaylandSelections::AnnounceHeld()
{
    for (Selection selection : {Selection::Clipboard, Selection::Primary})
        if (const std::optional<bool> held = std::exchange(heldNews_[Index(selection)], std::nullopt))
            Announce(selection, *held);
}

// Whether a program took the selection in what the compositor has done
// so far: a sync request's answer comes after the news of every request
// the compositor handled before it, other programs' included, so that a
// copy it took while the bridge was busy is known before the bridge takes
// the selection. The wait has a limit; past it the news read so far counts.
bool WaylandSelections::NewOwnerWaiting(Selection selection)
{
    static constexpr wl_callback_listener Answered = {[](void* data, wl_callback* callback, std::uint32_t) {
        wl_callback_destroy(callback);
        *static_cast<bool*>(data) = true;
    }};
    bool answered = false;
    wl_callback* heard = wl_display_sync(display_);
    wl_callback_add_listener(heard, &Answered, &answered);
    holdNews_ = true;
    bool read = Flush();
    const Clock::time_point deadline = Clock::now() + SyncPatience;
    while (read && !answered) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd input{wl_display_get_fd(display_), POLLIN, 0};
        if (left <= 0 || poll(&input, 1, static_cast<int>(left)) <= 0)
            break;
        read = ReadDisplay();
    }
    holdNews_ = false;
    if (!answered)
        wl_callback_destroy(heard);  // its late answer is dropped
    return read && heldNews_[Index(selection)] && OwnedByOther(selection);
}

bool WaylandSelections::Own(Selection selection, std::vector<std::string> targets, Producer producer)
{
    // Between two connections there is no clipboard to own.
    if (!control_ || (selection == Selection::Primary && !control_->HasPrimary()))
        return false;
    // Taking the selection from a program the bridge has not fetched from
    // yet would cancel that program's copy unread: it is left to it, and
    // the caller hears of it as of any new owner.
    if (NewOwnerWaiting(selection))
        return false;
    // MIME types first; plain text is also offered under its bare name.
    std::stable_partition(targets.begin(), targets.end(),
                          [](const std::string& type) { return type.find('/') != std::string::npos; });
    if (auto utf8 = std::find(targets.begin(), targets.end(), Utf8MimeType); utf8 != targets.end())
        targets.insert(std::next(utf8), PlainMimeType);
    targets.push_back(OwnMimeType);
    std::optional<Owned>& owned = owned_[Index(selection)];
    if (owned)
        control_->DestroySource(owned->source);
    owned = Owned{control_->SetSelection(selection, targets), std::move(producer)};
    return Flush();
}

void WaylandSelections::Disown(Selection selection)
{
    std::optional<Owned>& owned = owned_[Index(selection)];
    if (!owned || !control_)
        return;
    control_->ClearSelection(selection);
    control_->DestroySource(owned->source);
    owned.reset();
    Flush();
}

bool WaylandSelections::Owns(Selection selection) const { return owned_[Index(selection)].has_value(); }

bool WaylandSelections::OwnedByOther(Selection selection)
{
    return current_[Index(selection)] != nullptr && !Ours(selection);
}

void WaylandSelections::SourceCancelled(SourceHandle source)
{
    for (std::optional<Owned>& owned : owned_)
        if (owned && owned->source == source)
            owned.reset();
    control_->DestroySource(source);
}

void WaylandSelections::FetchTargets(Selection selection,
                                     std::function<void(std::optional<std::vector<std::string>>)> done)
{
    const Offer* offer = CurrentOffer(selection);
    if (!offer || Ours(selection))
        return done(std::nullopt);
    std::vector<std::string> types = offer->mimeTypes;
    // Bare text/plain is UTF-8 on Wayland.
    if (!offer->Has(Utf8MimeType) && offer->Has(PlainMimeType))
        types.push_back(Utf8MimeType);
    done(std::move(types));
}

// ---- Timers ----------------------------------------------------------------

std::optional<Clock::time_point> WaylandSelections::NextDeadline() const
{
    std::optional<Clock::time_point> timer = refillAt_;
    if (reconnectAt_ && (!timer || *reconnectAt_ < *timer))
        timer = reconnectAt_;
    return NearestDeadline(timer, incoming_, outgoing_);
}

void WaylandSelections::ExpireTransfers(Clock::time_point now)
{
    if (reconnectAt_ && *reconnectAt_ <= now)
        Reconnect();
    ExpireEach(incoming_, now, [this](auto transfer) {
        Finish(transfer, {nullptr, "the owner did not send it in time"});
    });
    ExpireEach(outgoing_, now, [this](auto transfer) {
        LogDetail("a program stopped taking its data; the transfer is dropped");
        EndOutgoing(transfer);
    });
    if (refillAt_ && *refillAt_ <= now) {
        // What the closing program sent last is kept first.
        if (Fetching(Selection::Clipboard)) {
            refillAt_ = now + std::chrono::milliseconds(50);
        } else {
            refillAt_.reset();
            listener_.OwnerChanged(Selection::Clipboard, false);
        }
    }
    if (display_)
        Flush();
}

// ---- Opening and quitting -----------------------------------------------------

WaylandOpened OpenWaylandSelections(SelectionListener& listener, const WaylandOptions& options)
{
    WaylandOpened opened;
    auto selections = std::make_unique<WaylandSelections>(listener, options);
    opened.status = selections->Start(opened.message);
    if (opened.status == WaylandStart::Started) {
        opened.protocol = selections->Protocol();
        opened.backend = std::move(selections);
    }
    return opened;
}

namespace {

// The id of the bridge that holds the lock file at path: 0 when it names
// none yet, or a process that is no other bridge.
pid_t RunningPid(const std::string& path)
{
    pid_t pid = 0;
    std::ifstream(path) >> pid;
    std::string name;
    std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
    return pid > 0 && pid != getpid() && name == "vorbix-bridge" ? pid : 0;
}

}  // namespace

WaylandQuit QuitWaylandBridge(std::chrono::milliseconds wait)
{
    const std::string path = LockPath();
    const int lock = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0)
        return path.empty() ? WaylandQuit::NoDisplay : WaylandQuit::NoneRunning;
    auto released = [lock] { return flock(lock, LOCK_EX | LOCK_NB) == 0; };
    WaylandQuit result = WaylandQuit::NoneRunning;
    if (!released()) {
        // The running bridge writes its id once it took the lock.
        const auto named = Clock::now() + wait;
        pid_t pid = 0;
        while ((pid = RunningPid(path)) == 0 && Clock::now() < named)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        result = WaylandQuit::StillRunning;
        if (pid > 0 && kill(pid, SIGTERM) == 0) {
            for (auto deadline = Clock::now() + wait; Clock::now() < deadline && result != WaylandQuit::Ended;)
                if (released())
                    result = WaylandQuit::Ended;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    close(lock);
    return result;
}

}  // namespace bridge
