// One copy's formats in one clip: the clip's own FTXT or ILBM made from the
// best of them, and the formats kept in MIME chunks after it, written out
// from where the caller holds them.
#include "clip/Formats.h"

#include "FormatText.h"
#include "HostIo.h"
#include "IffBuilder.h"
#include "IffFile.h"
#include "KeptChunks.h"

#include <platform/codeset.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>

namespace clip {

namespace {

// The id FORM, a 32-bit length and the form's type, 4 bytes each.
constexpr std::size_t FormHeader = 12;
// A chunk's id and its 32-bit length; the length counts neither this header nor the pad byte.
constexpr std::size_t ChunkHeader = 8;
constexpr std::uint32_t MimeId = view::MakeId("MIME");
// Longer type names are not read back; no desktop uses names this long.
constexpr std::size_t LongestTypeName = 1024;

// The order matters: Select takes the smallest kind as the best picture and treats those before
// OtherEncoding as the preferred ones.
enum class PictureKind { Png, Jpeg, Webp, OtherEncoding, None };

// Pictures the preferred encodings make redundant: the same pixels again.
PictureKind PictureKindOf(std::string_view type)
{
    const std::string lower = Lower(type);
    if (lower == "image/png")
        return PictureKind::Png;
    if (lower == "image/jpeg" || lower == "image/jpg" || lower == "image/pjpeg")
        return PictureKind::Jpeg;
    if (lower == "image/webp")
        return PictureKind::Webp;
    for (const char* other : {"image/bmp", "image/x-bmp", "image/x-ms-bmp", "image/tiff", "image/x-tiff", "image/ico",
                              "image/x-ico", "image/x-icon", "image/vnd.microsoft.icon"})
        if (lower == other)
            return PictureKind::OtherEncoding;
    return PictureKind::None;
}

// Wider than PictureKindOf, which knows only the encodings listed there: image/gif is a picture
// here but has the kind None.
bool IsPictureType(std::string_view type) { return Lower(type.substr(0, 6)) == "image/"; }

// What becomes of each of a copy's types.
struct Selection {
    std::vector<bool> keep;           // kept as a MIME chunk
    std::optional<std::size_t> text;  // the best text alias
};

// Works in two passes, because whether a picture is kept depends on the best one among all the
// types, which may come last. Indices in the result are those of the types given.
Selection Select(std::span<const std::string_view> types)
{
    Selection selection;
    std::optional<int> bestAlias;
    auto bestPicture = PictureKind::None;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::optional<int> rank = TextAliasRank(types[i]);
        // Only a strictly better rank replaces the choice, so of two equal aliases the first
        // offered wins.
        if (rank && (!bestAlias || *rank < *bestAlias)) {
            bestAlias = rank;
            selection.text = i;
        }
        const PictureKind kind = PictureKindOf(types[i]);
        // The other encodings do not count here. A copy with nothing but image/bmp leaves
        // bestPicture at None, and the second pass then keeps the BMP.
        if (kind < PictureKind::OtherEncoding)
            bestPicture = std::min(bestPicture, kind);
    }
    bool pictureTaken = false;
    for (const std::string_view type : types) {
        const PictureKind kind = PictureKindOf(type);
        bool keep = !IsSelectionMachinery(type) && !IsTextAlias(type) && !type.empty();
        // With a preferred picture present, one format of the best kind stays and the other known
        // encodings go: of BMP, JPEG and PNG only the PNG is kept. Types of kind None, such as
        // image/gif, are not touched by this.
        if (keep && bestPicture != PictureKind::None && kind != PictureKind::None) {
            keep = kind == bestPicture && !pictureTaken;
            pictureTaken = pictureTaken || keep;
        }
        // Every type gets an entry, kept or not, so that keep can be indexed like the types.
        selection.keep.push_back(keep);
    }
    return selection;
}

// Keeps the order of the formats, so what Select says about a type's index holds for the format
// too.
std::vector<std::string_view> TypesOf(std::span<const FormatView> formats)
{
    std::vector<std::string_view> types;
    for (const FormatView& format : formats)
        types.push_back(format.type);
    return types;
}

// The chunk's data is the type name, a zero byte and the format's bytes, padded to an even length.
// For image/png with 5 bytes that is 9 + 1 + 5 = 15, and the chunk takes 8 + 15 + 1 = 24.
std::uint64_t MimeChunkLength(const FormatView& format)
{
    const std::uint64_t data = format.type.size() + 1 + format.bytes.size();
    return ChunkHeader + data + (data & 1);
}

constexpr std::size_t EncodingBlock = 64 * 1024;
// The pad byte after a chunk of odd length.
constexpr std::array<std::uint8_t, 1> Zero = {0};

// What the CHRS of a UTF-8 text holds, found a block at a time: its length,
// whether the text is UTF-8 at all (else CHRS holds its bytes as they are),
// and whether a character had to be replaced (then a UTF8 chunk follows).
void PlanLatin1(Bytes utf8, std::uint64_t& length, bool& valid, bool& replaced)
{
    platform::Latin1Encoder encoder;
    // The encoded bytes are thrown away; this pass only measures, because the length of CHRS has
    // to be written before its content. The buffer is as large as one piece of input, so Feed must
    // not give more bytes than it takes.
    std::vector<std::uint8_t> scratch(std::min(EncodingBlock, utf8.size()));
    length = 0;
    // Blocks are cut without regard to character boundaries, so one encoder has to see them all in
    // order.
    for (std::size_t at = 0; at < utf8.size(); at += EncodingBlock)
        length += encoder.Feed(utf8.subspan(at, std::min(EncodingBlock, utf8.size() - at)), scratch.data());
    encoder.Finish();
    valid = encoder.Valid();
    // Without valid UTF-8 there is no UTF8 chunk either, whatever was replaced on the way: CHRS
    // then holds the raw bytes, and length is set to their count.
    replaced = valid && encoder.Replaced();
    if (!valid)
        length = utf8.size();
}

// The FORM's own chunks from a whole FORM made by a converter.
std::vector<std::uint8_t> ChunksOf(std::vector<std::uint8_t> form)
{
    // The FORM must hold at least its 12-byte header. Write puts a new one in front, whose length
    // also covers the MIME chunks.
    form.erase(form.begin(), form.begin() + FormHeader);
    return form;
}

}  // namespace

