#include "Bridge.h"

#include "Log.h"

#include <clip/Conversions.h>
#include <clip/Formats.h>
#include <clip/HistoryMoves.h>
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

std::string_view Trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// Whether a password manager's hint, listed by the owner, marks a secret:
// "secret" does, and so does a hint that could not be read (refused, empty
// or not answered in time), since storing a password by mistake cannot be
// undone.
bool MarksASecret(const FetchResult& hint)
{
    if (!hint.data || hint.data->Data().empty()) {
        LogNote("the password manager hint could not be read (%s); the copy is taken for a secret",
                hint.data ? "it was empty" : hint.error.c_str());
        return true;
    }
    return Trimmed(AsText(hint.data->Data())) == "secret";
}

bool Offers(const std::vector<std::string>& targets, const std::string& target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// A hash of a copy's formats, their types and bytes.
std::size_t HashOf(std::span<const clip::FormatView> views)
{
    std::size_t hash = 0x5bd1e995;
    for (const clip::FormatView& view : views)
        hash = (hash * 0x9e3779b97f4a7c15u) ^ std::hash<std::string_view>()(view.type) ^
               (std::hash<std::string_view>()(AsText(view.bytes)) << 1);
    return hash;
}

// Whether the clip's own text or picture is made from a format of the type.
bool IsMainFormat(std::string_view type)
{
    return type == RawTarget || clip::IsTextAlias(type) || type == PngTarget || type == "image/jpeg" ||
           type == "image/webp";
}

// What to fetch of what the owner offers: a whole clip as it is, when it
// offers one (another Vorbix program); else its formats, less the selection
// machinery, the text aliases the clip's text gives back and the other
// encodings of a picture, the main one first.
std::vector<std::string> FetchPlan(const std::vector<std::string>& targets)
{
    if (Offers(targets, RawTarget))
        return {RawTarget};
    const std::vector<std::string_view> offered(targets.begin(), targets.end());
    std::vector<std::string_view> plan = clip::TypesToFetch(offered);
    std::stable_partition(plan.begin(), plan.end(), IsMainFormat);
    return {plan.begin(), plan.end()};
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
    // serving what it copied, which the unit holds. When its copy was not
    // stored, the unit holds an older clip, which never stands in for it.
    ++rounds[static_cast<int>(selection)];
    if (selection != Selection::Clipboard)
        return;
    if (unstoredCopy)
        return LogNote("the last copy was not stored: CLIPBOARD stays empty until the next copy or a select");
    OfferUnit(true);
}

// Another program owns CLIPBOARD now: what the bridge held to give the
// unit's clip goes, so that it does not add to the memory a copy takes.
void Bridge::LetGoOfOffer()
{
    answers.clear();
    kept.reset();
    png.reset();
    pngId = 0;
    if (pngAhead.valid())
        pngAhead = {};  // after the conversion still running, if any
}

void Bridge::SaveRequested(std::function<void(bool kept)> done)
{
    LogDetail("a closing program hands its clipboard over");
    Collect(Selection::Clipboard, std::move(done));
}

// Desktop to unit: the owner's targets, the secret check, the best target,
// the clip. Each step runs when the previous answer arrives; a newer owner
// change makes the older steps stop.
void Bridge::Collect(Selection selection, Done collected)
{
    ++collecting;
    Done done = [this, collected = std::move(collected)](bool kept) {
        collected(kept);
        if (--collecting == 0)
            SyncArrived();
    };
    const std::uint64_t round = ++rounds[static_cast<int>(selection)];
    if (selection == Selection::Clipboard) {
        LetGoOfOffer();
        unstoredCopy = true;
        clipboardRound = round;
        // A newer copy than the unit's waiting clip takes the clipboard; one
        // the desktop refused the clipboard for is older and goes below it.
        offerAfterCollect = std::exchange(olderOwnerPending, false);
        done = [this, round, done = std::move(done)](bool kept) {
            if (kept && Current(Selection::Clipboard, round))
                unstoredCopy = false;
            CollectEnded(round);
            done(kept);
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
    if (clipboardRound != round)
        return;
    clipboardRound = 0;
    if (std::exchange(offerAfterCollect, false))
        OfferUnit(true);
}

bool Bridge::ClipboardCollecting() const
{
    return clipboardRound != 0 && Current(Selection::Clipboard, clipboardRound);
}

void Bridge::CheckSecret(Selection selection, std::uint64_t round, std::vector<std::string> targets, Done done)
{
    // Kept secrets are still told apart while sync is on: they never leave the machine.
    if ((!settings.skipSecrets && !sync) || !Offers(targets, SecretHint))
        return FetchBest(selection, round, targets, std::move(done));
    backend->Fetch(selection, SecretHint, 64,
                   [this, selection, round, targets, done = std::move(done)](FetchResult hint) {
                       if (!Current(selection, round))
                           return done(false);
                       const bool secret = MarksASecret(hint);
                       if (secret && settings.skipSecrets) {
                           LogNote("a secret (password manager hint) is not stored");
                           return done(false);
                       }
                       FetchBest(selection, round, targets, done, secret);
                   });
}

// The formats to fetch, as a copy: the one the clip's own text or picture
// comes from first, so that its share of MAXSIZE is never taken by the
// others, then the others in the owner's order, at most MostFormats. A
// secret kept (SECRETS=KEEP) is marked so, and never leaves the machine.
void Bridge::FetchBest(Selection selection, std::uint64_t round, const std::vector<std::string>& targets, Done done,
                       bool secret)
{
    auto copy = std::make_shared<Copy>();
    copy->offered = targets;
    copy->secret = secret;
    copy->plan = FetchPlan(targets);
    if (copy->plan.empty()) {
        LogDetail("%s offers nothing to keep", SelectionName(selection));
        return done(false);
    }
    if (copy->plan.size() > MostFormats) {
        std::string left;
        for (std::size_t index = MostFormats; index < copy->plan.size(); ++index)
            left += (left.empty() ? "" : ", ") + copy->plan[index];
        LogNote("%s offers %zu formats; the first %zu are kept, these are left out: %s", SelectionName(selection),
                copy->plan.size(), MostFormats, left.c_str());
        copy->plan.resize(MostFormats);
    }
    FetchFormats(selection, round, std::move(copy), std::move(done));
}

// One format after the other, each within what is left of MAXSIZE; one
// that fails is left out, unless the clip's own text or picture would come
// from it and it is too large, which leaves the whole copy out.
void Bridge::FetchFormats(Selection selection, std::uint64_t round, std::shared_ptr<Copy> copy, Done done)
{
    if (copy->next == copy->plan.size()) {
        storingSecret = copy->secret;
        storing = selection;
        const bool kept = KeepCopy(selection, *copy);
        storingSecret = false;
        return done(kept);
    }
    const std::string type = copy->plan[copy->next++];
    const std::uint64_t room = settings.maxBytes - copy->total;
    backend->Fetch(selection, type, room, [this, selection, round, type, copy, done](FetchResult fetched) mutable {
        if (!Current(selection, round))
            return done(false);
        if (fetched.data && !fetched.data->Data().empty()) {
            copy->total += fetched.data->Data().size();
            copy->got.push_back({type, std::move(fetched.data)});
        } else if (fetched.tooLarge && IsMainFormat(type)) {
            LogNote("%s was not taken as %s: %s", SelectionName(selection), type.c_str(), fetched.error.c_str());
            return done(false);
        } else {
            LogNote("%s as %s is left out: %s", SelectionName(selection), type.c_str(),
                    fetched.data ? "it was empty" : fetched.error.c_str());
        }
        FetchFormats(selection, round, std::move(copy), std::move(done));
    });
}

// The fetched formats into the unit: a plain text (or a raw IFF clip) alone
// as before, several as one clip of them all.
bool Bridge::KeepCopy(Selection selection, const Copy& copy)
{
    if (copy.got.empty()) {
        LogNote("%s was not taken: it gave nothing to keep", SelectionName(selection));
        return false;
    }
    LogDetail("%s gave %zu formats, %llu bytes", SelectionName(selection), copy.got.size(),
              static_cast<unsigned long long>(copy.total));
    const Fetched& first = copy.got.front();
    if (copy.got.size() == 1 && (first.type == RawTarget || clip::IsTextAlias(first.type)))
        return Keep(first.type, first.data);
    return KeepFormats(copy);
}

bool Bridge::KeepFormats(const Copy& copy)
{
    std::vector<clip::FormatView> views;
    for (const std::string& type : copy.offered)
        for (const Fetched& fetched : copy.got)
            if (fetched.type == type)
                views.push_back({fetched.type, fetched.data->Data()});
    std::string error;
    const std::optional<clip::FormatsClip> formats = clip::FormatsClip::Make(views, {settings.maxBytes}, error);
    if (!formats) {
        LogNote("the copy was skipped: %s", error.c_str());
        return false;
    }
    if (!formats->Warning().empty())
        LogNote("%s", formats->Warning().c_str());
    const clip::UnitWriter produce = [&formats](const std::function<bool(clip::Bytes)>& sink) {
        return formats->Write(sink);
    };
    const Stored stored{
        HashOf(views), [&] { return store.Holds(clip::PasteFormat::Raw, produce); }, produce, formats->Size(), {}};
    return StoreClip(stored, [&](std::string& why) { return store.WriteFormats(*formats, why); });
}

// The fetched data into the unit: raw IFF whole, text streamed.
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
        return StoreContent(clip::PasteFormat::Raw, iff, [&](std::string& why) { return store.Write(iff, why); });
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
    return StoreContent(clip::PasteFormat::Text, text.Data(),
                        [&](std::string& error) { return store.WriteText(text, error); });
}

bool Bridge::UnitHoldsAClip() const
{
    std::string error;
    std::optional<UnitHead> head = store.Head(error);
    return head && head->kind != ClipKind::Empty;
}

bool Bridge::StoreContent(clip::PasteFormat format, std::span<const std::uint8_t> content, const Writer& write)
{
    const bool text = format == clip::PasteFormat::Text;
    const clip::UnitWriter whole = [&](const std::function<bool(clip::Bytes)>& sink) {
        return text ? sink(clip::TextClipFromUtf8(AsText(content))) : sink(content);
    };
    const Stored stored{Hash(format, content), [&] { return store.Holds(format, content); }, whole, content.size(),
                        text ? AsText(content) : std::string_view()};
    return StoreClip(stored, write);
}

// Whether the unit holds that content already: known by its hash while the
// unit holds the bridge's own last write, else compared as it is read.
bool Bridge::StoreClip(const Stored& stored, const Writer& write)
{
    if (storing == Selection::Primary)
        return StoreSelection(stored);
    if (offerAfterCollect)
        return StoreBelow(stored, 0) != 0;
    const std::size_t hash = stored.hash;
    const bool held = writtenId != 0 && store.CurrentId() == writtenId ? hash == writtenHash : stored.unitHolds();
    if (held) {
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
    if (!storingSecret)
        Share(id);
    LogDetail("unit %lu holds a new clip from %llu bytes (id %ld)", static_cast<unsigned long>(store.Unit()),
              static_cast<unsigned long long>(stored.size), static_cast<long>(id));
    return true;
}

// A mouse selection never takes the clipboard's place: it goes into the
// history below the unit's clip, and one that grew from the selection kept
// there last replaces it.
bool Bridge::StoreSelection(const Stored& stored)
{
    const clip::HistoryRange history = clip::CurrentHistory();
    if (history.clipUnit != int(store.Unit()) || history.length < 2) {
        if (!std::exchange(selectionNoteGiven, true))
            LogNote("mouse selections are kept only in a history of two units or more (HISTORY)");
        return false;
    }
    if (stored.unitHolds()) {
        LogDetail("the mouse selection is the clipboard's clip already");
        return true;
    }
    const std::string_view text = stored.text;
    const bool sameEntry = selectionId != 0 && clip::CurrentClipId(int(store.Unit()) + 1) == selectionId;
    if (sameEntry && !text.empty() && text == selectionText)
        return true;
    const bool grew = sameEntry && !text.empty() && text.size() > selectionText.size() &&
                      (text.starts_with(selectionText) || text.ends_with(selectionText));
    const clip::ClipId id = StoreBelow(stored, grew ? selectionId : 0);
    const bool tracked = id != 0 && !text.empty() && text.size() <= LongestTrackedSelection;
    selectionId = tracked ? id : 0;
    selectionText = tracked ? std::string(text) : std::string();
    return id != 0;
}

// The copy into the history just below the unit's clip: the id, or 0.
clip::ClipId Bridge::StoreBelow(const Stored& stored, clip::ClipId replacing)
{
    std::string error;
    const clip::ClipId id = store.InsertBelow(stored.clip, replacing, error);
    if (id == 0)
        LogError("the copy was not kept below the unit's clip: %s", error.c_str());
    else
        LogDetail("unit %lu holds a new clip from %llu bytes (id %ld)", static_cast<unsigned long>(store.Unit() + 1),
                  static_cast<unsigned long long>(stored.size), static_cast<long>(id));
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
    OfferUnit(false, true);
}

// Unit to desktop: the unit's clip becomes CLIPBOARD, converted only when a
// program asks for a target.
void Bridge::OfferUnit(bool evenIfKnown, bool changedHere)
{
    std::string error;
    std::optional<UnitHead> head = store.Head(error);
    if (!head) {
        LogNote("the unit's clip is not offered: %s", error.c_str());
        return;
    }
    if (!evenIfKnown && head->id == knownId)
        return;
    if (head->id != knownId)
        Share(head->id);
    knownId = head->id;
    unstoredCopy = false;
    answers.clear();
    kept = head->kind == ClipKind::Empty ? std::nullopt : store.Kept(error);
    if (!kept && head->kind != ClipKind::Empty)
        LogNote("the formats the clip keeps are not offered: %s", error.c_str());
    if (head->id != pngId)
        png.reset();
    if (head->kind == ClipKind::Picture && head->id != pngId && !(kept && kept->Has(PngTarget)))
        ConvertAhead(head->id);
    if (head->kind == ClipKind::Empty) {
        backend->Disown(Selection::Clipboard);
        return;
    }
    if (backend->Own(Selection::Clipboard, OfferedTargets(head->kind),
                     [this](const std::string& target) { return DataFor(target); }))
        LogDetail("unit %lu offered as CLIPBOARD", static_cast<unsigned long>(store.Unit()));
    else if (!backend->OwnedByOther(Selection::Clipboard))
        LogNote("the desktop refused the clipboard to the bridge");
    else if (changedHere)
        // A program took the clipboard as the bridge went to offer the clip
        // just stored in the unit on this machine; its copy is fetched next
        // and kept below that clip.
        olderOwnerPending = true;
    else
        // A program took the clipboard as the bridge went to offer a clip
        // that is older than any copy made now (from another machine, from
        // before): its copy is fetched next and becomes the clipboard.
        LogDetail("a program took CLIPBOARD before the unit's clip was offered");
}

// The unit's clip as a target, made when a program asks; programs asking
// for the same target while it is still being sent share it.
Payload Bridge::DataFor(const std::string& target)
{
    if (kept && kept->Has(target))
        return KeptFormat(target);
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

// The kept formats first, in the owner's order, then what the clip is
// converted to.
std::vector<std::string> Bridge::OfferedTargets(ClipKind kind) const
{
    std::vector<std::string> targets;
    for (const clip::KeptFormat& format : kept ? kept->formats : std::vector<clip::KeptFormat>{})
        if (!Offers(targets, format.type))
            targets.push_back(format.type);
    for (std::string& target : TargetsFor(kind))
        if (!Offers(targets, target))
            targets.push_back(std::move(target));
    return targets;
}

// A kept format as it came, given from the clip's file.
Payload Bridge::KeptFormat(const std::string& target)
{
    const std::string key = "kept " + target;
    if (Payload shared = answers[key].lock())
        return shared;
    std::string error;
    Payload answer = kept->Bytes(target, error);
    if (!answer) {
        LogNote("the unit's clip cannot be given as %s: %s", target.c_str(), error.c_str());
        return nullptr;
    }
    answers[key] = answer;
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
