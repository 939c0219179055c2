// The bridge between the desktop's selections and one clipboard unit: a new
// owner of CLIPBOARD (or PRIMARY, when followed) is fetched into the unit; a
// unit changed by anyone else is offered as CLIPBOARD. Its own writes are
// never announced back and the same content is not written twice.
#pragma once

#include "SelectionBackend.h"
#include "Settings.h"
#include "UnitStore.h"

#include <functional>

namespace bridge {

class Bridge final : public SelectionListener {
public:
    Bridge(const Settings& settings, UnitStore& store);

    void Attach(SelectionBackend& selections) { backend = &selections; }
    // At the start: a unit with a clip is offered when CLIPBOARD has no owner.
    void Start(bool clipboardOwned);
    // The unit's file changed.
    void UnitChanged();
    bool Running() const { return running; }
    void Stop() { running = false; }

    void OwnerChanged(Selection selection, bool hasOwner) override;
    void SaveRequested(std::function<void(bool kept)> done) override;
    void QuitRequested() override { running = false; }

private:
    using Done = std::function<void(bool kept)>;

    void Collect(Selection selection, Done done);
    void CheckSecret(Selection selection, std::uint64_t round, std::vector<std::string> targets, Done done);
    void FetchBest(Selection selection, std::uint64_t round, const std::vector<std::string>& targets, Done done);
    bool Keep(const std::string& target, const Bytes& data);
    bool StoreClip(const Bytes& clip);
    void OfferUnit(bool evenIfKnown);
    bool Current(Selection selection, std::uint64_t round) const;

    Settings settings;
    UnitStore& store;
    SelectionBackend* backend = nullptr;
    bool running = true;
    std::uint64_t rounds[2] = {0, 0};  // the newest owner change of each selection
    clip::ClipId knownId = 0;          // the unit's clip the bridge wrote or offered last
    std::size_t knownHash = 0;
};

// The targets a clip is offered as.
std::vector<std::string> TargetsFor(const Bytes& clip);
// The data of a target for a clip, made when a program asks.
std::optional<Bytes> DataFor(const Bytes& clip, const std::string& target, std::uint64_t maxBytes);
// Of the targets an owner offers, the one the bridge takes, or empty.
std::string BestTarget(const std::vector<std::string>& targets);
// The clip for data fetched as target, or nullopt (error set).
std::optional<Bytes> ClipFrom(const std::string& target, const Bytes& data, std::uint64_t maxBytes, std::string& error);

}  // namespace bridge
