// The bridge between the desktop's selections and one clipboard unit: a new
// owner of CLIPBOARD (or PRIMARY, when followed) is fetched into the unit; a
// unit changed by anyone else is offered as CLIPBOARD. Its own writes are
// never announced back and the same content is not written twice.
#pragma once

#include "SelectionBackend.h"
#include "Settings.h"
#include "UnitStore.h"

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace bridge {

class Bridge final : public SelectionListener {
public:
    Bridge(const Settings& settings, UnitStore& store);

    void Attach(SelectionBackend& selections) { backend = &selections; }
    // At the start: a unit with a clip is offered when CLIPBOARD has no owner.
    void Start(bool clipboardOwned);
    // The unit's file changed.
    void UnitChanged();
    // Settings read again from the icon. The store already stands for the
    // new unit when CLIPUNIT changed; that unit's clip is offered at once.
    void Apply(const Settings& changed);
    const Settings& Current() const { return settings; }
    bool Running() const { return running; }
    void Stop() { running = false; }

    void OwnerChanged(Selection selection, bool hasOwner) override;
    void SaveRequested(std::function<void(bool kept)> done) override;
    void QuitRequested() override { running = false; }

private:
    using Done = std::function<void(bool kept)>;
    using Writer = std::function<clip::ClipId(std::string& error)>;

    void Collect(Selection selection, Done done);
    void CollectEnded(std::uint64_t round);
    bool ClipboardCollecting() const;
    void CheckSecret(Selection selection, std::uint64_t round, std::vector<std::string> targets, Done done);
    void FetchBest(Selection selection, std::uint64_t round, const std::vector<std::string>& targets, Done done);
    bool Keep(const std::string& target, const Payload& data);
    bool KeepText(const MemoryFile& text);
    bool StoreClip(clip::PasteFormat format, std::span<const std::uint8_t> content, const Writer& write);
    bool StoresInUnit() const { return storing == Selection::Clipboard && !offerAfterCollect; }
    clip::ClipId StoreBelow(clip::PasteFormat format, std::span<const std::uint8_t> content, clip::ClipId replacing);
    bool StoreSelection(clip::PasteFormat format, std::span<const std::uint8_t> content);
    bool UnitHoldsAClip() const;
    bool UnitHolds(clip::PasteFormat format, std::span<const std::uint8_t> content, std::size_t hash) const;
    void OfferUnit(bool evenIfKnown);
    Payload DataFor(const std::string& target);
    void ConvertAhead(clip::ClipId id);
    Payload ConvertedAhead(clip::ClipId id);
    bool Current(Selection selection, std::uint64_t round) const;

    Settings settings;
    UnitStore& store;
    SelectionBackend* backend = nullptr;
    bool running = true;
    std::uint64_t rounds[2] = {0, 0};  // the newest owner change of each selection
    clip::ClipId knownId = 0;          // the unit's clip the bridge wrote or offered last
    clip::ClipId writtenId = 0;        // the clip the bridge wrote last, and a hash of
    std::size_t writtenHash = 0;       // the content it was made of
    // The round of the clipboard copy being fetched (0: none). A clip that
    // comes into the unit meanwhile is newer: the copy goes below it in the
    // history, and the clip is offered once the copy is kept.
    std::uint64_t collecting = 0;
    bool offerAfterCollect = false;
    // The desktop refused the clipboard for a program whose copy the bridge
    // has not heard of yet: that copy began before the unit's clip.
    bool olderOwnerPending = false;
    // Whose data Keep stores.
    Selection storing = Selection::Clipboard;
    // The mouse selection kept last, in the unit below CLIPUNIT's: its id and
    // text, so that a selection that grew from it takes its place.
    clip::ClipId selectionId = 0;
    std::string selectionText;
    bool selectionNoteGiven = false;
    // The answers being sent now, shared by the requests for the same target.
    std::map<std::string, std::weak_ptr<const MemoryFile>> answers;
    // The unit's picture as PNG, converted once (or as it came from the
    // desktop) and given again while the unit holds the clip with this id.
    Payload png;
    clip::ClipId pngId = 0;
    // The PNG of the picture offered last, made on a thread of its own from
    // the moment it is offered, for the clip with this id.
    std::future<std::optional<std::vector<std::uint8_t>>> pngAhead;
    clip::ClipId pngAheadId = 0;
};

// The targets a kind of clip is offered as.
std::vector<std::string> TargetsFor(ClipKind kind);
// Of the targets an owner offers, the one the bridge takes, or empty.
std::string BestTarget(const std::vector<std::string>& targets);

}  // namespace bridge
