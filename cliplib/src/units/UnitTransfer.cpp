// The transfers between units and byte buffers or file descriptors. Text
// and IFF inputs and text and raw outputs stream in blocks; a text input is
// read a second time (a file; a pipe's text is reworked in the clip) only
// when its CHRS cannot be the converted text or a UTF8 chunk must follow it.
#include "HostIo.h"
#include "IffBuilder.h"
#include "IffChecker.h"
#include "UnitHandle.h"

#include "IffFile.h"
#include "clip/Units.h"

#include <platform/codeset.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace clip {

namespace {

constexpr std::uint64_t LargestClip = 0xFFFFFFFFu;
constexpr std::size_t TextHeader = 20;  // FORM, size, FTXT, CHRS, size
constexpr std::size_t FormStart = 12;
// The BMHD, CMAP and chunk headers an ILBM holds besides its pixels.
constexpr std::size_t PictureOverhead = 1 << 20;

TransferReport Failed(Failure failure, std::string message) { return {failure, std::move(message), {}}; }

bool IsSeekableFile(int input)
{
    struct stat status {};
    return fstat(input, &status) == 0 && S_ISREG(status.st_mode) && lseek(input, 0, SEEK_CUR) >= 0;
}

// A failed write of the clip, with the host's reason (a full disk, a file
// size limit) when the device gave one.
TransferReport WriteFailed(const std::string& what, int error)
{
    return Failed(Failure::InputOutput, error ? what + ": " + std::strerror(error) : what);
}

std::array<std::uint8_t, 4> BigEndian(std::uint64_t value)
{
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

std::optional<ClipId> Publish(UnitHandle& unit, TransferReport& report)
{
    std::optional<ClipId> id = unit.Update();
    if (!id)
        report = WriteFailed("cannot store the clip", unit.WriteError());
    return id;
}

// ---- Input to unit ---------------------------------------------------------------

// A text from a file goes into the clip converted to ISO-8859-1 as it is
// read; the file is read again where its own bytes are needed (the CHRS of
// a text that is not UTF-8, the UTF8 chunk of one that became '?' in
// places). A text from a pipe, which cannot be read again, goes into the
// clip as it comes, where the CHRS of an ASCII text lies, while the encoder
// follows it to learn whether it is UTF-8 and how long its ISO-8859-1 form
// is. Once it ended, the clip is reworked in place: a text of ISO-8859-1
// characters is converted where it lies and the clip cut to it; a text
// with other characters moves up to become the UTF8 chunk, and its
// converted form is written below it. So a copy never needs more room than
// its text or the clip it makes.
class TextInput {
public:
    TextInput(UnitHandle& unit, int input, TransferReport& report) : unit_(unit), input_(input), report_(report) {}

    std::optional<ClipId> Write(Bytes consumed)
    {
        const std::array<std::uint8_t, TextHeader> header = {'F', 'O', 'R', 'M', 0,   0,   0, 0, 'F', 'T',
                                                             'X', 'T', 'C', 'H', 'R', 'S', 0, 0, 0,   0};
        if (IsSeekableFile(input_))
            fileStart_ = std::uint64_t(lseek(input_, 0, SEEK_CUR)) - consumed.size();
        if (!Put(header, 0) || !Take(consumed) || !ReadRest())
            return std::nullopt;
        encoder_.Finish();
        // ASCII, and bytes that are not UTF-8, are their own CHRS.
        const bool converts = encoder_.Valid() && latin1Length_ < rawLength_;
        const std::uint64_t characters = converts ? latin1Length_ : rawLength_;
        std::uint64_t end = TextHeader + characters;
        if (fileStart_) {
            if (!encoder_.Valid() && !CopyFile(TextHeader))
                return std::nullopt;
            if (converts && encoder_.Replaced() && !AddFileText(end))
                return std::nullopt;
        } else if (converts && encoder_.Replaced()) {
            if (!AddExactText(end))
                return std::nullopt;
        } else if (converts && (!ConvertFrom(TextHeader) || !Cut(end))) {
            return std::nullopt;
        }
        if (!Pad(end) || !Put(BigEndian(end - 8), 4) || !Put(BigEndian(characters), 16))
            return std::nullopt;
        return Publish(unit_, report_);
    }

private:
    bool Put(Bytes bytes, std::uint64_t offset)
    {
        if (unit_.WriteAt(offset, bytes.data(), bytes.size()))
            return true;
        report_ = WriteFailed("cannot write the clip", unit_.WriteError());
        return false;
    }

    bool ReadBack(std::uint64_t offset, std::uint8_t* data, std::size_t length)
    {
        if (unit_.ReadWrittenAt(offset, data, length) == std::int64_t(length))
            return true;
        report_ = WriteFailed("cannot read the clip back", unit_.WriteError());
        return false;
    }

    bool Cut(std::uint64_t length)
    {
        if (unit_.CutWritten(length))
            return true;
        report_ = WriteFailed("cannot cut the clip", unit_.WriteError());
        return false;
    }

    // Follows the input's next bytes with the encoder and writes them: as
    // they came from a pipe, converted from a file.
    bool Take(Bytes bytes)
    {
        rawLength_ += bytes.size();
        // The text, its UTF8 copy and the chunk headers must fit the device's 32-bit offsets.
        if (2 * rawLength_ + 2 * TextHeader > LargestClip) {
            report_ = Failed(Failure::BadInput, "the text is too long for a clip (at most 2 GiB)");
            return false;
        }
        if (!fileStart_ && !Put(bytes, unit_.WrittenEnd()))
            return false;
        if (!encoder_.Valid())
            return true;
        // ASCII is its own ISO-8859-1 form: such a block is not converted.
        if (!encoder_.Pending() && platform::AsciiPrefixLength(bytes) == bytes.size()) {
            latin1Length_ += bytes.size();
            return !fileStart_ || Put(bytes, unit_.WrittenEnd());
        }
        converted_.resize(std::max(converted_.size(), bytes.size()));
        const std::size_t length = encoder_.Feed(bytes, converted_.data());
        latin1Length_ += length;
        return !fileStart_ || !encoder_.Valid() || Put(Bytes(converted_.data(), length), unit_.WrittenEnd());
    }

    bool ReadRest()
    {
        std::vector<std::uint8_t> block(TransferBlock);
        for (;;) {
            const std::int64_t got = ReadInput(input_, block);
            if (got < 0) {
                report_ = Failed(Failure::InputOutput, HostError("cannot read the input"));
                return false;
            }
            if (got == 0)
                return true;
            if (!Take(Bytes(block.data(), std::size_t(got))))
                return false;
        }
    }

    // Writes the ISO-8859-1 form of the text lying at source just after the
    // header. Its writes stay below the bytes of the text still to read, so
    // that source may be that place itself.
    bool ConvertFrom(std::uint64_t source)
    {
        platform::Latin1Encoder encoder;
        std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(TransferBlock, rawLength_)));
        std::uint64_t at = TextHeader;
        for (std::uint64_t done = 0; done < rawLength_;) {
            const std::size_t length = std::size_t(std::min<std::uint64_t>(block.size(), rawLength_ - done));
            if (!ReadBack(source + done, block.data(), length))
                return false;
            const std::size_t latin1 = encoder.Feed(Bytes(block.data(), length), block.data());
            if (!Put(Bytes(block.data(), latin1), at))
                return false;
            at += latin1;
            done += length;
        }
        return true;
    }

