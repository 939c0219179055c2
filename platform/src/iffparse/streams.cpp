// iffparse streams: a DOS file moved with Read, Write and Seek, or a
// clipboard unit moved with the device's commands at io_Offset, and the
// clipboard handles that carry a unit for iffparse.
#include "iffparse/internal.h"

#include "platform/dos.h"

#include <cstdint>

namespace platform::iff {
namespace {

// Moves bytes through a DOS file or through the device request inside a ClipboardHandle, as the
// stream's kind decides. For a clip the request itself carries the state from call to call:
// io_Offset is the position and io_Actual the length of the last transfer. So start() has to reset
// it before a clip is moved, and finish() ends the clip by reading it out or by sending
// CMD_UPDATE; for a file both do nothing. OpenClipboard builds the handle with its ports and open
// device, and CloseClipboard takes it apart.
IOClipReq* RequestOf(APTR target) { return &static_cast<ClipboardHandle*>(target)->cbh_Req; }

BPTR FileOf(APTR target) { return static_cast<BPTR>(target); }

// Runs one command and waits for it. The result is the device's own count, which can be less than
// asked, or -1 on an error.
LONG ClipTransfer(APTR target, UWORD command, APTR buffer, LONG count)
{
    IOClipReq* request = RequestOf(target);
    request->io_Command = command;
    request->io_Data = buffer;
    request->io_Length = static_cast<ULONG>(count);
    if (DoIO(reinterpret_cast<IORequest*>(request)) != 0)
        return -1;
    return static_cast<LONG>(request->io_Actual);
}

bool ClipSeek(APTR target, LONG distance)
{
    IOClipReq* request = RequestOf(target);
    // The sum needs 64 bits because the offset is unsigned and the distance signed: offset 10 with
    // distance -18 gives -8 and is refused, where 32 bits would wrap to a huge offset.
    int64_t position = int64_t{request->io_Offset} + distance;
    if (position < 0 || position > int64_t{UINT32_MAX})
        return false;
    request->io_Offset = static_cast<ULONG>(position);
    return true;
}

// Reads the rest of the clip into nothing, so that the device counts the
// read as finished.
void FinishClipRead(APTR target)
{
    IOClipReq* request = RequestOf(target);
    // Offset 0, as start() leaves it, counts as no read begun.
    if (request->io_Offset == 0)
        return;
    // One read may not reach the end of the clip, so reads repeat until one moves no bytes. An
    // error ends the loop as well.
    do {
        if (ClipTransfer(target, CMD_READ, nullptr, 0x7fffffff) < 0)
            return;
    } while (request->io_Actual != 0);
}

}  // namespace

LONG Stream::read(APTR buffer, LONG count) const
{
    if (count <= 0)
        return 0;
    if (kind == StreamKind::Clip)
        return ClipTransfer(target, CMD_READ, buffer, count);
    // Read may deliver less than asked, so it is repeated until the count is met or it returns 0
    // at the end of the file: 10 asked with 6 left gives 6. An error gives -1 even after some
    // bytes have arrived.
    LONG total = 0;
    while (total < count) {
        LONG got = Read(FileOf(target), static_cast<UBYTE*>(buffer) + total, count - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

bool Stream::write(CONST_APTR buffer, LONG count) const
{
    if (count <= 0)
        return true;
    // The request has one data pointer for both directions, hence the const_cast. A short transfer
    // is a failure here, as is -1.
    if (kind == StreamKind::Clip)
        return ClipTransfer(target, CMD_WRITE, const_cast<APTR>(buffer), count) == count;
    return Write(FileOf(target), buffer, count) == count;
}

bool Stream::seek(LONG distance) const
{
    if (distance == 0)
        return true;
    if (kind == StreamKind::Clip)
        return ClipSeek(target, distance);
    // Seek returns the previous position, so every value but -1 means success.
    return Seek(FileOf(target), distance, OFFSET_CURRENT) != -1;
}

void Stream::start(bool) const
{
    if (kind != StreamKind::Clip)
        return;
    IOClipReq* request = RequestOf(target);
    request->io_Offset = 0;
    // A clip ID left from an earlier operation would tie the next transfer to that clip; 0 begins
    // a new one.
    request->io_ClipID = 0;
    request->io_Error = 0;
    request->io_Actual = 0;
}

void Stream::finish(bool writing, bool publish) const
{
    if (kind != StreamKind::Clip)
        return;
    if (!writing) {
        FinishClipRead(target);
        return;
    }
    // The device takes a written clip as complete on CMD_UPDATE, so an unpublished one just leaves
    // the command out.
    if (publish) {
        IOClipReq* request = RequestOf(target);
        request->io_Command = CMD_UPDATE;
        DoIO(reinterpret_cast<IORequest*>(request));
    }
}

}  // namespace platform::iff

struct ClipboardHandle* OpenClipboard(LONG unitNumber)
{
    auto* handle = static_cast<ClipboardHandle*>(AllocVec(sizeof(ClipboardHandle), MEMF_PUBLIC | MEMF_CLEAR));
    if (!handle)
        return nullptr;
    handle->cbh_CBport = CreateMsgPort();
    handle->cbh_SatisfyPort = CreateMsgPort();
    IOClipReq* request = &handle->cbh_Req;
    request->io_Message.mn_ReplyPort = handle->cbh_CBport;
    request->io_Message.mn_Length = sizeof(IOClipReq);
    request->io_Message.mn_Node.ln_Type = NT_REPLYMSG;
    // The ports are tested first, so the device is opened only when both exist. On failure the
    // request was never opened, so the cleanup has no CloseDevice.
    if (!handle->cbh_CBport || !handle->cbh_SatisfyPort ||
        OpenDevice("clipboard.device", static_cast<ULONG>(unitNumber), reinterpret_cast<IORequest*>(request), 0) != 0) {
        DeleteMsgPort(handle->cbh_SatisfyPort);
        DeleteMsgPort(handle->cbh_CBport);
        FreeVec(handle);
        return nullptr;
    }
    return handle;
}

void CloseClipboard(struct ClipboardHandle* clipHandle)
{
    if (!clipHandle)
        return;
    // The device goes first, while the reply port named in its request still exists; the handle's
    // memory, which contains the request, goes last.
    CloseDevice(reinterpret_cast<IORequest*>(&clipHandle->cbh_Req));
    DeleteMsgPort(clipHandle->cbh_SatisfyPort);
    DeleteMsgPort(clipHandle->cbh_CBport);
    FreeVec(clipHandle);
}
