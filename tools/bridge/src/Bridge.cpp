#include "Bridge.h"

#include "Latin1.h"
#include "Log.h"

#include <clip/Conversions.h>
#include <platform/clipboard.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace bridge {
namespace {

constexpr const char* RawTarget = "application/x-iff";
constexpr const char* PngTarget = "image/png";
constexpr const char* SecretHint = "x-kde-passwordManagerHint";
const std::vector<std::string> Utf8Targets = {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"};
// In the order the bridge prefers them when fetching.
const std::vector<std::string> Preferred = {RawTarget, PngTarget, "UTF8_STRING", "text/plain;charset=utf-8", "STRING"};

std::string_view AsText(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::size_t Hash(const Bytes& bytes) { return std::hash<std::string_view>()(AsText(bytes)); }

bool Offers(const std::vector<std::string>& targets, const std::string& target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

clip::PictureLimits LimitsFor(std::uint64_t maxBytes) { return {maxBytes}; }

}  // namespace

std::vector<std::string> TargetsFor(const Bytes& clip)
{
    std::vector<std::string> targets;
    if (clip::IsTextClip(clip))
        targets = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"};
    else if (clip::IsPictureClip(clip))
        targets = {PngTarget};
    targets.push_back(RawTarget);
    return targets;
}

std::optional<Bytes> DataFor(const Bytes& clip, const std::string& target, std::uint64_t maxBytes)
{
    std::string error;
    if (target == RawTarget)
        return clip;
    if (target == PngTarget) {
        auto png = clip::PngFromIlbm(clip, LimitsFor(maxBytes), error);
        if (!png)
            LogNote("the picture cannot be offered as PNG: %s", error.c_str());
        return png;
    }
    std::optional<std::string> text = clip::Utf8FromTextClip(clip, error);
    if (!text)
        return std::nullopt;
    if (target == "STRING")
        return AsBytes(Latin1FromUtf8(*text));
    return Offers(Utf8Targets, target) ? std::optional<Bytes>(AsBytes(*text)) : std::nullopt;
}

std::string BestTarget(const std::vector<std::string>& targets)
{
    for (const std::string& target : Preferred)
        if (Offers(targets, target))
            return target;
    return Offers(targets, "TEXT") ? "TEXT" : std::string();
}

std::optional<Bytes> ClipFrom(const std::string& target, const Bytes& data, std::uint64_t maxBytes, std::string& error)
{
    if (target == RawTarget) {
        if (clip::IsTextClip(data) || clip::IsPictureClip(data))
            return data;
        error = "the IFF data is neither text nor a picture";
        return std::nullopt;
    }
    if (target == PngTarget) {
        std::optional<clip::IlbmResult> picture = clip::IlbmFromPng(data, LimitsFor(maxBytes), error);
        if (!picture)
            return std::nullopt;
        if (!picture->warning.empty())
            LogNote("%s", picture->warning.c_str());
        return std::move(picture->ilbm);
    }
    if (target == "STRING")
        return clip::TextClipFromUtf8(Utf8FromLatin1(AsText(data)));
    return clip::TextClipFromUtf8(AsText(data));
}

Bridge::Bridge(const Settings& settings, UnitStore& store) : settings(settings), store(store) {}

void Bridge::Start(bool clipboardOwned)
{
    if (!clipboardOwned)
        OfferUnit(true);
}

bool Bridge::Current(Selection selection, std::uint64_t round) const
{
    return rounds[static_cast<int>(selection)] == round;
}

void Bridge::OwnerChanged(Selection selection, bool hasOwner)
{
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

void Bridge::CheckSecret(Selection selection, std::uint64_t round, std::vector<std::string> targets, Done done)
{
    if (!settings.skipSecrets || !Offers(targets, SecretHint))
        return FetchBest(selection, round, targets, std::move(done));
    backend->Fetch(selection, SecretHint, 64,
                   [this, selection, round, targets, done = std::move(done)](FetchResult hint) {
                       if (!Current(selection, round))
                           return done(false);
                       if (hint.data && AsText(*hint.data) == "secret") {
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
    backend->Fetch(selection, target, settings.maxBytes,
                   [this, selection, round, target, done = std::move(done)](FetchResult fetched) {
                       if (!Current(selection, round))
                           return done(false);
                       if (!fetched.data) {
                           LogNote("%s was not taken as %s: %s", SelectionName(selection), target.c_str(),
                                   fetched.error.c_str());
                           return done(false);
                       }
                       done(Keep(target, *fetched.data));
                   });
}

bool Bridge::Keep(const std::string& target, const Bytes& data)
{
    std::string error;
    std::optional<Bytes> clip = ClipFrom(target, data, settings.maxBytes, error);
    if (!clip) {
        LogNote("the %s data was skipped: %s", target.c_str(), error.c_str());
        return false;
    }
    return StoreClip(*clip);
}

bool Bridge::StoreClip(const Bytes& clip)
{
    std::string error;
    const std::size_t hash = Hash(clip);
    // A unit unchanged since the bridge last wrote or offered it is
    // compared without reading it.
    bool holdsClip = knownId != 0 && store.CurrentId() == knownId;
    if (holdsClip && hash == knownHash) {
        LogDetail("the unit holds that clip already");
        return true;
    }
    if (!holdsClip) {
        std::optional<UnitClip> current = store.Read(settings.maxBytes, error);
        if (current && current->bytes == clip) {
            knownId = current->clipId;
            knownHash = hash;
            LogDetail("the unit holds that clip already");
            return true;
        }
        holdsClip = current && !current->bytes.empty();
    }
    if (settings.history > 1 && holdsClip && !ShiftClipUnits(store.Unit(), settings.history))
        LogError("the history units could not be moved up");
    const clip::ClipId id = store.Write(clip, error);
    if (id == 0) {
        LogError("%s", error.c_str());
        return false;
    }
    knownId = id;
    knownHash = hash;
    LogDetail("unit %lu holds a new clip of %zu bytes (id %ld)", static_cast<unsigned long>(store.Unit()), clip.size(),
              static_cast<long>(id));
    return true;
}

void Bridge::UnitChanged() { OfferUnit(false); }

// Unit to desktop: the unit's clip becomes CLIPBOARD, converted only when a
// program asks for a target.
void Bridge::OfferUnit(bool evenIfKnown)
{
    std::string error;
    std::optional<UnitClip> current = store.Read(settings.maxBytes, error);
    if (!current) {
        LogNote("the unit's clip is not offered: %s", error.c_str());
        return;
    }
    const std::size_t hash = Hash(current->bytes);
    if (!evenIfKnown && current->clipId == knownId && hash == knownHash)
        return;
    knownId = current->clipId;
    knownHash = hash;
    if (current->bytes.empty()) {
        backend->Disown(Selection::Clipboard);
        return;
    }
    auto clip = std::make_shared<const Bytes>(std::move(current->bytes));
    const std::uint64_t maxBytes = settings.maxBytes;
    if (!backend->Own(Selection::Clipboard, TargetsFor(*clip),
                      [clip, maxBytes](const std::string& target) { return DataFor(*clip, target, maxBytes); }))
        LogNote("the desktop refused the clipboard to the bridge");
    else
        LogDetail("unit %lu offered as CLIPBOARD", static_cast<unsigned long>(store.Unit()));
}

}  // namespace bridge
