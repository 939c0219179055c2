// iffparse reading: ParseIFF walks the chunk tree one step at a time,
// entering a chunk (checked against the room its container has left) or
// leaving one (skipping what the client did not read). Every size is
// checked before it is trusted, so damaged input ends in an error code.
#include "iffparse/internal.h"

#include <algorithm>
#include <cstring>

namespace platform::iff {
namespace {

// Deeper nesting than any real file has; a stream nesting further is damaged.
constexpr size_t MaximumDepth = 1000;
constexpr LONG LargestSize = 0x7fffffff;

ULONG BigEndian(const UBYTE* bytes)
{
    return static_cast<ULONG>(bytes[0]) << 24 | static_cast<ULONG>(bytes[1]) << 16 | static_cast<ULONG>(bytes[2]) << 8 |
           bytes[3];
}

// Reads exactly count bytes: 0, or IFFERR_READ when the stream ends first.
LONG ReadExactly(Handle* handle, UBYTE* buffer, LONG count)
{
    return handle->stream.read(buffer, count) == count ? 0 : IFFERR_READ;
}

LONG Remaining(const Context& context) { return std::max<LONG>(0, context.cn_Size - context.cn_Scan); }

// Where a chunk may stand: PROP only in a LIST; data chunks only in a FORM
// or PROP; nothing but data chunks in a PROP.
bool AllowedIn(const Context& parent, LONG id)
{
    bool group = IsGroupID(id);
    if (parent.cn_ID == static_cast<LONG>(ID_PROP))
        return !group;
    if (parent.cn_ID == static_cast<LONG>(ID_FORM))
        return group ? id != static_cast<LONG>(ID_PROP) : true;
    if (parent.cn_ID == static_cast<LONG>(ID_LIST))
        return group;
    return group && id != static_cast<LONG>(ID_PROP);
}

bool GoodGroupType(LONG id, LONG type)
{
    bool mayBeNull = id == static_cast<LONG>(ID_LIST) || id == static_cast<LONG>(ID_CAT);
    return GoodType(type) || (mayBeNull && type == static_cast<LONG>(ID_NULL));
}

// Enters a group whose identifier and size have been read: reads its type.
LONG EnterGroup(Handle* handle, LONG id, LONG size)
{
    if (size < 4)
        return IFFERR_MANGLED;
    UBYTE typeBytes[4];
    if (LONG error = ReadExactly(handle, typeBytes, 4))
        return error;
    auto type = static_cast<LONG>(BigEndian(typeBytes));
    if (!GoodGroupType(id, type))
        return IFFERR_MANGLED;
    handle->push(id, type, size, true);
    return 0;
}

LONG EnterOutermost(Handle* handle)
{
    UBYTE header[8];
    LONG got = handle->stream.read(header, 8);
    if (got == 0)
        return IFFERR_EOF;
    if (got != 8)
        return IFFERR_READ;
    auto id = static_cast<LONG>(BigEndian(header));
    ULONG size = BigEndian(header + 4);
    if (id != static_cast<LONG>(ID_FORM) && id != static_cast<LONG>(ID_LIST) && id != static_cast<LONG>(ID_CAT))
        return IFFERR_NOTIFF;
    if (size > static_cast<ULONG>(LargestSize))
        return IFFERR_MANGLED;
    handle->entered = true;
    return EnterGroup(handle, id, static_cast<LONG>(size));
}

LONG EnterChild(Handle* handle, Context& parent)
{
    if (handle->stack.size() >= MaximumDepth || Remaining(parent) < 8)
        return IFFERR_MANGLED;
    UBYTE header[8];
    if (LONG error = ReadExactly(handle, header, 8))
        return error;
    auto id = static_cast<LONG>(BigEndian(header));
    ULONG size = BigEndian(header + 4);
    if (!GoodID(id))
        return IFFERR_MANGLED;
    if (size > static_cast<ULONG>(Remaining(parent) - 8))
        return IFFERR_MANGLED;
    if (!AllowedIn(parent, id))
        return IFFERR_SYNTAX;
    if (IsGroupID(id))
        return EnterGroup(handle, id, static_cast<LONG>(size));
    handle->push(id, parent.cn_Type, static_cast<LONG>(size), false);
    return 0;
}

// Skips what is left of the innermost chunk and its pad byte. The pad is
// skipped only where the container has room for it (some writers leave the
// last pad byte out of the FORM size) and never after the outermost group.
LONG FinishChunk(Handle* handle, Context& context)
{
    LONG skip = Remaining(context);
    context.cn_Scan += skip;
    if (skip > 0 && !handle->stream.seek(skip))
        return IFFERR_SEEK;
    const Context* parent = handle->stack.size() > 1 ? handle->stack[handle->stack.size() - 2].get() : nullptr;
    if ((context.cn_Size & 1) && parent && Remaining(*parent) > 8 + context.cn_Size) {
        if (!handle->stream.seek(1))
            return IFFERR_SEEK;
        context.padSkipped = 1;
    }
    return 0;
}

void Leave(Handle* handle)
{
    Context* left = handle->top();
    LONG used = 8 + left->cn_Size + left->padSkipped;
    handle->pop();
    if (Context* parent = handle->top())
        parent->cn_Scan = static_cast<LONG>(std::min<int64_t>(LargestSize, int64_t{parent->cn_Scan} + used));
}

// One step: 0 after entering a chunk, IFFERR_EOC before leaving one,
// IFFERR_EOF at the end, or an error.
LONG Step(Handle* handle)
{
    if (handle->leavePending) {
        handle->leavePending = false;
        Leave(handle);
        if (handle->stack.empty())
            return IFFERR_EOF;
    }
    Context* top = handle->top();
    if (!top)
        return handle->entered ? IFFERR_EOF : EnterOutermost(handle);
    if (!top->group || top->cn_Scan >= top->cn_Size) {
        if (LONG error = FinishChunk(handle, *top))
            return error;
        handle->leavePending = true;
        return IFFERR_EOC;
    }
    return EnterChild(handle, *top);
}

// The context whose scope keeps a property of the innermost chunk: the
// FORM around it, or the LIST around its PROP.
Context* PropertyScope(Handle* handle)
{
    size_t depth = handle->stack.size();
    if (depth < 2)
        return nullptr;
    Context* parent = handle->stack[depth - 2].get();
    if (parent->cn_ID == static_cast<LONG>(ID_PROP))
        return depth >= 3 ? handle->stack[depth - 3].get() : nullptr;
    return parent;
}

LONG StoreProperty(Handle* handle, Context& chunk)
{
    Context* scope = PropertyScope(handle);
    if (!scope)
        return IFFERR_NOSCOPE;
    auto stored = std::make_unique<Stored>();
    if (LONG error = ReadWholeChunk(handle, stored->data))
        return error;
    stored->type = chunk.cn_Type;
    stored->id = chunk.cn_ID;
    stored->sp_Size = static_cast<LONG>(stored->data.size());
    stored->sp_Data = stored->data.data();
    std::erase_if(scope->properties,
                  [&](const auto& old) { return old->type == chunk.cn_Type && old->id == chunk.cn_ID; });
    scope->properties.push_back(std::move(stored));
    return 0;
}

LONG StoreCollectionItem(Handle* handle, Context& chunk)
{
    Context* scope = PropertyScope(handle);
    if (!scope)
        return IFFERR_NOSCOPE;
    auto item = std::make_unique<Collected>();
    if (LONG error = ReadWholeChunk(handle, item->data))
        return error;
    item->type = chunk.cn_Type;
    item->id = chunk.cn_ID;
    item->ci_Size = static_cast<LONG>(item->data.size());
    item->ci_Data = item->data.data();
    item->ci_Next = FindCollection(handle, chunk.cn_Type, chunk.cn_ID);
    scope->collection.push_back(std::move(item));
    return 0;
}

// What the client asked for on entering the innermost chunk: 1 to stop
// there, 0 to go on, or an error.
LONG OnEntry(Handle* handle, bool storeItems)
{
    Context& chunk = *handle->top();
    if (storeItems && !chunk.group) {
        if (handle->wants(Action::Property, chunk.cn_Type, chunk.cn_ID))
            if (LONG error = StoreProperty(handle, chunk))
                return error;
        if (handle->wants(Action::Collection, chunk.cn_Type, chunk.cn_ID))
            if (LONG error = StoreCollectionItem(handle, chunk))
                return error;
    }
    return handle->wants(Action::Stop, chunk.cn_Type, chunk.cn_ID) ? 1 : 0;
}

LONG Parse(Handle* handle, LONG control)
{
    for (;;) {
        LONG event = Step(handle);
        if (event == 0) {
            LONG entry = OnEntry(handle, control != IFFPARSE_RAWSTEP);
            if (entry < 0)
                return entry;
            if (control != IFFPARSE_SCAN || entry == 1)
                return 0;
            continue;
        }
        if (event == IFFERR_EOC) {
            const Context& chunk = *handle->top();
            if (control != IFFPARSE_SCAN || handle->wants(Action::StopOnExit, chunk.cn_Type, chunk.cn_ID))
                return IFFERR_EOC;
            continue;
        }
        return event;
    }
}

}  // namespace

LONG ReadWholeChunk(Handle* handle, std::vector<UBYTE>& data)
{
    constexpr LONG Piece = 65536;
    Context& chunk = *handle->top();
    while (chunk.cn_Scan < chunk.cn_Size) {
        LONG piece = std::min(Piece, chunk.cn_Size - chunk.cn_Scan);
        size_t start = data.size();
        data.resize(start + static_cast<size_t>(piece));
        LONG got = ReadChunkBytes(handle, data.data() + start, piece);
        if (got != piece)
            return got < 0 ? got : IFFERR_READ;
    }
    return 0;
}

}  // namespace platform::iff

