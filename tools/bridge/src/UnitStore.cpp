/*
 * Gives the bridge one clipboard unit: tells what it holds, exports it into a memory file or
 * compares it through a pipe, and replaces it. The clip library does the transfers and is given
 * the unit number each time, so the store keeps no clip and no state but that number, and two
 * calls in a row may see different clips. A failure comes back as id 0, null, nullopt or false,
 * with a sentence in error where the method takes one.
 */
#include "UnitStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace bridge {
namespace {

constexpr std::size_t FormHeader = 12;  // FORM, size, type
constexpr std::size_t CompareBlock = 64 * 1024;

std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads into the block: the count, 0 at the end, -1 on an error.
ssize_t ReadSome(int input, std::vector<std::uint8_t>& block)
{
    ssize_t got;
    do
        got = read(input, block.data(), block.size());
    while (got < 0 && errno == EINTR);
    return got;
}

// Whether the next bytes of the input are exactly the piece.
bool ReadsAs(int input, clip::Bytes piece, std::vector<std::uint8_t>& block)
{
    for (std::size_t compared = 0; compared < piece.size();) {
        // Never asks for more than the piece still lacks, since the bytes after it belong to the
        // next piece. A piece of 100,000 bytes takes at least two reads, the first of at most
        // 65,536, and a pipe may give less each time.
        const std::size_t want = std::min(block.size(), piece.size() - compared);
        const ssize_t got = read(input, block.data(), want);
        if (got < 0 && errno == EINTR)
            continue;
        // An input that ends before the piece does counts as a difference, just like an error.
        if (got <= 0 || std::memcmp(piece.data() + compared, block.data(), std::size_t(got)) != 0)
            return false;
        compared += std::size_t(got);
    }
    return true;
}

bool StartsLikeAFile(std::span<const std::uint8_t> bytes)
{
    // first needs a count no larger than the span, so a text of two bytes is compared as those two
    // and matches none of the names.
    const std::string_view start = AsText(bytes.first(std::min<std::size_t>(bytes.size(), 4)));
    return start == "FORM" || start == "LIST" || start == "CAT " || clip::LooksLikePng(bytes);
}

}  // namespace

std::unique_ptr<UnitStore> UnitStore::Open(unsigned unit, std::string& error)
{
    if (unit > clip::HighestUnit || !clip::CurrentClipId(static_cast<int>(unit))) {
        error = "cannot open clipboard unit " + std::to_string(unit);
        return nullptr;
    }
    return std::unique_ptr<UnitStore>(new UnitStore(unit));
}

clip::ClipId UnitStore::CurrentId() const { return clip::CurrentClipId(static_cast<int>(unit)).value_or(0); }

std::optional<UnitHead> UnitStore::Head(std::string& error) const
{
    // Twelve bytes are asked for, enough to tell the kinds apart without copying the clip, and the
    // id is taken from the same read.
    std::optional<clip::UnitClip> start = clip::ReadUnitStart(static_cast<int>(unit), FormHeader, error);
    if (!start)
        return std::nullopt;
    if (start->bytes.empty())
        return UnitHead{ClipKind::Empty, start->clipId};
    const ClipKind kind = clip::IsTextClip(start->bytes)      ? ClipKind::Text
                          : clip::IsPictureClip(start->bytes) ? ClipKind::Picture
                                                              : ClipKind::Other;
    return UnitHead{kind, start->clipId};
}

std::unique_ptr<MemoryFile> UnitStore::Export(clip::PasteFormat format, std::uint64_t maxBytes,
                                              std::string& error) const
{
    std::unique_ptr<MemoryFile> file = MemoryFile::Create(error, maxBytes);
    if (!file)
        return nullptr;
    clip::TransferReport report;
    // The limit goes to the memory file as well as to the transfer. On failure errno is read at
    // once, before another call can change it.
    if (!clip::ReadUnitToOutput(static_cast<int>(unit), file->Descriptor(), format, {maxBytes}, report)) {
        // Only the limit of the memory file refuses a write with EPERM.
        error = errno == EPERM ? "it is larger than " + std::to_string(maxBytes) + " bytes" : report.message;
        return nullptr;
    }
    if (!file->Map()) {
        error = std::string("cannot map the clip: ") + std::strerror(errno);
        return nullptr;
    }
    return file;
}