    bool Pad(std::uint64_t& end)
    {
        if (!(end & 1))
            return true;
        const std::uint8_t zero = 0;
        return Put(Bytes(&zero, 1), end++);
    }

    // The input file's bytes once more, from its start, at offset on.
    bool CopyFile(std::uint64_t offset)
    {
        std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(TransferBlock, rawLength_)));
        for (std::uint64_t done = 0; done < rawLength_;) {
            const std::size_t wanted = std::size_t(std::min<std::uint64_t>(block.size(), rawLength_ - done));
            const ssize_t got = pread(input_, block.data(), wanted, off_t(*fileStart_ + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                report_ = Failed(Failure::InputOutput, got < 0 ? HostError("cannot read the input again")
                                                               : "the input shrank while it was read");
                return false;
            }
            if (!Put(Bytes(block.data(), std::size_t(got)), offset + done))
                return false;
            done += std::uint64_t(got);
        }
        return true;
    }

    std::vector<std::uint8_t> ExactTextHeader() const
    {
        std::vector<std::uint8_t> header;
        AppendId(header, "UTF8");
        AppendBigEndian32(header, std::uint32_t(rawLength_));
        return header;
    }

    // The UTF8 chunk after the CHRS, from the file; end goes from the end
    // of the CHRS to the end of the UTF8 chunk.
    bool AddFileText(std::uint64_t& end)
    {
        const std::vector<std::uint8_t> header = ExactTextHeader();
        if (!Pad(end) || !Put(header, end) || !CopyFile(end + header.size()))
            return false;
        end += header.size() + rawLength_;
        return true;
    }

    // Moves the text up, from its end down, to follow the CHRS chunk as a
    // UTF8 chunk, and writes the CHRS below it; end goes from the end of
    // the CHRS to the end of the UTF8 chunk.
    bool AddExactText(std::uint64_t& end)
    {
        const std::vector<std::uint8_t> header = ExactTextHeader();
        const std::uint64_t exact = end + (end & 1) + header.size();
        std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(TransferBlock, rawLength_)));
        for (std::uint64_t left = rawLength_; left > 0;) {
            const std::size_t length = std::size_t(std::min<std::uint64_t>(block.size(), left));
            left -= length;
            if (!ReadBack(TextHeader + left, block.data(), length) || !Put(Bytes(block.data(), length), exact + left))
                return false;
        }
        if (!ConvertFrom(exact) || !Pad(end) || !Put(header, end))
            return false;
        end = exact + rawLength_;
        return true;
    }

    UnitHandle& unit_;
    int input_;
    TransferReport& report_;
    platform::Latin1Encoder encoder_;
    std::vector<std::uint8_t> converted_;
    std::uint64_t rawLength_ = 0;
    std::uint64_t latin1Length_ = 0;
    std::optional<std::uint64_t> fileStart_;  // where the text begins in an input file
};