bool IsSelectionMachinery(std::string_view type)
{
    // The owner's own resources and whereabouts (an X pixmap's id, its window,
    // its process): meaningless once it has quit, so never kept as a format.
    static constexpr std::string_view OwnersOwn[] = {
        "PIXMAP",  "BITMAP", "DRAWABLE",  "COLORMAP", "FOREGROUND", "BACKGROUND", "CLIENT_WINDOW",
        "PROCESS", "TASK",   "HOST_NAME", "USER",     "OWNER_OS",   "CLASS",      "NAME"};
    // The names are matched exactly, in upper case. They ask the selection's owner to do something
    // or describe the selection itself, so they carry no content to keep.
    return type == "TARGETS" || type == "TIMESTAMP" || type == "MULTIPLE" || type == "SAVE_TARGETS" ||
           type == "DELETE" || type.starts_with("INSERT_") ||
           std::find(std::begin(OwnersOwn), std::end(OwnersOwn), type) != std::end(OwnersOwn);
}

bool IsTextAlias(std::string_view type) { return TextAliasRank(type).has_value(); }

// Uses the same Select as FormatsClip::Make, so what is fetched is what Make will want. From
// TARGETS, UTF8_STRING, STRING and text/html it leaves UTF8_STRING and text/html, in the order
// offered.
std::vector<std::string_view> TypesToFetch(std::span<const std::string_view> offered)
{
    const Selection selection = Select(offered);
    std::vector<std::string_view> fetch;
    for (std::size_t i = 0; i < offered.size(); ++i)
        if (selection.keep[i] || selection.text == i)
            fetch.push_back(offered[i]);
    return fetch;
}

namespace {

// The clip's own text or picture, from the best format that gives one.
class OwnForm {
public:
    OwnForm(std::span<const FormatView> formats, const Selection& selection, const PictureLimits& limits)
        : formats_(formats), selection_(selection), limits_(limits)
    {
    }