std::unique_ptr<MemoryFile> KeptFormats::Bytes(const std::string& type, std::string& error) const
{
    for (const clip::KeptFormat& format : formats)
        if (format.type == type)
            return MemoryFile::Region(file.Get(), format.offset, format.size, error);
    error = "the clip keeps no " + type;
    return nullptr;
}

bool KeptFormats::Has(const std::string& type) const
{
    return std::any_of(formats.begin(), formats.end(),
                       [&](const clip::KeptFormat& format) { return format.type == type; });
}

std::optional<KeptFormats> UnitStore::Kept(std::string& error) const
{
    // The device replaces a clip's file by a rename, so the file opened is
    // one whole clip for as long as it is held.
    const std::string path = clip::ClipDirectory() + "/" + std::to_string(unit);
    KeptFormats kept{platform::host::FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)), {}};
    if (!kept.file) {
        // A unit without a clip file is no error: the result has no formats and no open file, and
        // Bytes then finds no match and never reaches the file.
        if (errno == ENOENT)
            return kept;
        error = "cannot open the unit's clip: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    std::optional<std::vector<clip::KeptFormat>> formats = clip::KeptFormatsOfFile(kept.file.Get(), error);
    if (!formats)
        return std::nullopt;
    kept.formats = std::move(*formats);
    return kept;
}

bool UnitStore::Holds(clip::PasteFormat format, std::span<const std::uint8_t> bytes) const
{
    return Holds(format, [bytes](const std::function<bool(clip::Bytes)>& sink) { return sink(bytes); });
}

bool UnitStore::Holds(clip::PasteFormat format, const clip::UnitWriter& expected) const
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // The reader compares each piece expected with what the export sends,
    // then drains the pipe to its end, so the export never writes into a
    // closed pipe.
    bool same = false;
    // A pipe holds only so much, so on a single thread the export would block for good once it was
    // full. expected therefore runs on this second thread, while the caller's thread exports.
    std::thread reader([&] {
        std::vector<std::uint8_t> block(CompareBlock);
        // A match also needs the end of the pipe right after the last piece: if the clip gives
        // "abc" and "ab" is expected, ReadsAs succeeds but ReadSome then returns 1, so same is
        // false.
        same = expected([&](clip::Bytes piece) { return ReadsAs(ends[0], piece, block); }) &&
               ReadSome(ends[0], block) == 0;
        while (ReadSome(ends[0], block) > 0) {
        }
    });
    clip::TransferReport report;
    const bool exported = clip::ReadUnitToOutput(static_cast<int>(unit), ends[1], format, {}, report).has_value();
    // The reader sees the end of the pipe only once the write end is closed, so this must come
    // before the join, and same may be read only after it.
    close(ends[1]);
    reader.join();
    close(ends[0]);
    // An export that failed midway may still have sent bytes that match, so its own result counts
    // too.
    return exported && same;
}

clip::ClipId UnitStore::Write(std::span<const std::uint8_t> clip, std::string& error) const
{
    return clip::WriteUnit(static_cast<int>(unit), clip, error).value_or(0);
}

clip::ClipId UnitStore::InsertBelow(const clip::UnitWriter& write, clip::ClipId replacing, std::string& error) const
{
    // For unit 0 the clip goes to unit 1.
    return clip::InsertUnitThrough(static_cast<int>(unit) + 1, write, replacing, error).value_or(0);
}

clip::ClipId UnitStore::WriteText(const MemoryFile& text, std::string& error) const
{
    // The stream transfer takes what starts like an IFF file or a PNG for
    // one; such a text is converted whole.
    if (StartsLikeAFile(text.Data()))
        return Write(clip::TextClipFromUtf8(AsText(text.Data())), error);
    clip::TransferReport report;
    std::optional<clip::ClipId> id = clip::WriteUnitFromInput(static_cast<int>(unit), text.Rewound(), {}, report);
    if (!id)
        error = report.message;
    return id.value_or(0);
}

clip::ClipId UnitStore::WriteFormats(const clip::FormatsClip& formats, std::string& error) const
{
    // The lambda refers to formats without a copy, so it may be called only while this method
    // runs.
    return clip::WriteUnitThrough(
               static_cast<int>(unit),
               [&formats](const std::function<bool(clip::Bytes)>& sink) { return formats.Write(sink); }, error)
        .value_or(0);
}

}  // namespace bridge
