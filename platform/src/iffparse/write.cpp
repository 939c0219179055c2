// iffparse writing: chunks are opened with their header, filled, and closed
// with their pad byte; a size left unknown is written when the chunk closes
// by seeking back to its size field.
#include "iffparse/internal.h"

#include <algorithm>

namespace platform::iff {
namespace {

// Writes nested IFF chunks to the handle's stream. PushChunk checks the nesting and writes the
// header, WriteChunkBytes fills the chunk on top of the stack, and PopChunk completes it and adds
// its whole length to the parent. The shared count is cn_Scan, the bytes a chunk holds so far;
// limits, final sizes and padding all follow from it. Failed writes set writeFailed on the handle.
// Popping the outermost chunk sets completed, after which no further chunk can be pushed.
void PutBigEndian(UBYTE* bytes, ULONG value)
{
    bytes[0] = static_cast<UBYTE>(value >> 24);
    bytes[1] = static_cast<UBYTE>(value >> 16);
    bytes[2] = static_cast<UBYTE>(value >> 8);
    bytes[3] = static_cast<UBYTE>(value);
}

bool Write(Handle* handle, const void* bytes, LONG count)
{
    if (handle->stream.write(bytes, count))
        return true;
    handle->writeFailed = true;
    return false;
}

LONG CheckPush(const Handle* handle, LONG type, LONG id, LONG size)
{
    if (!handle->open || !handle->writing)
        return IFFERR_SYNTAX;
    const Context* parent = handle->top();
    bool group = IsGroupID(id);
    // The outermost chunk must be a group other than PROP, and there can be only one. A second one
    // gives IFFERR_SYNTAX, a wrong first one IFFERR_NOTIFF.
    if (!parent && (handle->completed || !group || id == static_cast<LONG>(ID_PROP)))
        return handle->completed ? IFFERR_SYNTAX : IFFERR_NOTIFF;
    // Only groups contain chunks, so a data chunk has to be popped before the next push.
    if (parent && !parent->group)
        return IFFERR_SYNTAX;
    // IFFSIZE_UNKNOWN is -1, so the comparison refuses every other negative size. A group's size
    // includes its 4-byte type and cannot be known to be less than 4.
    if (!GoodID(id) || size < IFFSIZE_UNKNOWN || (group && size != IFFSIZE_UNKNOWN && size < 4))
        return IFFERR_SYNTAX;
    // LIST and CAT may go without a particular type; the other groups need a real one.
    bool nullAllowed = id == static_cast<LONG>(ID_LIST) || id == static_cast<LONG>(ID_CAT);
    if (group && !GoodType(type) && !(nullAllowed && type == static_cast<LONG>(ID_NULL)))
        return IFFERR_SYNTAX;
    return 0;
}

// Writes the final size of a chunk pushed with IFFSIZE_UNKNOWN into its
// header and comes back to the chunk's end.
LONG FillInSize(Handle* handle, LONG size)
{
    UBYTE bytes[4];
    PutBigEndian(bytes, static_cast<ULONG>(size));
    // The stream stands at the end of the body, and the size field begins 4 bytes before the body.
    // For a size of 10 it goes back 14, writes 4 and goes forward 10. This must happen before the
    // pad byte is written, or both distances would be off by one.
    if (!handle->stream.seek(-(size + 4)))
        return IFFERR_SEEK;
    if (!Write(handle, bytes, 4))
        return IFFERR_WRITE;
    return handle->stream.seek(size) ? 0 : IFFERR_SEEK;
}

// The handle when it is open for writing and has a chunk open, else null.
Handle* WriterWithChunk(IFFHandle* iff)
{
    Handle* handle = iff ? HandleOf(iff) : nullptr;
    return handle && handle->open && handle->writing && handle->top() ? handle : nullptr;
}

}  // namespace
}  // namespace platform::iff

using platform::iff::HandleOf;