    // The plain text as UTF-8 just as it came, when it is the clip's text:
    // it need not be copied.
    const FormatView* Utf8Text() const
    {
        if (!selection_.text)
            return nullptr;
        const FormatView& alias = formats_[*selection_.text];
        const std::string_view text(reinterpret_cast<const char*>(alias.bytes.data()), alias.bytes.size());
        // Blank text is turned down here so that Make can still look for a better text or a
        // picture.
        return TextAliasIsUtf8(alias.type, alias.bytes) && !IsBlank(text) ? &alias : nullptr;
    }

    // Tries a text with visible content, then a picture, then a line that names the content; a
    // blank text is used only when there is nothing to name. Some form is always made, in the
    // worst case an FTXT of an empty text.
    void Make(std::string& formType, std::vector<std::uint8_t>& chunks, std::string& warning)
    {
        std::optional<std::string> text = BestText();
        if (!text || IsBlank(*text)) {
            if (std::optional<IlbmResult> picture = BestPicture(warning)) {
                formType = "ILBM";
                chunks = ChunksOf(std::move(picture->ilbm));
                // A warning about the picture actually used replaces one about an encoding that
                // failed before it.
                if (!picture->warning.empty())
                    warning = picture->warning;
                return;
            }
            const std::string naming = Naming();
            // After this, text always has a value: the naming line if there is one, otherwise the
            // blank text found earlier or an empty string.
            if (!naming.empty() || !text)
                text = naming;
        }
        formType = "FTXT";
        chunks = ChunksOf(TextClipFromUtf8(*text));
    }

private:
    // The first text that is more than whitespace: the plain text, the
    // HTML's text, the paths of copied files.
    std::optional<std::string> BestText() const
    {
        std::optional<std::string> blank;
        for (auto source : {&OwnForm::AliasText, &OwnForm::HtmlText, &OwnForm::PathsText}) {
            std::optional<std::string> text = (this->*source)();
            if (text && !IsBlank(*text))
                return text;
            // Remembers the first blank text, so that a copy of nothing but spaces can still give
            // those spaces.
            if (text && !blank)
                blank = std::move(text);
        }
        return blank;
    }

    std::optional<std::string> AliasText() const
    {
        if (!selection_.text)
            return std::nullopt;
        const FormatView& format = formats_[*selection_.text];
        return Utf8FromTextAlias(format.type, format.bytes);
    }

    std::optional<std::string> HtmlText() const
    {
        const FormatView* html = Find([](std::string_view type) { return Lower(type).starts_with("text/html"); });
        return html ? std::optional(TextFromHtml(html->bytes)) : std::nullopt;
    }

    std::optional<std::string> PathsText() const
    {
        if (const FormatView* list = Find([](std::string_view type) { return type == "text/uri-list"; }))
            return PathsFromUriList(list->bytes, false);
        // Read only when there is no text/uri-list, even if that list gives no paths.
        if (const FormatView* files =
                Find([](std::string_view type) { return type == "x-special/gnome-copied-files"; }))
            return PathsFromUriList(files->bytes, true);
        return std::nullopt;
    }

    // The picture of the first encoding, in the order PNG, JPEG, WebP, that decodes.
    std::optional<IlbmResult> BestPicture(std::string& warning) const
    {
        for (const PictureKind kind : {PictureKind::Png, PictureKind::Jpeg, PictureKind::Webp}) {
            // Looks through all the formats and not just the kept ones: a JPEG that Select dropped
            // in favour of a PNG can still become the clip's picture when the PNG does not decode.
            const FormatView* picture = Find([kind](std::string_view type) { return PictureKindOf(type) == kind; });
            if (!picture)
                continue;
            std::string error;
            std::optional<IlbmResult> ilbm = Decode(kind, picture->bytes, error);
            if (ilbm)
                return ilbm;
            // Only the first failure is reported. It stays in the warning when a later encoding
            // decodes without a warning of its own, and when none decodes.
            if (warning.empty())
                warning = "the " + std::string(picture->type) + " picture does not decode: " + error;
        }
        return std::nullopt;
    }