std::optional<ClipId> WriteIff(UnitHandle& unit, int input, Bytes consumed, TransferReport& report)
{
    IffChecker checker;
    std::uint64_t leftOut = 0;
    bool written = true;
    const auto put = [&](Bytes bytes) {
        const std::size_t belongs = checker.Feed(bytes);
        written = written && unit.Append(bytes.data(), belongs);
        leftOut += bytes.size() - belongs;
    };
    put(consumed);
    std::vector<std::uint8_t> block(TransferBlock);
    std::int64_t got;
    while (checker.Damage().empty() && (got = ReadInput(input, block)) > 0)
        put(Bytes(block.data(), std::size_t(got)));
    if (checker.Damage().empty() && got < 0) {
        report = Failed(Failure::InputOutput, HostError("cannot read the input"));
        return std::nullopt;
    }
    if (!checker.Finish()) {
        report = Failed(Failure::BadInput, "damaged IFF file: " + checker.Damage());
        return std::nullopt;
    }
    if (!written) {
        report = WriteFailed("cannot write the clip", unit.WriteError());
        return std::nullopt;
    }
    if (leftOut > 0)
        report.warning = std::to_string(leftOut) + " bytes after the end of the IFF file were left out";
    return Publish(unit, report);
}

std::optional<ClipId> WritePng(UnitHandle& unit, int input, Bytes consumed, const PictureLimits& limits,
                               TransferReport& report)
{
    std::vector<std::uint8_t> png(consumed.begin(), consumed.end());
    std::vector<std::uint8_t> block(TransferBlock);
    std::int64_t got;
    while ((got = ReadInput(input, block)) > 0) {
        png.insert(png.end(), block.begin(), block.begin() + got);
        if (png.size() > limits.maxPixelBytes) {
            report = Failed(Failure::BadInput, "the PNG file is larger than the picture memory limit");
            return std::nullopt;
        }
    }
    if (got < 0) {
        report = Failed(Failure::InputOutput, HostError("cannot read the input"));
        return std::nullopt;
    }
    std::string error;
    std::optional<IlbmResult> ilbm = IlbmFromPng(png, limits, error);
    if (!ilbm) {
        report = Failed(Failure::BadInput, error);
        return std::nullopt;
    }
    report.warning = ilbm->warning;
    if (!unit.WriteAt(0, ilbm->ilbm.data(), ilbm->ilbm.size())) {
        report = WriteFailed("cannot write the clip", unit.WriteError());
        return std::nullopt;
    }
    return Publish(unit, report);
}