LONG PushChunk(struct IFFHandle* iff, LONG type, LONG id, LONG size)
{
    if (!iff)
        return IFFERR_SYNTAX;
    auto* handle = HandleOf(iff);
    if (LONG error = platform::iff::CheckPush(handle, type, id, size))
        return error;
    bool group = platform::iff::IsGroupID(id);
    UBYTE header[12];
    platform::iff::PutBigEndian(header, static_cast<ULONG>(id));
    // An unknown size stands as 0 in the file until PopChunk fills it in.
    platform::iff::PutBigEndian(header + 4, size == IFFSIZE_UNKNOWN ? 0 : static_cast<ULONG>(size));
    platform::iff::PutBigEndian(header + 8, static_cast<ULONG>(type));
    if (!platform::iff::Write(handle, header, group ? 12 : 8))
        return IFFERR_WRITE;
    const platform::iff::Context* parent = handle->top();
    // A group brings its own type, while a data chunk takes that of the group around it.
    handle->push(id, group ? type : (parent ? parent->cn_Type : 0), size, group);
    return 0;
}

LONG WriteChunkBytes(struct IFFHandle* iff, CONST_APTR buffer, LONG numBytes)
{
    platform::iff::Handle* handle = platform::iff::WriterWithChunk(iff);
    if (!handle)
        return IFFERR_SYNTAX;
    platform::iff::Context* chunk = handle->top();
    LONG count = std::max<LONG>(0, numBytes);
    // A declared size caps the write: with size 10 and 7 bytes present, a request for 5 writes 3
    // and returns 3. With an unknown size the cap keeps the body and its 8-byte header within a
    // LONG.
    if (chunk->cn_Size != IFFSIZE_UNKNOWN)
        count = std::min(count, std::max<LONG>(0, chunk->cn_Size - chunk->cn_Scan));
    else
        count = std::min(count, 0x7fffffff - 8 - chunk->cn_Scan);
    if (count > 0 && !platform::iff::Write(handle, buffer, count))
        return IFFERR_WRITE;
    chunk->cn_Scan += count;
    return count;
}

LONG WriteChunkRecords(struct IFFHandle* iff, CONST_APTR buffer, LONG recordSize, LONG numRecords)
{
    // Dividing first shows whether the product fits in a LONG before it is computed.
    if (recordSize <= 0 || numRecords <= 0 || numRecords > 0x7fffffff / recordSize)
        return 0;
    LONG written = WriteChunkBytes(iff, buffer, recordSize * numRecords);
    // Only whole records count: if the cap lets 10 bytes of 4-byte records through, the result is
    // 2, though all 10 bytes are in the chunk.
    return written < 0 ? written : written / recordSize;
}

LONG PopChunk(struct IFFHandle* iff)
{
    platform::iff::Handle* handle = platform::iff::WriterWithChunk(iff);
    if (!handle)
        return IFFERR_SYNTAX;
    platform::iff::Context* chunk = handle->top();
    if (chunk->cn_Size == IFFSIZE_UNKNOWN) {
        if (LONG error = platform::iff::FillInSize(handle, chunk->cn_Scan))
            return error;
        chunk->cn_Size = chunk->cn_Scan;
    } else if (chunk->cn_Scan != chunk->cn_Size) {
        // The header already carries the declared size, so a body of another length cannot be
        // completed. The chunk stays on the stack.
        handle->writeFailed = true;
        return IFFERR_MANGLED;
    }
    // An odd body gets a zero byte so that the next chunk starts at an even offset. The pad is not
    // part of the chunk's own size but does count in the parent: a 5-byte body uses 8 + 5 + 1 = 14
    // bytes there.
    LONG pad = chunk->cn_Size & 1;
    static const UBYTE zero = 0;
    if (pad && !platform::iff::Write(handle, &zero, 1))
        return IFFERR_WRITE;
    int64_t used = 8 + int64_t{chunk->cn_Size} + pad;
    handle->pop();
    platform::iff::Context* parent = handle->top();
    if (!parent) {
        handle->completed = true;
        return 0;
    }
    if (parent->cn_Scan + used > 0x7fffffff) {
        handle->writeFailed = true;
        return IFFERR_WRITE;
    }
    parent->cn_Scan += static_cast<LONG>(used);
    return 0;
}