using platform::iff::HandleOf;

LONG ParseIFF(struct IFFHandle* iff, LONG control)
{
    if (!iff)
        return IFFERR_SYNTAX;
    auto* handle = HandleOf(iff);
    if (!handle->open || handle->writing)
        return IFFERR_SYNTAX;
    if (control < IFFPARSE_SCAN || control > IFFPARSE_RAWSTEP)
        return IFFERR_SYNTAX;
    if (handle->failure)
        return handle->failure;
    LONG result = platform::iff::Parse(handle, control);
    if (result < 0 && result != IFFERR_EOC)
        handle->failure = result;
    return result;
}

LONG ReadChunkBytes(struct IFFHandle* iff, APTR buffer, LONG numBytes)
{
    if (!iff)
        return IFFERR_SYNTAX;
    auto* handle = HandleOf(iff);
    platform::iff::Context* chunk = handle->top();
    if (!handle->open || handle->writing || !chunk)
        return IFFERR_SYNTAX;
    if (handle->leavePending || numBytes <= 0)
        return 0;
    LONG wanted = std::min(numBytes, platform::iff::Remaining(*chunk));
    if (wanted == 0)
        return 0;
    LONG got = handle->stream.read(buffer, wanted);
    if (got <= 0) {
        // The stream ended inside the chunk: the parse cannot go on either.
        handle->failure = IFFERR_READ;
        return IFFERR_READ;
    }
    chunk->cn_Scan += got;
    return got;
}

LONG ReadChunkRecords(struct IFFHandle* iff, APTR buffer, LONG recordSize, LONG numRecords)
{
    if (!iff || recordSize <= 0 || numRecords <= 0)
        return 0;
    const platform::iff::Context* chunk = HandleOf(iff)->top();
    if (!chunk)
        return IFFERR_SYNTAX;
    LONG whole = std::min<LONG>(numRecords, platform::iff::Remaining(*chunk) / recordSize);
    LONG got = ReadChunkBytes(iff, buffer, whole * recordSize);
    return got < 0 ? got : got / recordSize;
}
