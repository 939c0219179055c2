#include "Bridge.h"

#include "Log.h"

#include <clip/Conversions.h>
#include <clip/History.h>
#include <platform/codeset.h>

#include <algorithm>
#include <future>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace bridge {
namespace {

constexpr const char* RawTarget = "application/x-iff";
constexpr const char* PngTarget = "image/png";
constexpr const char* SecretHint = "x-kde-passwordManagerHint";
// Plain text/plain without a charset is UTF-8 too, as desktop programs serve it.
const std::vector<std::string> Utf8Targets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"};
// In the order the bridge prefers them when fetching.
const std::vector<std::string> Preferred = {RawTarget, PngTarget, "UTF8_STRING", "text/plain;charset=utf-8", "STRING"};
constexpr std::size_t ConversionBlock = 64 * 1024;
// The longest mouse selection whose text is kept to tell whether the next
// one grew from it.
constexpr std::size_t LongestTrackedSelection = 1 << 20;

std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A hash of content and of the form it came in.
std::size_t Hash(clip::PasteFormat format, std::span<const std::uint8_t> bytes)
{
    return std::hash<std::string_view>()(AsText(bytes)) ^ (std::size_t(format) * 0x9e3779b97f4a7c15u);
}

bool Offers(const std::vector<std::string>& targets, const std::string& target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// How the unit's clip is given for a target.
std::optional<clip::PasteFormat> FormatFor(const std::string& target)
{
    if (target == RawTarget)
        return clip::PasteFormat::Raw;
    if (target == PngTarget)
        return clip::PasteFormat::Png;
    if (target == "STRING" || Offers(Utf8Targets, target))
        return clip::PasteFormat::Text;
    return std::nullopt;
}

// ISO-8859-1 text as UTF-8, converted block by block.
std::unique_ptr<MemoryFile> TextFromLatin1(const MemoryFile& latin1, std::string& error)
{
    std::unique_ptr<MemoryFile> utf8 = MemoryFile::Create(error);
    for (std::size_t at = 0; utf8 && at < latin1.Data().size(); at += ConversionBlock) {
        const std::string block = platform::Latin1ToUtf8(
            AsText(latin1.Data().subspan(at).first(std::min(ConversionBlock, latin1.Data().size() - at))));
        if (!utf8->Append({reinterpret_cast<const std::uint8_t*>(block.data()), block.size()}))
            utf8.reset();
    }
    if (!utf8 || !utf8->Map()) {
        error = "the text could not be converted";
        return nullptr;
    }
    return utf8;
}

}  // namespace

std::vector<std::string> TargetsFor(ClipKind kind)
{
    std::vector<std::string> targets;
    if (kind == ClipKind::Text)
        targets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"};
    else if (kind == ClipKind::Picture)
        targets = {PngTarget};
    targets.push_back(RawTarget);
    return targets;
}

std::string BestTarget(const std::vector<std::string>& targets)
{
    for (const std::string& target : Preferred)
        if (Offers(targets, target))
            return target;
    return Offers(targets, "TEXT") ? "TEXT" : std::string();
}

Bridge::Bridge(const Settings& settings, UnitStore& store) : settings(settings), store(store) {}

void Bridge::Start(bool clipboardOwned)
{
    std::string historyProblem;
    clip::CurrentHistory(historyProblem);
    if (!historyProblem.empty())
        LogNote("%s", historyProblem.c_str());
    if (!clipboardOwned)
        OfferUnit(true);
}

bool Bridge::Current(Selection selection, std::uint64_t round) const
{
    return rounds[static_cast<int>(selection)] == round;
}

void Bridge::Apply(const Settings& changed)
{
    const bool otherUnit = changed.unit != settings.unit;
    settings = changed;
    if (!otherUnit)
        return;
    writtenId = 0;
    // An empty unit leaves the desktop's clipboard as it is; the next copy
    // lands in it.
    if (UnitHoldsAClip())
        OfferUnit(true);
    else
        knownId = store.CurrentId();
}

void Bridge::OwnerChanged(Selection selection, bool hasOwner)
{
    if (selection == Selection::Primary && !settings.followPrimary)
        return;
    LogDetail("%s %s", SelectionName(selection), hasOwner ? "has a new owner" : "has no owner");
    if (hasOwner)
        return Collect(selection, [](bool) {});
    // A program left the clipboard without an owner (it closed): keep
    // serving what it copied, which the unit holds.
    ++rounds[static_cast<int>(selection)];
    if (selection == Selection::Clipboard)
        OfferUnit(true);
}

void Bridge::SaveRequested(std::function<void(bool kept)> done)
{
    LogDetail("a closing program hands its clipboard over");
    Collect(Selection::Clipboard, std::move(done));
}

// Desktop to unit: the owner's targets, the secret check, the best target,
// the clip. Each step runs when the previous answer arrives; a newer owner
// change makes the older steps stop.
void Bridge::Collect(Selection selection, Done done)
{
    const std::uint64_t round = ++rounds[static_cast<int>(selection)];
    if (selection == Selection::Clipboard) {
        collecting = round;
        // A newer copy than the unit's waiting clip takes the clipboard; one
        // the desktop refused the clipboard for is older and goes below it.
        offerAfterCollect = std::exchange(olderOwnerPending, false);
        done = [this, round, done = std::move(done)](bool kept) {
            done(kept);
            CollectEnded(round);
        };
    }
    backend->FetchTargets(
        selection, [this, selection, round, done = std::move(done)](std::optional<std::vector<std::string>> targets) {
            if (!Current(selection, round))
                return done(false);
            if (!targets) {
                LogDetail("the owner of %s did not say what it offers", SelectionName(selection));
                return done(false);
            }
            CheckSecret(selection, round, std::move(*targets), std::move(done));
        });
}

void Bridge::CollectEnded(std::uint64_t round)
{
    if (collecting != round)
        return;
    collecting = 0;
    if (std::exchange(offerAfterCollect, false))
        OfferUnit(true);
}

bool Bridge::ClipboardCollecting() const { return collecting != 0 && Current(Selection::Clipboard, collecting); }

void Bridge::CheckSecret(Selection selection, std::uint64_t round, std::vector<std::string> targets, Done done)
{
    if (!settings.skipSecrets || !Offers(targets, SecretHint))
        return FetchBest(selection, round, targets, std::move(done));
    backend->Fetch(selection, SecretHint, 64,
                   [this, selection, round, targets, done = std::move(done)](FetchResult hint) {
                       if (!Current(selection, round))
                           return done(false);
                       if (hint.data && AsText(hint.data->Data()) == "secret") {
                           LogNote("a secret (password manager hint) is not stored");
                           return done(false);
                       }
                       FetchBest(selection, round, targets, done);
                   });
}

void Bridge::FetchBest(Selection selection, std::uint64_t round, const std::vector<std::string>& targets, Done done)
{
    const std::string target = BestTarget(targets);
    if (target.empty()) {
        LogDetail("%s offers neither text nor a picture", SelectionName(selection));
        return done(false);
    }
    backend->Fetch(
        selection, target, settings.maxBytes,
        [this, selection, round, target, done = std::move(done)](FetchResult fetched) {
            if (!Current(selection, round))
                return done(false);
            if (!fetched.data) {
                LogNote("%s was not taken as %s: %s", SelectionName(selection), target.c_str(), fetched.error.c_str());
                return done(false);
            }
            LogDetail("%s gave %zu bytes as %s", SelectionName(selection), fetched.data->Data().size(), target.c_str());
            storing = selection;
            done(Keep(target, fetched.data));
        });
}

// The fetched data into the unit: raw IFF and pictures whole, text streamed.
bool Bridge::Keep(const std::string& target, const Payload& data)
{
    std::string error;
    const std::span<const std::uint8_t> bytes = data->Data();
    if (target == RawTarget) {
        // The check vorbix-clip copy makes: one whole IFF file, anything after it left out.
        const std::optional<std::size_t> length = clip::WholeIffLength(bytes, error);
        if (!length) {
            LogNote("the %s data was skipped: damaged IFF file: %s", target.c_str(), error.c_str());
            return false;
        }
        const std::span<const std::uint8_t> iff = bytes.first(*length);
        if (!clip::IsTextClip(iff) && !clip::IsPictureClip(iff)) {
            LogNote("the %s data was skipped: the IFF data is neither text nor a picture", target.c_str());
            return false;
        }
        return StoreClip(clip::PasteFormat::Raw, iff, [&](std::string& why) { return store.Write(iff, why); });
    }
    if (target == PngTarget) {
        std::optional<clip::IlbmResult> picture = clip::IlbmFromPng(bytes, {settings.maxBytes}, error);
        if (!picture) {
            LogNote("the %s data was skipped: %s", target.c_str(), error.c_str());
            return false;
        }
        if (!picture->warning.empty())
            LogNote("%s", picture->warning.c_str());
        const std::vector<std::uint8_t>& ilbm = picture->ilbm;
        const bool inUnit = StoresInUnit();
        if (!StoreClip(clip::PasteFormat::Raw, ilbm, [&](std::string& why) { return store.Write(ilbm, why); }) ||
            !inUnit)
            return false;
        png = data;
        pngId = writtenId;
        return true;
    }
    if (target != "STRING")
        return KeepText(*data);
    std::unique_ptr<MemoryFile> utf8 = TextFromLatin1(*data, error);
    if (!utf8)
        LogError("%s", error.c_str());
    return utf8 && KeepText(*utf8);
}

bool Bridge::KeepText(const MemoryFile& text)
{
    return StoreClip(clip::PasteFormat::Text, text.Data(),
                     [&](std::string& error) { return store.WriteText(text, error); });
}

// Whether the unit holds that content already: known without reading it
// while the unit holds the bridge's own last write, else compared.
bool Bridge::UnitHoldsAClip() const
{
    std::string error;
    std::optional<UnitHead> head = store.Head(error);
    return head && head->kind != ClipKind::Empty;
}

bool Bridge::UnitHolds(clip::PasteFormat format, std::span<const std::uint8_t> content, std::size_t hash) const
{
    if (writtenId != 0 && store.CurrentId() == writtenId)
        return hash == writtenHash;
    return store.Holds(format, content);
}

bool Bridge::StoreClip(clip::PasteFormat format, std::span<const std::uint8_t> content, const Writer& write)
{
    if (storing == Selection::Primary)
        return StoreSelection(format, content);
    if (offerAfterCollect)
        return StoreBelow(format, content, 0) != 0;
    const std::size_t hash = Hash(format, content);
    if (UnitHolds(format, content, hash)) {
        writtenId = knownId = store.CurrentId();
        writtenHash = hash;
        LogDetail("the unit holds that clip already");
        return true;
    }
    // The device moves the history up as it stores the clip.
    std::string error;
    const clip::ClipId id = write(error);
    if (id == 0) {
        LogError("%s", error.c_str());
        return false;
    }
    writtenId = knownId = id;
    writtenHash = hash;
    LogDetail("unit %lu holds a new clip from %zu bytes (id %ld)", static_cast<unsigned long>(store.Unit()),
              content.size(), static_cast<long>(id));
    return true;
}

// A mouse selection never takes the clipboard's place: it goes into the
// history below the unit's clip, and one that grew from the selection kept
// there last replaces it.
bool Bridge::StoreSelection(clip::PasteFormat format, std::span<const std::uint8_t> content)
{
    const clip::HistoryRange history = clip::CurrentHistory();
    if (history.clipUnit != int(store.Unit()) || history.length < 2) {
        if (!std::exchange(selectionNoteGiven, true))
            LogNote("mouse selections are kept only in a history of two units or more (HISTORY)");
        return false;
    }
    if (store.Holds(format, content)) {
        LogDetail("the mouse selection is the clipboard's clip already");
        return true;
    }
    const std::string_view text = format == clip::PasteFormat::Text ? AsText(content) : std::string_view();
    const bool sameEntry = selectionId != 0 && clip::CurrentClipId(int(store.Unit()) + 1) == selectionId;
    if (sameEntry && !text.empty() && text == selectionText)
        return true;
    const bool grew = sameEntry && !text.empty() && text.size() > selectionText.size() &&
                      (text.starts_with(selectionText) || text.ends_with(selectionText));
    const clip::ClipId id = StoreBelow(format, content, grew ? selectionId : 0);
    const bool tracked = id != 0 && !text.empty() && text.size() <= LongestTrackedSelection;
    selectionId = tracked ? id : 0;
    selectionText = tracked ? std::string(text) : std::string();
    return id != 0;
}

// The content into the history just below the unit's clip: the id, or 0.
clip::ClipId Bridge::StoreBelow(clip::PasteFormat format, std::span<const std::uint8_t> content, clip::ClipId replacing)
{
    std::string error;
    const std::vector<std::uint8_t> text =
        format == clip::PasteFormat::Text ? clip::TextClipFromUtf8(AsText(content)) : std::vector<std::uint8_t>();
    const clip::ClipId id = store.InsertBelow(text.empty() ? content : text, replacing, error);
    if (id == 0)
        LogError("the copy was not kept below the unit's clip: %s", error.c_str());
    else
        LogDetail("unit %lu holds a new clip from %zu bytes (id %ld)", static_cast<unsigned long>(store.Unit() + 1),
                  content.size(), static_cast<long>(id));
    return id;
}

void Bridge::UnitChanged()
{
    // The desktop's copy being fetched began before the unit's new clip.
    if (ClipboardCollecting() && store.CurrentId() != knownId) {
        if (!std::exchange(offerAfterCollect, true))
            LogDetail("the unit's new clip is offered once the copy being fetched is kept below it");
        return;
    }
    OfferUnit(false);
}

// Unit to desktop: the unit's clip becomes CLIPBOARD, converted only when a
// program asks for a target.
void Bridge::OfferUnit(bool evenIfKnown)
{
    std::string error;
    std::optional<UnitHead> head = store.Head(error);
    if (!head) {
        LogNote("the unit's clip is not offered: %s", error.c_str());
        return;
    }
    if (!evenIfKnown && head->id == knownId)
        return;
    knownId = head->id;
    answers.clear();
    if (head->id != pngId)
        png.reset();
    if (head->kind == ClipKind::Picture && head->id != pngId)
        ConvertAhead(head->id);
    if (head->kind == ClipKind::Empty) {
        backend->Disown(Selection::Clipboard);
        return;
    }
    if (backend->Own(Selection::Clipboard, TargetsFor(head->kind),
                     [this](const std::string& target) { return DataFor(target); }))
        LogDetail("unit %lu offered as CLIPBOARD", static_cast<unsigned long>(store.Unit()));
    else if (backend->OwnedByOther(Selection::Clipboard))
        // A program took the clipboard as the bridge went to offer the unit;
        // its copy is fetched next and kept below the unit's clip.
        olderOwnerPending = true;
    else
        LogNote("the desktop refused the clipboard to the bridge");
}

// The unit's clip as a target, made when a program asks; programs asking
// for the same target while it is still being sent share it.
Payload Bridge::DataFor(const std::string& target)
{
    const std::optional<clip::PasteFormat> format = FormatFor(target);
    if (!format)
        return nullptr;
    const std::string key = target == "STRING" ? target : std::to_string(int(*format));
    if (Payload shared = answers[key].lock())
        return shared;
    const clip::ClipId id = store.CurrentId();
    if (*format == clip::PasteFormat::Png && png && id == pngId)
        return png;
    if (*format == clip::PasteFormat::Png)
        if (Payload made = ConvertedAhead(id))
            return made;
    std::string error;
    std::unique_ptr<MemoryFile> data = store.Export(*format, settings.maxBytes, error);
    if (!data) {
        LogNote("the unit's clip cannot be given as %s: %s", target.c_str(), error.c_str());
        return nullptr;
    }
    if (target == "STRING")
        data->Shorten(platform::Utf8ToLatin1InPlace(data->MutableData()));
    Payload answer(std::move(data));
    answers[key] = answer;
    if (*format == clip::PasteFormat::Png && id != 0) {
        png = answer;
        pngId = id;
    }
    return answer;
}

// A picture's PNG is made as soon as the picture is offered, so that the
// first program to paste it need not wait for all of the conversion. The
// clip's bytes are read here; the thread only converts them.
void Bridge::ConvertAhead(clip::ClipId id)
{
    std::string error;
    std::shared_ptr<const MemoryFile> ilbm = store.Export(clip::PasteFormat::Raw, settings.maxBytes, error);
    if (!ilbm || store.CurrentId() != id)
        return;  // converted when asked, as before
    const clip::PictureLimits limits{settings.maxBytes};
    pngAheadId = id;
    pngAhead = std::async(std::launch::async, [ilbm, limits] {
        std::string ignored;
        return clip::PngFromIlbm(ilbm->Data(), limits, ignored);
    });
}

// The PNG made ahead for the clip with this id, kept as the unit's PNG; null
// when none was made for it (it is then converted as any other answer).
Payload Bridge::ConvertedAhead(clip::ClipId id)
{
    if (!pngAhead.valid() || pngAheadId != id)
        return nullptr;
    const std::optional<std::vector<std::uint8_t>> made = pngAhead.get();
    std::string error;
    std::unique_ptr<MemoryFile> file = made ? MemoryFile::Holding(*made, error) : nullptr;
    if (!file)
        return nullptr;
    png = Payload(std::move(file));
    pngId = id;
    return png;
}

}  // namespace bridge
