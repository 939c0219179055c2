// iffparse handles: allocation, choosing the stream, opening and closing a
// read or a write, and the stack of open chunks.
#include "iffparse/internal.h"

#include <algorithm>
#include <new>

namespace platform::iff {

// Manages the life of a handle and the rules for chunk identifiers. A client allocates a handle,
// sets iff_Stream and picks the stream kind with InitIFFasDOS or InitIFFasClip; only then can
// OpenIFF succeed, and CloseIFF makes the handle ready to be opened again. In between, push and
// pop keep the stack of open chunks, with iff_Depth following its size, and CurrentChunk and
// ParentChunk show it to the client.
bool IsGroupID(LONG id)
{
    return id == static_cast<LONG>(ID_FORM) || id == static_cast<LONG>(ID_LIST) || id == static_cast<LONG>(ID_CAT) ||
           id == static_cast<LONG>(ID_PROP);
}

Context* Handle::push(LONG id, LONG type, LONG size, bool group)
{
    auto context = std::make_unique<Context>();
    // Linked before the push, while top() is still the parent. ParentChunk reads the link back as
    // a ContextNode, so that base must stay at the very start of Context.
    context->cn_Node.mln_Succ = reinterpret_cast<MinNode*>(top());
    context->cn_ID = id;
    context->cn_Type = type;
    context->cn_Size = size;
    // A group's size includes its four type bytes, so a FORM of size 12 starts with 8 left.
    context->cn_Scan = group ? 4 : 0;
    context->group = group;
    stack.push_back(std::move(context));
    iff_Depth = static_cast<LONG>(stack.size());
    return stack.back().get();
}

// Destroys the context with the properties and collection items it stores; the stack must not be
// empty.
void Handle::pop()
{
    stack.pop_back();
    iff_Depth = static_cast<LONG>(stack.size());
}

// Leaves stream and requests alone, so both survive closing and opening again.
void Handle::reset()
{
    stack.clear();
    iff_Depth = 0;
    open = false;
    writing = false;
    leavePending = false;
    entered = false;
    failure = 0;
    completed = false;
    writeFailed = false;
}

bool Handle::wants(Action action, LONG type, LONG id) const
{
    return std::any_of(requests.begin(), requests.end(), [&](const Request& request) {
        return request.action == action && request.type == type && request.id == id;
    });
}

}  // namespace platform::iff

using platform::iff::HandleOf;

struct IFFHandle* AllocIFF(void) { return new (std::nothrow) platform::iff::Handle(); }

void FreeIFF(struct IFFHandle* iff)
{
    if (!iff)
        return;
    CloseIFF(iff);
    delete HandleOf(iff);
}

void InitIFFasDOS(struct IFFHandle* iff)
{
    auto* handle = HandleOf(iff);
    // Takes iff_Stream as it is now; a later change needs another call.
    handle->stream = {platform::iff::StreamKind::Dos, iff->iff_Stream};
    iff->iff_Flags = (iff->iff_Flags & IFFF_RWBITS) | IFFF_FSEEK | IFFF_RSEEK;
}

void InitIFFasClip(struct IFFHandle* iff)
{
    auto* handle = HandleOf(iff);
    handle->stream = {platform::iff::StreamKind::Clip, iff->iff_Stream};
    iff->iff_Flags = (iff->iff_Flags & IFFF_RWBITS) | IFFF_FSEEK | IFFF_RSEEK;
}

LONG OpenIFF(struct IFFHandle* iff, LONG rwMode)
{
    if (!iff)
        return IFFERR_NOHOOK;
    auto* handle = HandleOf(iff);
    if (handle->open)
        return IFFERR_SYNTAX;
    if (handle->stream.kind == platform::iff::StreamKind::None || !handle->stream.target)
        return IFFERR_NOHOOK;
    // Has to come before the assignments below, since it clears both flags.
    handle->reset();
    handle->open = true;
    handle->writing = (rwMode & IFFF_RWBITS) == IFFF_WRITE;
    iff->iff_Flags = (iff->iff_Flags & ~IFFF_RWBITS) | (handle->writing ? IFFF_WRITE : IFFF_READ);
    handle->stream.start(handle->writing);
    return 0;
}

void CloseIFF(struct IFFHandle* iff)
{
    if (!iff)
        return;
    auto* handle = HandleOf(iff);
    if (!handle->open)
        return;
    // Worked out before reset() clears what it rests on; a write left with an open chunk or a
    // failed write is not published.
    bool complete = handle->completed && handle->stack.empty() && !handle->writeFailed;
    handle->stream.finish(handle->writing, complete);
    handle->reset();
}

struct ContextNode* CurrentChunk(const struct IFFHandle* iff) { return iff ? HandleOf(iff)->top() : nullptr; }

struct ContextNode* ParentChunk(const struct ContextNode* contextNode)
{
    return contextNode ? reinterpret_cast<ContextNode*>(contextNode->cn_Node.mln_Succ) : nullptr;
}

LONG GoodID(LONG id)
{
    auto value = static_cast<ULONG>(id);
    if ((value >> 24) == ' ')
        return FALSE;
    for (int shift = 24; shift >= 0; shift -= 8) {
        ULONG character = (value >> shift) & 0xff;
        if (character < 0x20 || character > 0x7e)
            return FALSE;
    }
    return TRUE;
}

// Capitals and digits, with spaces only at the end: "AB  " passes, "A B " fails at the B. GoodID
// has already refused a leading space, so four spaces fail too.
LONG GoodType(LONG type)
{
    if (!GoodID(type) || platform::iff::IsGroupID(type))
        return FALSE;
    auto value = static_cast<ULONG>(type);
    bool spaces = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        ULONG character = (value >> shift) & 0xff;
        if (character == ' ') {
            spaces = true;
            continue;
        }
        bool upperOrDigit = (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9');
        if (spaces || !upperOrDigit)
            return FALSE;
    }
    return TRUE;
}

// The buffer needs room for five bytes, the NUL included.
STRPTR IDtoStr(LONG id, STRPTR buffer)
{
    auto value = static_cast<ULONG>(id);
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    buffer[4] = '\0';
    return buffer;
}
