// The contract between the bridge and a desktop's selections: take and give
// up ownership, serve targets when programs ask, fetch targets from other
// owners, and hear when an owner changes. The X11 backend implements it; a
// Wayland backend can implement it later without the bridge changing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bridge {

using Clock = std::chrono::steady_clock;

enum class Selection { Clipboard, Primary };

const char* SelectionName(Selection selection);

class MemoryFile;

// The bytes of a transfer, held once and shared by whoever still needs them
// (a fetch's receiver, the answers being sent by INCR).
using Payload = std::shared_ptr<const MemoryFile>;

// Makes the data of a target when a program asks for it; null refuses.
using Producer = std::function<Payload(const std::string& target)>;

struct FetchResult {
    Payload data;           // null when the transfer failed
    std::string error;      // why it failed, for the log
    bool tooLarge = false;  // it failed for being larger than allowed
};

// The failure of a fetch whose data was larger than it was allowed to be.
inline FetchResult TooLarge() { return {nullptr, "it is larger than MAXSIZE", true}; }

// The longest one fetch may take, however steadily its data comes, so that
// one slow format cannot hold up the rest of a copy.
constexpr std::chrono::seconds FetchTimeLimit{10};
using FetchDone = std::function<void(FetchResult)>;

// What a backend tells the bridge. Called from inside Dispatch.
class SelectionListener {
public:
    virtual ~SelectionListener() = default;
    // Another program took the selection, or left it without an owner.
    virtual void OwnerChanged(Selection selection, bool hasOwner) = 0;
    // A program that is closing asks the clipboard manager to keep its
    // clipboard; the bridge calls done once the data is kept (or not).
    virtual void SaveRequested(std::function<void(bool kept)> done) = 0;
    // Another start of the bridge asked this one to end.
    virtual void QuitRequested() = 0;
};

class SelectionBackend {
public:
    virtual ~SelectionBackend() = default;

    // The descriptor to poll for input.
    virtual int EventDescriptor() const = 0;
    // Handles every event that has arrived and sends what is queued; false
    // once the connection to the desktop is gone.
    virtual bool Dispatch() = 0;
    // When the oldest waiting transfer times out, if any waits.
    virtual std::optional<Clock::time_point> NextDeadline() const = 0;
    // Ends the transfers whose time is up, failing their fetches.
    virtual void ExpireTransfers(Clock::time_point now) = 0;

    // Becomes the owner of the selection, offering the targets (TARGETS and
    // TIMESTAMP are added); false when the desktop refused.
    virtual bool Own(Selection selection, std::vector<std::string> targets, Producer producer) = 0;
    virtual void Disown(Selection selection) = 0;
    virtual bool Owns(Selection selection) const = 0;
    // Whether another program owns the selection now.
    virtual bool OwnedByOther(Selection selection) = 0;

    // Asks the owner for a target; done runs once with the data or the
    // reason it failed. Data beyond maxBytes fails as too large, without
    // being kept; a fetch that takes longer than FetchTimeLimit fails.
    virtual void Fetch(Selection selection, const std::string& target, std::uint64_t maxBytes, FetchDone done) = 0;
    // Asks the owner which targets it offers.
    virtual void FetchTargets(Selection selection,
                              std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
};

}  // namespace bridge
