// The bridge's clipboard unit, through clipboard.device: what kind of clip
// it holds, its clip exported as the desktop wants it, compared with bytes
// from the desktop, and replaced. Clips travel in memory files and streams,
// so that no more than one copy of a clip is held at a time.
#pragma once

#include "MemoryFile.h"

#include <clip/Units.h>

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
    // Whether the clip exported in the format is exactly the bytes; compared
    // as it is read, without holding the clip.
    bool Holds(clip::PasteFormat format, std::span<const std::uint8_t> bytes) const;
    // Replaces the clip by the bytes: its id, or 0 (error set) when the
    // write failed.
    clip::ClipId Write(std::span<const std::uint8_t> clip, std::string& error) const;
    // Replaces the clip by a text clip of the UTF-8 text, streamed.
    clip::ClipId WriteText(const MemoryFile& text, std::string& error) const;
    // Puts the clip into the history just below the unit's clip, the older
    // entries moving up one unit, or in place of the clip replacing while
    // the unit below still holds it: its id, or 0 (error set) when the
    // history has no unit there or the write failed.
    clip::ClipId InsertBelow(std::span<const std::uint8_t> clip, clip::ClipId replacing, std::string& error) const;

private:
    explicit UnitStore(unsigned unit) : unit(unit) {}
    unsigned unit;
};

}  // namespace bridge
