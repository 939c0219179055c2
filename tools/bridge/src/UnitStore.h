// The bridge's clipboard unit: whole clips read and written through
// clipboard.device by the clip library, so that every reader sees whole
// clips and clip ids advance with every write.
#pragma once

#include <clip/Units.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace bridge {

using UnitClip = clip::UnitClip;

class UnitStore {
public:
    // The unit, or null (with a sentence in error) when it cannot be opened.
    static std::unique_ptr<UnitStore> Open(unsigned unit, std::string& error);

    unsigned Unit() const { return unit; }
    // The id of the unit's newest clip.
    clip::ClipId CurrentId() const;
    // The whole clip; nullopt (error set) when it is larger than maxBytes
    // or cannot be read.
    std::optional<UnitClip> Read(std::uint64_t maxBytes, std::string& error) const;
    // Replaces the clip: its id, or 0 (error set) when the write failed.
    clip::ClipId Write(std::span<const std::uint8_t> clip, std::string& error) const;

private:
    explicit UnitStore(unsigned unit) : unit(unit) {}
    unsigned unit;
};

}  // namespace bridge
