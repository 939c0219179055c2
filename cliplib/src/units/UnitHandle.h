// One opened clipboard unit for the transfers: reads at any offset of the
// clip a read began on, writes of one new clip, and the update that makes
// it the unit's clip. Opened with ClipFuncs' CBOpen, closed with CBClose.
#pragma once

#include "clip/Units.h"

#include <ClipFuncs.h>

#include <cstdint>
#include <optional>
#include <span>

namespace clip {

class UnitHandle {
public:
    explicit UnitHandle(int unit);
    ~UnitHandle();
    UnitHandle(const UnitHandle&) = delete;
    UnitHandle& operator=(const UnitHandle&) = delete;

    bool IsOpen() const { return request_ != nullptr; }

    // Reads up to length bytes at offset: the count, 0 at the clip's end, -1
    // on an error. A read at offset 0 begins a new read of the newest clip.
    std::int64_t ReadAt(std::uint64_t offset, void* data, std::size_t length);
    // Begins a read with the clip's first bytes: their count, or nullopt and
    // the report saying why (the unit cannot be opened or read, or
    // Failure::EmptyUnit when it holds no clip).
    std::optional<std::size_t> ReadHead(std::span<std::uint8_t> head, TransferReport& report);
    // Reads until length bytes came or the clip ended: the count, -1 on an error.
    std::int64_t ReadFullyAt(std::uint64_t offset, void* data, std::size_t length);
    // True while a read is open (it began and has not reached the clip's end).
    bool IsReading() const { return reading_; }
    // The id of the clip the current read began on.
    ClipId ReadId() const { return readId_; }
    // Tells the device the read is over, unless it already ended.
    void FinishRead();

    // Writes of a new clip: the first starts it; false on an error.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t length);
    bool Append(const void* data, std::size_t length);
    std::uint64_t WrittenEnd() const { return written_; }
    // The new clip's bytes read back (the count, 0 at its end, -1 on an
    // error), and the new clip cut to length bytes; for reworking it in place.
    std::int64_t ReadWrittenAt(std::uint64_t offset, void* data, std::size_t length);
    bool CutWritten(std::uint64_t length);
    // The host's reason for the first write or update that failed (errno), 0 when none gave one.
    int WriteError() const { return writeError_; }
    // Publishes what was written (nothing written empties the unit).
    std::optional<ClipId> Update();
    // Publishes what was written into the history at the unit (InsertNextClip).
    std::optional<ClipId> UpdateInserting(ClipId replacing);

    std::optional<ClipId> NewestId();

private:
    BYTE Run(UWORD command, void* data, std::size_t length);

    IOClipReq* request_;
    bool reading_ = false;
    bool writing_ = false;
    ClipId readId_ = 0;
    std::uint64_t written_ = 0;
    int writeError_ = 0;
};

}  // namespace clip
