/*
 * Drives one clipboard request through reads, writes and the publishing of a new clip, all by byte
 * offset. The calls share that request: its clip ID is zeroed to begin a read or a new clip and
 * then left as the device set it, so later calls stay on the same clip. A read starts at offset 0
 * and stays open until a read moves no bytes. Writes gather in a new clip until an update
 * publishes it, and the first host error on that path is kept.
 */
#include "UnitHandle.h"

#include "HostIo.h"

#include <algorithm>
#include <cerrno>

namespace clip {

namespace {

// Offsets of the device are 32 bits wide.
constexpr std::uint64_t LastOffset = 0xFFFFFFFFu;

}  // namespace

UnitHandle::UnitHandle(int unit) : request_(unit >= 0 && unit <= HighestUnit ? CBOpen(LONG(unit)) : nullptr) {}

UnitHandle::~UnitHandle()
{
    // An open read is ended here because FinishRead still needs the request.
    if (request_)
        FinishRead();
    CBClose(request_);
}

BYTE UnitHandle::Run(UWORD command, void* data, std::size_t length)
{
    request_->io_Command = command;
    request_->io_Data = data;
    request_->io_Length = ULONG(length);
    return DoIO(reinterpret_cast<IORequest*>(request_));
}

std::int64_t UnitHandle::ReadAt(std::uint64_t offset, void* data, std::size_t length)
{
    // Offset 0xFFFFFFF0 with 15 bytes passes; with 16 it is refused.
    if (offset + length > LastOffset)
        return -1;
    if (offset != 0 && !reading_)
        return 0;  // the read already reached the clip's end
    if (offset == 0)
        request_->io_ClipID = 0;
    request_->io_Offset = ULONG(offset);
    if (Run(CMD_READ, data, length) != 0)
        return -1;
    // Copied out, since a write or update on this handle reuses the request's field.
    if (offset == 0)
        readId_ = request_->io_ClipID;
    // A short count leaves the read open: for a 100-byte clip read in 64s, the counts are 64, 36,
    // then 0, which closes it.
    reading_ = request_->io_Actual != 0;
    return request_->io_Actual;
}

std::int64_t UnitHandle::ReadFullyAt(std::uint64_t offset, void* data, std::size_t length)
{
    return ReadUntilFull(length, [&](std::size_t done) {
        return ReadAt(offset + done, static_cast<std::uint8_t*>(data) + done, length - done);
    });
}

std::optional<std::size_t> UnitHandle::ReadHead(std::span<std::uint8_t> head, TransferReport& report)
{
    const std::int64_t got = IsOpen() ? ReadFullyAt(0, head.data(), head.size()) : -1;
    if (got > 0)
        return std::size_t(got);
    if (got == 0)
        report = {Failure::EmptyUnit, "the unit is empty", {}};
    else
        report = {Failure::InputOutput, IsOpen() ? "cannot read the clip" : "cannot open the unit", {}};
    return std::nullopt;
}

// A read past the end of any clip ends the read without moving its bytes.
void UnitHandle::FinishRead()
{
    if (!reading_)
        return;
    request_->io_Offset = ULONG(LastOffset - 1);
    Run(CMD_READ, nullptr, 1);
    reading_ = false;
}

bool UnitHandle::WriteAt(std::uint64_t offset, const void* data, std::size_t length)
{
    if (offset + length > LastOffset)
        return false;
    if (!writing_)
        request_->io_ClipID = 0;
    request_->io_Offset = ULONG(offset);
    // Cleared so that an older, unrelated errno is not recorded as the reason.
    errno = 0;
    const bool written = Run(CMD_WRITE, const_cast<void*>(data), length) == 0 && request_->io_Actual == length;
    if (!written && writeError_ == 0)
        writeError_ = errno;
    writing_ = true;
    // Rewriting earlier bytes leaves the append position alone: with 120 written, 4 bytes at 16
    // keep it at 120.
    written_ = std::max(written_, offset + length);
    return written;
}

bool UnitHandle::Append(const void* data, std::size_t length) { return WriteAt(written_, data, length); }

std::int64_t UnitHandle::ReadWrittenAt(std::uint64_t offset, void* data, std::size_t length)
{
    if (!writing_ || offset >= written_)
        return writing_ ? 0 : -1;
    errno = 0;
    // The request stops at the written end: with 100 written, 64 bytes at 90 ask for 10.
    const LONG got =
        ReadWrittenClip(request_, data, ULONG(std::min<std::uint64_t>(length, written_ - offset)), ULONG(offset));
    if (got < 0 && writeError_ == 0)
        writeError_ = errno;
    return got;
}

bool UnitHandle::CutWritten(std::uint64_t length)
{
    if (!writing_ || length > written_)
        return false;
    errno = 0;
    const bool cut = CutWrittenClip(request_, ULONG(length));
    if (!cut && writeError_ == 0)
        writeError_ = errno;
    written_ = length;
    return cut;
}

std::optional<ClipId> UnitHandle::UpdateInserting(ClipId replacing)
{
    InsertNextClip(request_, replacing);
    return Update();
}

std::optional<ClipId> UnitHandle::Update()
{
    // Without a write, the ID of an earlier read could still be in the request.
    if (!writing_)
        request_->io_ClipID = 0;
    errno = 0;
    if (!CBUpdate(request_)) {
        if (writeError_ == 0)
            writeError_ = errno;
        return std::nullopt;
    }
    // The next write then starts another clip.
    writing_ = false;
    return request_->io_ClipID;
}

std::optional<ClipId> UnitHandle::NewestId() { return FindCurrentReadID(request_); }

}  // namespace clip