    std::optional<IlbmResult> Decode(PictureKind kind, Bytes bytes, std::string& error) const
    {
        switch (kind) {
        case PictureKind::Png:
            return IlbmFromPng(bytes, limits_, error);
        case PictureKind::Jpeg:
            return IlbmFromJpeg(bytes, limits_, error);
        case PictureKind::Webp:
            return IlbmFromWebp(bytes, limits_, error);
        default:
            return std::nullopt;
        }
    }

    // A text that names what the copy holds when nothing gives a text or a
    // picture: "picture image/x-foo, 812 KB".
    std::string Naming() const
    {
        // A picture is named first, even if it is not among the kept formats; after that comes the
        // first kept format of any type.
        const FormatView* picture = Find(IsPictureType);
        if (picture)
            return "picture " + std::string(picture->type) + ", " + SizeText(picture->bytes.size());
        for (std::size_t i = 0; i < formats_.size(); ++i)
            if (selection_.keep[i])
                return "data " + std::string(formats_[i].type) + ", " + SizeText(formats_[i].bytes.size());
        return {};
    }

    // Gives the first match in the order of the copy, as a pointer into the caller's formats, or
    // null.
    template <typename Predicate>
    const FormatView* Find(Predicate predicate) const
    {
        const auto found = std::find_if(formats_.begin(), formats_.end(),
                                        [&](const FormatView& format) { return predicate(format.type); });
        return found == formats_.end() ? nullptr : &*found;
    }

    std::span<const FormatView> formats_;
    // A reference, so the Selection has to outlive this object; in FormatsClip::Make both are
    // locals of the same call.
    const Selection& selection_;
    PictureLimits limits_;
};

}  // namespace

// The clip gets its own content in one of two ways: valid or claimed UTF-8 text is left where the
// caller has it and encoded while writing, anything else is built in ownChunks_. The kept formats
// are only viewed too, so the caller's bytes must stay in place until the clip is written.
std::optional<FormatsClip> FormatsClip::Make(std::span<const FormatView> formats, const PictureLimits& limits,
                                             std::string& error)
{
    if (formats.empty()) {
        error = "the copy offered no format";
        return std::nullopt;
    }
    const std::vector<std::string_view> types = TypesOf(formats);
    const Selection selection = Select(types);
    FormatsClip clip;
    OwnForm own(formats, selection, limits);
    if (const FormatView* text = own.Utf8Text()) {
        clip.formType_ = "FTXT";
        clip.streamedText_ = text->bytes;
        // Settles the length of CHRS and the need for a UTF8 chunk now, since Size below and the
        // header in Write depend on them.
        PlanLatin1(text->bytes, clip.chrsLength_, clip.textIsUtf8_, clip.exactChunk_);
    } else {
        own.Make(clip.formType_, clip.ownChunks_, clip.warning_);
    }
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (selection.keep[i] && formats[i].type.find('\0') == std::string_view::npos)
            clip.kept_.push_back(formats[i]);
    // The FORM's length field has 32 bits and counts everything after the first 8 bytes. As no
    // chunk is longer than the whole, passing this test also means that the 32-bit casts in Write
    // lose nothing.
    if (clip.Size() - ChunkHeader > std::numeric_limits<std::uint32_t>::max()) {
        error = "the copy's formats hold " + SizeText(clip.Size()) + ", more than one clip can";
        return std::nullopt;
    }
    return clip;
}

std::vector<std::string_view> FormatsClip::KeptTypes() const
{
    std::vector<std::string_view> types;
    for (const FormatView& format : kept_)
        types.push_back(format.type);
    return types;
}

// Has to match what WriteStreamedText puts out, pad bytes included. A CHRS of 3 bytes and an exact
// text of 5 give (8 + 3 + 1) + (8 + 5 + 1) = 26. An empty streamedText_ means that ownChunks_
// holds the content.
std::uint64_t FormatsClip::StreamedTextLength() const
{
    if (streamedText_.empty())
        return 0;
    const std::uint64_t exact = exactChunk_ ? ChunkHeader + streamedText_.size() + (streamedText_.size() & 1) : 0;
    return ChunkHeader + chrsLength_ + (chrsLength_ & 1) + exact;
}

