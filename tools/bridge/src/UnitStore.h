// The bridge's clipboard unit, open for the whole run: whole clips read and
// written through clipboard.device, so that every reader sees whole clips
// and clip ids advance with every write.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct IOClipReq;

namespace bridge {

struct UnitClip {
    std::vector<std::uint8_t> bytes;  // empty for an empty unit
    LONG id = 0;
};

class UnitStore {
public:
    // The unit opened, or null (with a sentence in error).
    static std::unique_ptr<UnitStore> Open(ULONG unit, std::string& error);
    ~UnitStore();
    UnitStore(const UnitStore&) = delete;
    UnitStore& operator=(const UnitStore&) = delete;

    ULONG Unit() const { return unit; }
    // The id of the clip a read starting now gets.
    LONG CurrentId();
    // The whole clip; nullopt (error set) when it is larger than maxBytes
    // or cannot be read.
    std::optional<UnitClip> Read(std::uint64_t maxBytes, std::string& error);
    // Replaces the clip: its id, or 0 (error set) when the write failed.
    LONG Write(std::span<const std::uint8_t> clip, std::string& error);

private:
    UnitStore(IOClipReq* request, ULONG unit) : request(request), unit(unit) {}
    IOClipReq* request;
    ULONG unit;
};

}  // namespace bridge
