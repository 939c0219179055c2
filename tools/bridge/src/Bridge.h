// The bridge between the desktop's selections and one clipboard unit: a new
// owner of CLIPBOARD (or PRIMARY, when followed) is fetched into the unit; a
// unit changed by anyone else is offered as CLIPBOARD. Its own writes are
// never announced back and the same content is not written twice.
#pragma once

#include "SelectionBackend.h"
#include "Settings.h"
#include "Sync.h"
#include "UnitStore.h"

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string_view>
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

    // Clips to and from the person's other machines through SYNC: (null:
    // sync is off). The newest clip waiting there is taken in at once.
    void AttachSync(SyncFolder* folder);
    // Something arrived in the other machines' folders.
    void SyncArrived();

    void OwnerChanged(Selection selection, bool hasOwner) override;
    void SaveRequested(std::function<void(bool kept)> done) override;
    void QuitRequested() override { running = false; }

private:
    using Done = std::function<void(bool kept)>;
    using Writer = std::function<clip::ClipId(std::string& error)>;
    // A copy on its way into the clipboard unit or the history below it.
    struct Stored {
        std::size_t hash = 0;             // of the content and the form it came in
        std::function<bool()> unitHolds;  // whether the unit's clip is that copy
        clip::UnitWriter clip;            // the copy's clip, piece by piece
        std::uint64_t size = 0;           // the bytes it came as
        std::string_view text;            // the copy as UTF-8 text, when it is one
    };
    struct Fetched {
        std::string type;
        Payload data;
    };
    // One copy on its way into the unit: what the owner offered, what is
    // fetched in which order, and what came so far.
    struct Copy {
        std::vector<std::string> offered;
        std::vector<std::string> plan;
        std::size_t next = 0;
        std::vector<Fetched> got;
        std::uint64_t total = 0;
        bool secret = false;  // came with the password-manager hint, kept as SECRETS=KEEP asks
    };

    void Collect(Selection selection, Done done);
    void LetGoOfOffer();
    void CollectEnded(std::uint64_t round);
    bool ClipboardCollecting() const;
    void CheckSecret(Selection selection, std::uint64_t round, std::vector<std::string> targets, Done done);
    void FetchBest(Selection selection, std::uint64_t round, const std::vector<std::string>& targets, Done done,
                   bool secret = false);
    void FetchFormats(Selection selection, std::uint64_t round, std::shared_ptr<Copy> copy, Done done);
    bool KeepCopy(Selection selection, const Copy& copy);
    bool KeepFormats(const Copy& copy);
    bool Keep(const std::string& target, const Payload& data);
    bool KeepText(const MemoryFile& text);
    bool StoreContent(clip::PasteFormat format, std::span<const std::uint8_t> content, const Writer& write);
    bool StoreClip(const Stored& stored, const Writer& write);
    clip::ClipId StoreBelow(const Stored& stored, clip::ClipId replacing);
    bool StoreSelection(const Stored& stored);
    bool UnitHoldsAClip() const;
    // changedHere: the unit's clip was just stored by another program on this
    // machine, so that a copy the desktop made meanwhile counts as older.
    void OfferUnit(bool evenIfKnown, bool changedHere = false);
    std::vector<std::string> OfferedTargets(ClipKind kind) const;
    Payload DataFor(const std::string& target);
    Payload KeptFormat(const std::string& target);
    void ConvertAhead(clip::ClipId id);
    Payload ConvertedAhead(clip::ClipId id);
    bool Current(Selection selection, std::uint64_t round) const;
    void Share(clip::ClipId id);
    void TakeIn(const Arrival& arrival);
    void PutBelow(const Arrival& arrival);

    Settings settings;
    UnitStore& store;
    SelectionBackend* backend = nullptr;
    SyncFolder* sync = nullptr;
    bool storingSecret = false;  // the clip being stored came with the password-manager hint
    // Arrivals wait while a desktop copy is being collected, so that a
    // person's copy is never lost to an older clip from another machine.
    int collecting = 0;
    std::vector<Arrival> waiting;
    bool running = true;
    std::uint64_t rounds[2] = {0, 0};  // the newest owner change of each selection
    clip::ClipId knownId = 0;          // the unit's clip the bridge wrote or offered last
    clip::ClipId writtenId = 0;        // the clip the bridge wrote last, and a hash of
    std::size_t writtenHash = 0;       // the content it was made of
    // The newest copy on CLIPBOARD is not (or not yet) in the unit: the
    // unit's older clip is not offered when its owner goes.
    bool unstoredCopy = false;
    // The formats the offered clip keeps, given as they came.
    std::optional<KeptFormats> kept;
    // The round of the clipboard copy being fetched (0: none). A clip that
    // comes into the unit meanwhile is newer: the copy goes below it in the
    // history, and the clip is offered once the copy is kept.
    std::uint64_t clipboardRound = 0;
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

// The most formats of one copy the bridge keeps; the rest are left out.
constexpr std::size_t MostFormats = 32;

// The targets a kind of clip is offered as.
std::vector<std::string> TargetsFor(ClipKind kind);

}  // namespace bridge