// The header written first takes its length from here, so any change to what Write puts out has to
// be made here as well.
std::uint64_t FormatsClip::Size() const
{
    std::uint64_t size = FormHeader + ownChunks_.size() + StreamedTextLength();
    for (const FormatView& format : kept_)
        size += MimeChunkLength(format);
    return size;
}

// Stops at the first piece the sink refuses. Either ownChunks_ or the streamed text is empty, so
// the sink must accept an empty piece.
bool FormatsClip::Write(const ClipSink& sink) const
{
    std::vector<std::uint8_t> header;
    AppendId(header, "FORM");
    AppendBigEndian32(header, std::uint32_t(Size() - ChunkHeader));
    AppendId(header, formType_);
    if (!sink(header) || !sink(ownChunks_) || !WriteStreamedText(sink))
        return false;
    for (const FormatView& format : kept_) {
        // The length field leaves out the pad byte, which is written after the data when the
        // length is odd.
        const std::uint64_t data = format.type.size() + 1 + format.bytes.size();
        header.clear();
        AppendId(header, "MIME");
        AppendBigEndian32(header, std::uint32_t(data));
        header.insert(header.end(), format.type.begin(), format.type.end());
        header.push_back(0);
        if (!sink(header) || !sink(format.bytes) || ((data & 1) && !sink(Zero)))
            return false;
    }
    return true;
}

// CHRS as TextClipFromUtf8 makes it, a block at a time, then the UTF8 chunk.
bool FormatsClip::WriteStreamedText(const ClipSink& sink) const
{
    if (streamedText_.empty())
        return true;
    std::vector<std::uint8_t> block;
    AppendId(block, "CHRS");
    // The length goes out before the content, so the encoding below must give exactly as many
    // bytes as PlanLatin1 counted; it feeds a fresh encoder the same blocks.
    AppendBigEndian32(block, std::uint32_t(chrsLength_));
    if (!sink(block))
        return false;
    if (!textIsUtf8_) {
        if (!sink(streamedText_))
            return false;
    } else {
        platform::Latin1Encoder encoder;
        for (std::size_t at = 0; at < streamedText_.size(); at += EncodingBlock) {
            const Bytes piece = streamedText_.subspan(at, std::min(EncodingBlock, streamedText_.size() - at));
            block.resize(piece.size());
            // The block is first made as large as the input piece to give Feed room, then cut to
            // the number of bytes it produced.
            block.resize(encoder.Feed(piece, block.data()));
            if (!sink(block))
                return false;
        }
    }
    if ((chrsLength_ & 1) && !sink(Zero))
        return false;
    if (!exactChunk_)
        return true;
    block.clear();
    AppendId(block, "UTF8");
    AppendBigEndian32(block, std::uint32_t(streamedText_.size()));
    // The second chunk holds the text unchanged, because CHRS has lost the characters that Latin-1
    // lacks.
    return sink(block) && sink(streamedText_) && (!(streamedText_.size() & 1) || sink(Zero));
}

