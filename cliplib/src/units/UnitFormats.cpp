// A copy's formats in and out of the units: the clip of a copy written from
// the caller's buffers, the list of its kept formats, and one of them out.
#include "HostIo.h"
#include "KeptChunks.h"
#include "UnitHandle.h"

#include "clip/Units.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace clip {

namespace {

// The head of an IFF file: the FORM id, the size and the type, four bytes each, enough to tell the
// kind of a clip.
constexpr std::size_t FormStart = 12;

// Makes a whole new report with an empty last field, so assigning it also drops a warning set
// earlier.
TransferReport Failed(Failure failure, std::string message) { return {failure, std::move(message), {}}; }

// The kept formats, read through the handle.
std::optional<std::vector<KeptFormat>> ListThrough(UnitHandle& handle)
{
    return ListKeptFormats([&](std::uint64_t offset, std::span<std::uint8_t> buffer) {
        // Reading on the caller's handle, not a new one, ties the offsets in the list to the clip
        // that the handle is reading.
        return handle.ReadFullyAt(offset, buffer.data(), buffer.size());
    });
}

std::string TypeList(const std::vector<KeptFormat>& kept)
{
    std::string list;
    for (const KeptFormat& format : kept)
        list += (list.empty() ? "" : ", ") + format.type;
    return list;
}

// Streams the format's bytes from the clip the handle's read began on.
bool StreamKept(UnitHandle& handle, const KeptFormat& format, int output, TransferReport& report)
{
    // Remembered before any further read, as the offsets in format hold only for this clip.
    const ClipId first = handle.ReadId();
    std::array<std::uint8_t, FormStart> start{};
    // When no read is under way any more, reading the head begins a new one. It may then meet a
    // newer clip, which shows in a different id; its bytes at these offsets would be something
    // else.
    if (!handle.IsReading() && (handle.ReadFullyAt(0, start.data(), start.size()) < 0 || handle.ReadId() != first)) {
        report = Failed(Failure::InputOutput, "the clip changed while it was read");
        return false;
    }
    // No larger than the format needs. A format of size 0 gives an empty block, skips the loop and
    // succeeds with no output.
    std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(format.size, TransferBlock)));
    for (std::uint64_t done = 0; done < format.size;) {
        // A format of 600 KiB goes out in pieces of 256, 256 and 88 KiB.
        const auto want = std::size_t(std::min<std::uint64_t>(format.size - done, block.size()));
        const std::int64_t got = handle.ReadFullyAt(format.offset + done, block.data(), want);
        // A short count is a failure too, since the list promised bytes up to the format's full
        // size.
        if (got != std::int64_t(want)) {
            report = Failed(Failure::InputOutput, "cannot read the clip");
            return false;
        }
        if (!WriteOutput(output, Bytes(block.data(), want))) {
            // HostError reads errno, so it has to be called before anything else can change it.
            report = Failed(Failure::InputOutput, HostError("cannot write the output"));
            return false;
        }
        done += want;
    }
    return true;
}

}  // namespace

// Builds the clip from the formats first and opens the unit only when that worked, so bad input
// never touches the unit. Returns the id of the stored clip, or nullopt with the reason in report.
std::optional<ClipId> WriteUnitFromFormats(int unit, std::span<const FormatView> formats, const PictureLimits& limits,
                                           TransferReport& report)
{
    std::string error;
    const std::optional<FormatsClip> clip = FormatsClip::Make(formats, limits, error);
    if (!clip) {
        report = Failed(Failure::BadInput, error);
        return std::nullopt;
    }
    // Set before the writing starts: it stays in report on success, while a later failure replaces
    // the report as a whole.
    report.warning = clip->Warning();
    UnitHandle handle(unit);
    if (!handle.IsOpen()) {
        report = Failed(Failure::InputOutput, "cannot open the unit");
        return std::nullopt;
    }
    if (!clip->Write([&](Bytes piece) { return handle.Append(piece.data(), piece.size()); })) {
        // A cause of 0 means there is no system error to name, and the sentence then ends without
        // one.
        const int cause = handle.WriteError();
        report = Failed(Failure::InputOutput,
                        std::string("cannot write the clip") + (cause ? std::string(": ") + std::strerror(cause) : ""));
        return std::nullopt;
    }
    std::optional<ClipId> id = handle.Update();
    if (!id)
        report = Failed(Failure::InputOutput, "cannot store the clip");
    return id;
}

std::optional<std::vector<KeptFormat>> KeptFormatsOfUnit(int unit, std::string& error)
{
    UnitHandle handle(unit);
    if (!handle.IsOpen()) {
        error = "cannot open the unit";
        return std::nullopt;
    }
    std::optional<std::vector<KeptFormat>> kept = ListThrough(handle);
    if (!kept)
        error = "cannot read the clip";
    // An empty list is a good answer, a clip that keeps no formats; nullopt means that the unit
    // could not be read.
    return kept;
}

// Looks for the type among the kept formats and streams those bytes unchanged. Failing that, a
// text clip can still answer for a text type and a picture clip for image/png, both through
// ReadUnitToOutput. Returns the id of the clip that was read.
std::optional<ClipId> ReadUnitFormatToOutput(int unit, std::string_view type, int output, const PictureLimits& limits,
                                             TransferReport& report)
{
    UnitHandle handle(unit);
    std::array<std::uint8_t, FormStart> start{};
    const std::optional<std::size_t> got = handle.ReadHead(start, report);
    // ReadHead was given the report, so nothing is added to it here.
    if (!got)
        return std::nullopt;
    const std::optional<std::vector<KeptFormat>> kept = ListThrough(handle);
    if (!kept) {
        report = Failed(Failure::InputOutput, "cannot read the clip");
        return std::nullopt;
    }
    const auto found =
        std::find_if(kept->begin(), kept->end(), [&](const KeptFormat& format) { return format.type == type; });
    // The kept bytes go first, as they are what the copying program supplied; a conversion is used
    // only when none were kept.
    if (found != kept->end())
        return StreamKept(handle, *found, output, report) ? std::optional(handle.ReadId()) : std::nullopt;
    // Cut to the bytes that came, so a clip shorter than the head is not judged by the zeros that
    // fill the array.
    const Bytes head(start.data(), *got);
    if (IsTextAlias(type) && IsTextClip(head))
        return ReadUnitToOutput(unit, output, PasteFormat::Text, limits, report);
    if (type == "image/png" && IsPictureClip(head))
        return ReadUnitToOutput(unit, output, PasteFormat::Png, limits, report);
    // Names the formats that are there, so a person can ask again for one of them.
    report = Failed(Failure::EmptyUnit, "the clip has no format " + std::string(type) +
                                            (kept->empty() ? std::string(" (it keeps no formats of a desktop copy)")
                                                           : " (it keeps " + TypeList(*kept) + ")"));
    return std::nullopt;
}

}  // namespace clip
