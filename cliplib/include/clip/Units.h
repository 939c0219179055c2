// Clips in and out of the clipboard units through clipboard.device: whole
// clips as byte buffers, and streams between a unit and a file descriptor
// whose memory does not grow with the clip (text and raw transfers).
#pragma once

#include "clip/Conversions.h"
#include "clip/Formats.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clip {

using ClipId = std::int32_t;

constexpr int HighestUnit = 255;

// What stopped a transfer, so that a command line can tell its callers.
enum class Failure { None, EmptyUnit, BadInput, InputOutput };

struct TransferReport {
    Failure failure = Failure::None;
    std::string message;  // a sentence when failure is set
    std::string warning;  // something the person should know although the transfer worked
};

struct UnitClip {
    std::vector<std::uint8_t> bytes;  // empty when the unit holds no clip
    ClipId clipId = 0;
};

// The unit's whole clip and its id; nullopt and a sentence when the unit
// cannot be read or its clip is larger than maxBytes.
std::optional<UnitClip> ReadUnit(int unit, std::size_t maxBytes, std::string& error);

// The first count bytes of the unit's clip (all of a shorter one) and its id.
std::optional<UnitClip> ReadUnitStart(int unit, std::size_t count, std::string& error);

// What keeps the unit's clip from being one whole IFF file, as paste needs
// it, in a sentence; empty when it is whole, is no IFF file at all, or the
// unit holds no clip. Only chunk headers are read.
std::string ClipDamage(int unit);

// The host directory of CLIPS:, where the units' clips lie as files named by
// their numbers; empty when the assign does not resolve.
std::string ClipDirectory();

// Writes the bytes as the unit's new clip (no bytes empty the unit); the id
// of the clip written, or nullopt and a sentence with the unit unchanged.
std::optional<ClipId> WriteUnit(int unit, Bytes bytes, std::string& error);
// Puts the bytes into the history at the unit, above CLIPUNIT: the clips
// from there on move up one unit, unless the unit still holds the clip
// replacing (not 0), which the bytes replace. The id of the clip written, or
// nullopt and a sentence (the unit lies outside the history above CLIPUNIT).
std::optional<ClipId> InsertUnit(int unit, Bytes bytes, ClipId replacing, std::string& error);

// Writes a new clip produced piece by piece: write gets a sink that appends
// each piece to the clip (false once a write failed) and returns whether it
// produced the whole clip. The id of the clip written, or nullopt and a
// sentence with the unit unchanged. Nothing is held beyond the pieces.
using UnitWriter = std::function<bool(const std::function<bool(Bytes)>& sink)>;
std::optional<ClipId> WriteUnitThrough(int unit, const UnitWriter& write, std::string& error);
// Puts a clip produced piece by piece into the history at the unit, as
// InsertUnit puts bytes.
std::optional<ClipId> InsertUnitThrough(int unit, const UnitWriter& write, ClipId replacing, std::string& error);

// The id of the unit's newest clip (0 when it never held one), nullopt when
// the unit cannot be opened.
std::optional<ClipId> CurrentClipId(int unit);

// Reads the input to its end and stores it in the unit: an IFF file (FORM,
// LIST or CAT, complete and well formed) byte for byte, a PNG as an ILBM
// picture, anything else as a text clip. Text and IFF stream; a PNG is read
// whole within the limits. On failure the unit keeps its clip.
std::optional<ClipId> WriteUnitFromInput(int unit, int input, const PictureLimits& limits, TransferReport& report);

enum class PasteFormat { Automatic, Text, Png, Raw };

// Writes the unit's clip to the output: Automatic gives the UTF-8 text of a
// text clip, a PNG of a picture and the raw bytes of anything else. Text and
// raw stream. Failure::EmptyUnit when the unit holds no clip.
std::optional<ClipId> ReadUnitToOutput(int unit, int output, PasteFormat format, const PictureLimits& limits,
                                       TransferReport& report);

// Stores one copy's formats as the unit's new clip (clip/Formats.h says
// what it holds), written from the caller's buffers; on failure the unit
// keeps its clip. A warning of the conversion goes into report.warning.
std::optional<ClipId> WriteUnitFromFormats(int unit, std::span<const FormatView> formats, const PictureLimits& limits,
                                           TransferReport& report);

// The formats the unit's clip keeps, read from their chunk headers; nullopt
// and a sentence when the unit cannot be read. An empty unit keeps none.
std::optional<std::vector<KeptFormat>> KeptFormatsOfUnit(int unit, std::string& error);

// Writes one format of the unit's clip to the output: a kept format byte for
// byte; else, for a plain-text name of a text clip, its text as UTF-8, and
// for image/png of a picture clip, its PNG. Failure::EmptyUnit when the
// unit is empty or its clip has no such format.
std::optional<ClipId> ReadUnitFormatToOutput(int unit, std::string_view type, int output, const PictureLimits& limits,
                                             TransferReport& report);

}  // namespace clip