bool FormatsClip::WriteTo(int fd, std::string& error) const
{
    // Small pieces are gathered so that a clip is a few large writes.
    std::vector<std::uint8_t> pending;
    auto flush = [&] {
        const bool written = WriteOutput(fd, pending);
        pending.clear();
        return written;
    };
    const bool written = Write([&](Bytes piece) {
        // A piece that no longer fits sends out what is pending first, which keeps the bytes in
        // order, and is then written directly without being copied.
        if (pending.size() + piece.size() <= TransferBlock) {
            pending.insert(pending.end(), piece.begin(), piece.end());
            return true;
        }
        return flush() && WriteOutput(fd, piece);
    });
    // The last pieces are still pending when Write returns, so the clip is complete only after
    // this flush; it is skipped when a write has already failed.
    if (!written || !flush()) {
        error = HostError("writing the clip");
        return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ClipFromFormats(std::span<const FormatView> formats,
                                                         const PictureLimits& limits, std::string& error)
{
    const std::optional<FormatsClip> clip = FormatsClip::Make(formats, limits, error);
    if (!clip)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(clip->Size()));
    // The sink never refuses a piece, so the result of Write needs no check. The reserve above
    // makes room for the whole clip at once.
    clip->Write([&](Bytes piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    });
    return bytes;
}

std::optional<std::vector<KeptFormat>> ListKeptFormats(const ReadClipAt& readAt)
{
    std::array<std::uint8_t, FormHeader> header{};
    std::vector<KeptFormat> kept;
    const std::int64_t got = readAt(0, std::span(header));
    if (got < 0)
        return std::nullopt;
    // Something too short or not a FORM is no error: it has no kept formats. Only failed reads,
    // which readAt reports as negative, give nullopt.
    if (got < std::int64_t(FormHeader) || view::ReadBigEndian32(header, 0) != view::MakeId("FORM"))
        return kept;
    const std::uint64_t end = ChunkHeader + std::uint64_t(view::ReadBigEndian32(header, 4));
    std::vector<std::uint8_t> name(LongestTypeName + 1);
    // Steps from chunk to chunk by their lengths, reading just the headers and the start of MIME
    // chunks, so large contents are never loaded.
    for (std::uint64_t at = FormHeader; at + ChunkHeader <= end;) {
        if (readAt(at, std::span(header).first(ChunkHeader)) != std::int64_t(ChunkHeader))
            break;
        const std::uint32_t size = view::ReadBigEndian32(header, 4);
        const std::uint64_t data = at + ChunkHeader;
        // The sum is made in 64 bits and cannot wrap. A chunk that claims to reach beyond the FORM
        // ends the walk, and the formats found before it are still returned.
        if (data + size > end)
            break;
        if (view::ReadBigEndian32(header, 0) == MimeId) {
            const std::int64_t length = readAt(data, std::span(name).first(std::min<std::size_t>(size, name.size())));
            if (length < 0)
                return std::nullopt;
            const auto nul = std::find(name.begin(), name.begin() + length, 0);
            // Skips a chunk with an empty name or with no zero byte among the bytes read, which
            // are at most the longest name and its zero.
            if (nul != name.begin() + length && nul != name.begin()) {
                const auto typeLength = std::uint64_t(nul - name.begin());
                // For data at offset 100 with size 15 and the name image/png, typeLength is 9, so
                // the format starts at 110 and has 5 bytes.
                kept.push_back({std::string(name.begin(), nul), data + typeLength + 1, size - typeLength - 1});
            }
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte.
        at = data + size + (size & 1);
    }
    return kept;
}

std::vector<KeptFormat> KeptFormats(std::span<const std::uint8_t> clip)
{
    // The optional can be taken without a check, since this reader never returns a negative count;
    // past the end it returns 0.
    return *ListKeptFormats([clip](std::uint64_t offset, std::span<std::uint8_t> buffer) {
        if (offset >= clip.size())
            return std::int64_t(0);
        const std::size_t count = std::min<std::size_t>(buffer.size(), clip.size() - std::size_t(offset));
        std::copy_n(clip.begin() + std::ptrdiff_t(offset), count, buffer.begin());
        return std::int64_t(count);
    });
}

std::optional<std::vector<KeptFormat>> KeptFormatsOfFile(int fd, std::string& error)
{
    std::optional<std::vector<KeptFormat>> kept =
        ListKeptFormats([fd](std::uint64_t offset, std::span<std::uint8_t> buffer) {
            return ReadUntilFull(buffer.size(), [&](std::size_t done) -> std::int64_t {
                ssize_t got;
                do
                    got = pread(fd, buffer.data() + done, buffer.size() - done, off_t(offset + done));
                while (got < 0 && errno == EINTR);
                return got;
            });
        });
    if (!kept)
        error = HostError("reading the clip");
    return kept;
}

std::optional<std::span<const std::uint8_t>> KeptFormatBytes(std::span<const std::uint8_t> clip, std::string_view type)
{
    for (const KeptFormat& format : KeptFormats(clip))
        if (format.type == type)
            return clip.subspan(std::size_t(format.offset), std::size_t(format.size));
    return std::nullopt;
}

}  // namespace clip
