// The bridge's clipboard unit, through clipboard.device: what kind of clip
// it holds, its clip exported as the desktop wants it, compared with bytes
// from the desktop, and replaced. Clips travel in memory files and streams,
// so that no more than one copy of a clip is held at a time.
#pragma once

#include "MemoryFile.h"

#include <clip/Formats.h>
#include <clip/Units.h>
#include <platform/hostio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace bridge {

enum class ClipKind { Empty, Text, Picture, Other };

struct UnitHead {
    ClipKind kind = ClipKind::Empty;
    clip::ClipId id = 0;
};

// The desktop formats a unit's clip keeps: its file, held open so that they
// are given from it as they are, and where each lies in it.
struct KeptFormats {
    platform::host::FileDescriptor file;
    std::vector<clip::KeptFormat> formats;

    // The kept format of that type, mapped from the file; null (error set)
    // when the clip keeps none or it cannot be mapped.
    std::unique_ptr<MemoryFile> Bytes(const std::string& type, std::string& error) const;
    bool Has(const std::string& type) const;
};

class UnitStore {
public:
    // The unit, or null (with a sentence in error) when it cannot be opened.
    static std::unique_ptr<UnitStore> Open(unsigned unit, std::string& error);

    unsigned Unit() const { return unit; }
    // The id of the unit's newest clip.
    clip::ClipId CurrentId() const;
    // The kind and id of the unit's clip, from its first bytes; nullopt
    // (error set) when the unit cannot be read.
    std::optional<UnitHead> Head(std::string& error) const;
    // The clip as text (UTF-8), a picture (PNG) or its raw bytes; null (error
    // set) when it is not of that kind or the result is larger than maxBytes.
    std::unique_ptr<MemoryFile> Export(clip::PasteFormat format, std::uint64_t maxBytes, std::string& error) const;
    // The formats the clip keeps (none for a clip without any); nullopt
    // (error set) when its file cannot be read.
    std::optional<KeptFormats> Kept(std::string& error) const;
    // Whether the clip exported in the format is exactly the bytes; compared
    // as it is read, without holding the clip.
    bool Holds(clip::PasteFormat format, std::span<const std::uint8_t> bytes) const;
    // The same for the bytes expected gives through its sink, piece by piece.
    bool Holds(clip::PasteFormat format, const clip::UnitWriter& expected) const;
    // Replaces the clip by the bytes: its id, or 0 (error set) when the
    // write failed.
    clip::ClipId Write(std::span<const std::uint8_t> clip, std::string& error) const;
    // Replaces the clip by a text clip of the UTF-8 text, streamed.
    clip::ClipId WriteText(const MemoryFile& text, std::string& error) const;
    // Replaces the clip by the clip of a copy's formats, streamed from them.
    clip::ClipId WriteFormats(const clip::FormatsClip& formats, std::string& error) const;
    // Puts the clip write produces into the history just below the unit's
    // clip, the older entries moving up one unit, or in place of the clip
    // replacing while the unit below still holds it: its id, or 0 (error
    // set) when the history has no unit there or the write failed.
    clip::ClipId InsertBelow(const clip::UnitWriter& write, clip::ClipId replacing, std::string& error) const;

private:
    explicit UnitStore(unsigned unit) : unit(unit) {}
    unsigned unit;
};

}  // namespace bridge