// ---- Unit to output ----------------------------------------------------------

class UnitOutput {
public:
    UnitOutput(UnitHandle& unit, int output, TransferReport& report) : unit_(unit), output_(output), report_(report) {}

    bool Put(Bytes bytes)
    {
        if (WriteOutput(output_, bytes))
            return true;
        report_ = Failed(Failure::InputOutput, HostError("cannot write the output"));
        return false;
    }

    // Hands the clip's bytes from offset on (at most length of them) to the function.
    template <typename Each>
    bool Stream(std::uint64_t offset, std::uint64_t length, Each each)
    {
        // A short read (the start of a clip) needs no whole block.
        std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(length, TransferBlock)));
        while (length > 0) {
            const std::int64_t got =
                unit_.ReadAt(offset, block.data(), std::size_t(std::min<std::uint64_t>(length, block.size())));
            if (got < 0)
                return ReadFailed();
            if (got == 0)
                return true;
            if (!each(Bytes(block.data(), std::size_t(got))))
                return false;
            offset += std::uint64_t(got);
            length -= std::uint64_t(got);
        }
        return true;
    }

    // The clip's bytes as they are; the clip is checked as they pass, and
    // one that is not a whole IFF file fails once they are all written.
    bool Raw(Bytes start)
    {
        IffChecker checker;
        checker.Feed(start);
        return Put(start) &&
               Stream(start.size(), LargestClip,
                      [&](Bytes bytes) {
                          checker.Feed(bytes);
                          return Put(bytes);
                      }) &&
               Whole(checker);
    }

    // Checks the whole clip, whose first bytes were read already, before
    // anything of it is written. The read goes on from there, and only chunk
    // headers are read: the device passes over chunk data without reading it.
    bool CheckWhole(Bytes start)
    {
        IffChecker checker;
        checker.Feed(start);
        ++walks_;
        std::array<std::uint8_t, 64> piece{};
        for (std::uint64_t offset = start.size(); !checker.Done();) {
            const std::uint64_t skip = std::min(checker.Skippable(), LargestClip - offset);
            const std::int64_t got = skip > 0 ? unit_.ReadAt(offset, nullptr, std::size_t(skip))
                                              : unit_.ReadAt(offset, piece.data(), piece.size());
            if (got < 0)
                return ReadFailed();
            if (got == 0)
                break;
            if (skip > 0)
                checker.Skip(std::uint64_t(got));
            else
                checker.Feed(Bytes(piece.data(), std::size_t(got)));
            offset += std::uint64_t(got);
        }
        return Whole(checker);
    }

    // The UTF8 chunk when the FTXT has one, else its CHRS chunks read as ISO-8859-1.
    bool Text(std::uint64_t formEnd)
    {
        std::optional<std::pair<std::uint64_t, std::uint32_t>> exact;
        if (!Walk(formEnd, [&](std::uint32_t id, std::uint64_t data, std::uint32_t size) {
                if (id == view::MakeId("UTF8"))
                    exact.emplace(data, size);
                return !exact;
            }))
            return false;
        if (exact)
            return Stream(exact->first, exact->second, [&](Bytes bytes) { return Put(bytes); });
        std::string utf8;
        return Walk(formEnd, [&](std::uint32_t id, std::uint64_t data, std::uint32_t size) {
            return id != view::MakeId("CHRS") || Stream(data, size, [&](Bytes bytes) {
                       if (platform::AsciiPrefixLength(bytes) == bytes.size())
                           return Put(bytes);
                       utf8.clear();
                       platform::AppendLatin1AsUtf8(bytes, utf8);
                       return Put(Bytes(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
                   });
        });
    }

    bool ReadFailed()
    {
        report_ = Failed(Failure::InputOutput, "cannot read the clip");
        return false;
    }

private:
    bool Whole(IffChecker& checker)
    {
        if (checker.Finish())
            return true;
        report_ = Failed(Failure::BadInput, "the clip is damaged: " + checker.Damage());
        return false;
    }

    // Visits the chunks of the FORM (ID, offset of the data, size) while the visitor returns true.
    template <typename Visit>
    bool Walk(std::uint64_t formEnd, Visit visit)
    {
        if (!Restart())
            return false;
        for (std::uint64_t offset = FormStart; offset + 8 <= formEnd;) {
            std::array<std::uint8_t, 8> header{};
            const std::int64_t got = unit_.ReadFullyAt(offset, header.data(), header.size());
            if (got < 0)
                return ReadFailed();
            if (got < 8)
                return true;
            const std::uint32_t size = view::ReadBigEndian32(header, 4);
            if (!visit(view::ReadBigEndian32(header, 0), offset + 8, size))
                return report_.failure == Failure::None;
            offset += 8 + std::uint64_t(size) + (size & 1);
        }
        return true;
    }

    // A walk that ran into the clip's end closed the read; a new one must find the same clip.
    bool Restart()
    {
        if (unit_.IsReading() || walks_++ == 0)
            return true;
        const ClipId first = unit_.ReadId();
        std::array<std::uint8_t, FormStart> start{};
        if (unit_.ReadFullyAt(0, start.data(), start.size()) < 0)
            return ReadFailed();
        if (unit_.ReadId() == first)
            return true;
        report_ = Failed(Failure::InputOutput, "the clip changed while it was read");
        return false;
    }

    UnitHandle& unit_;
    int output_;
    TransferReport& report_;
    int walks_ = 0;
};

// Writes the clip write produces as the unit's new clip, or with insertion
// (the id of the clip to replace, 0 for none) into the history at the unit.
std::optional<ClipId> StoreThrough(int unit, const UnitWriter& write, std::optional<ClipId> insertion,
                                   std::string& error)
{
    UnitHandle handle(unit);
    TransferReport report;
    std::optional<ClipId> id;
    if (!handle.IsOpen())
        report.message = "cannot open the unit";
    else if (!write([&handle](Bytes bytes) { return bytes.empty() || handle.Append(bytes.data(), bytes.size()); }))
        report = WriteFailed("cannot write the clip", handle.WriteError());
    else
        id = insertion ? handle.UpdateInserting(*insertion) : Publish(handle, report);
    if (!id)
        error = insertion && report.message.empty() ? "cannot put the clip into the history" : report.message;
    return id;
}

// A writer of bytes held whole.
UnitWriter WholeClip(Bytes bytes)
{
    return [bytes](const std::function<bool(Bytes)>& sink) {
        return bytes.size() <= LargestClip && (bytes.empty() || sink(bytes));
    };
}

std::string KindOf(Bytes start)
{
    if (start.size() < FormStart || !IffChecker::LooksLikeIff(start))
        return "data that is not IFF";
    return view::IdText(view::ReadBigEndian32(start, 0)) + " " + view::IdText(view::ReadBigEndian32(start, 8));
}

// The picture's own chunks, every chunk but the kept formats, which a
// picture clip may carry in any size: the FORM they make, with its size set.
std::optional<std::vector<std::uint8_t>> PictureChunks(UnitHandle& unit, Bytes head, std::uint64_t most,
                                                       TransferReport& report)
{
    std::vector<std::uint8_t> ilbm(head.begin(), head.end());
    UnitOutput reader(unit, -1, report);
    const std::uint64_t formEnd =
        std::min<std::uint64_t>(8 + std::uint64_t(view::ReadBigEndian32(head, 4)), LargestClip);
    const auto append = [&](Bytes bytes) {
        ilbm.insert(ilbm.end(), bytes.begin(), bytes.end());
        return ilbm.size() <= most;
    };
    std::uint64_t offset = FormStart;
    while (offset + 8 <= formEnd && ilbm.size() <= most) {
        std::array<std::uint8_t, 8> header{};
        const std::int64_t got = unit.ReadFullyAt(offset, header.data(), header.size());
        if (got < 0) {
            reader.ReadFailed();
            return std::nullopt;
        }
        if (got < 8)
            break;
        const std::uint32_t size = view::ReadBigEndian32(header, 4);
        const std::uint64_t length = std::min<std::uint64_t>(std::uint64_t(size) + (size & 1), formEnd - offset - 8);
        const std::size_t before = ilbm.size();
        const bool kept = view::ReadBigEndian32(header, 0) == view::MakeId("MIME");
        if (!kept && append(header) && !reader.Stream(offset + 8, length, append))
            return std::nullopt;
        if (!kept && ilbm.size() <= most && ilbm.size() - before < 8 + length)
            break;
        offset += 8 + length;
    }
    if (ilbm.size() > most) {
        report = Failed(Failure::BadInput, "the picture clip is larger than the picture memory limit");
        return std::nullopt;
    }
    // The kept formats were passed over: their last byte tells the clip is whole.
    std::uint8_t last = 0;
    if (offset == formEnd && unit.ReadFullyAt(formEnd - 1, &last, 1) != 1)
        offset = formEnd - 1;
    if (offset != formEnd) {
        report = Failed(Failure::BadInput, "the clip is damaged: it ends at byte " + std::to_string(offset) +
                                               " of the " + std::to_string(formEnd) + " its FORM should hold");
        return std::nullopt;
    }
    StoreBigEndian32(std::span(ilbm).subspan(4, 4), std::uint32_t(ilbm.size() - 8));
    return ilbm;
}

// The picture whose first bytes were read already, as a PNG.
std::optional<std::vector<std::uint8_t>> PictureAsPng(UnitHandle& unit, Bytes head, const PictureLimits& limits,
                                                      TransferReport& report)
{
    std::optional<std::vector<std::uint8_t>> chunks =
        PictureChunks(unit, head, limits.maxPixelBytes + PictureOverhead, report);
    if (!chunks)
        return std::nullopt;
    const std::vector<std::uint8_t>& ilbm = *chunks;
    std::string error;
    if (!WholeIffLength(ilbm, error)) {
        report = Failed(Failure::BadInput, "the clip is damaged: " + error);
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> png = PngFromIlbm(ilbm, limits, error);
    if (!png)
        report = Failed(Failure::BadInput, error);
    return png;
}

}  // namespace

// ---- Whole clips ---------------------------------------------------------------

namespace {

// The clip's first count bytes; more when it has more is no error unless asked.
std::optional<UnitClip> ReadClip(int unit, std::size_t count, bool wholeOnly, std::string& error)
{
    UnitHandle handle(unit);
    if (!handle.IsOpen()) {
        error = "cannot open the unit";
        return std::nullopt;
    }
    UnitClip clip;
    TransferReport report;
    UnitOutput reader(handle, -1, report);
    const bool read = reader.Stream(0, std::uint64_t(count) + wholeOnly, [&](Bytes bytes) {
        clip.bytes.insert(clip.bytes.end(), bytes.begin(), bytes.end());
        return true;
    });
    clip.clipId = handle.ReadId();
    // A read of an empty unit ends at once and carries no id of its own.
    if (read && clip.bytes.empty())
        clip.clipId = handle.NewestId().value_or(0);
    if (!read)
        error = report.message;
    else if (clip.bytes.size() > count)
        error = "the clip is larger than " + std::to_string(count) + " bytes";
    else
        return clip;
    return std::nullopt;
}

}  // namespace

std::optional<UnitClip> ReadUnit(int unit, std::size_t maxBytes, std::string& error)
{
    return ReadClip(unit, maxBytes, true, error);
}

std::optional<UnitClip> ReadUnitStart(int unit, std::size_t count, std::string& error)
{
    return ReadClip(unit, count, false, error);
}

std::string ClipDamage(int unit)
{
    UnitHandle handle(unit);
    std::array<std::uint8_t, FormStart> start{};
    const std::int64_t got = handle.IsOpen() ? handle.ReadFullyAt(0, start.data(), start.size()) : 0;
    const Bytes head(start.data(), std::size_t(std::max<std::int64_t>(got, 0)));
    if (head.empty() || !IffChecker::LooksLikeIff(head))
        return {};
    TransferReport report;
    return UnitOutput(handle, -1, report).CheckWhole(head) ? std::string() : report.message;
}

std::string ClipDirectory() { return HostDirectoryOf("CLIPS:"); }

std::optional<ClipId> WriteUnit(int unit, Bytes bytes, std::string& error)
{
    return WriteUnitThrough(unit, WholeClip(bytes), error);
}

std::optional<ClipId> InsertUnit(int unit, Bytes bytes, ClipId replacing, std::string& error)
{
    return InsertUnitThrough(unit, WholeClip(bytes), replacing, error);
}

std::optional<ClipId> WriteUnitThrough(int unit, const UnitWriter& write, std::string& error)
{
    return StoreThrough(unit, write, {}, error);
}

std::optional<ClipId> InsertUnitThrough(int unit, const UnitWriter& write, ClipId replacing, std::string& error)
{
    return StoreThrough(unit, write, replacing, error);
}

std::optional<ClipId> CurrentClipId(int unit)
{
    UnitHandle handle(unit);
    return handle.IsOpen() ? handle.NewestId() : std::nullopt;
}

// ---- Streams -------------------------------------------------------------------

std::optional<ClipId> WriteUnitFromInput(int unit, int input, const PictureLimits& limits, TransferReport& report)
{
    std::array<std::uint8_t, FormStart> start{};
    const std::int64_t got = ReadInput(input, start);
    if (got < 0) {
        report = Failed(Failure::InputOutput, HostError("cannot read the input"));
        return std::nullopt;
    }
    UnitHandle handle(unit);
    if (!handle.IsOpen()) {
        report = Failed(Failure::InputOutput, "cannot open the unit");
        return std::nullopt;
    }
    const Bytes consumed(start.data(), std::size_t(got));
    if (IffChecker::LooksLikeIff(consumed))
        return WriteIff(handle, input, consumed, report);
    if (LooksLikePng(consumed))
        return WritePng(handle, input, consumed, limits, report);
    return TextInput(handle, input, report).Write(consumed);
}

std::optional<ClipId> ReadUnitToOutput(int unit, int output, PasteFormat format, const PictureLimits& limits,
                                       TransferReport& report)
{
    UnitHandle handle(unit);
    std::array<std::uint8_t, FormStart> start{};
    const std::optional<std::size_t> got = handle.ReadHead(start, report);
    if (!got)
        return std::nullopt;
    UnitOutput out(handle, output, report);
    const Bytes head(start.data(), *got);
    const ClipId id = handle.ReadId();
    const bool text = IsTextClip(head);
    const bool picture = IsPictureClip(head);
    if (format == PasteFormat::Automatic && !text && !picture && !IffChecker::LooksLikeIff(head)) {
        report = Failed(Failure::BadInput, "the clip is not an IFF file (--raw gives its bytes)");
        return std::nullopt;
    }
    if (format == PasteFormat::Automatic)
        format = text ? PasteFormat::Text : picture ? PasteFormat::Png : PasteFormat::Raw;
    if ((format == PasteFormat::Text && !text) || (format == PasteFormat::Png && !picture)) {
        report = Failed(Failure::BadInput, std::string("the clip holds ") + KindOf(head) + ", not " +
                                               (format == PasteFormat::Text ? "text" : "a picture"));
        return std::nullopt;
    }
    bool done = false;
    if (format == PasteFormat::Raw) {
        done = out.Raw(head);
    } else if (format == PasteFormat::Text) {
        done = out.CheckWhole(head) &&
               out.Text(std::min<std::uint64_t>(8 + std::uint64_t(view::ReadBigEndian32(head, 4)), LargestClip));
    } else if (std::optional<std::vector<std::uint8_t>> png = PictureAsPng(handle, head, limits, report)) {
        done = out.Put(*png);
    }
    return done ? std::optional<ClipId>(id) : std::nullopt;
}

}  // namespace clip
