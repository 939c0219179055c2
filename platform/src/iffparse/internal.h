// The state behind an IFFHandle: the stream it reads or writes, the stack
// of open chunks with the properties and collections stored in their
// scopes, and the chunk kinds a client asked ParseIFF to act on.
#pragma once

#include "platform/iffparse.h"

#include <memory>
#include <vector>

namespace platform::iff {

enum class StreamKind { None, Dos, Clip };

// The stream of a handle: DOS file or clipboard unit, read and written at
// the current position, moved relative to it.
struct Stream {
    StreamKind kind = StreamKind::None;
    APTR target = nullptr;

    // Bytes delivered (fewer only at the end of the stream), or -1.
    LONG read(APTR buffer, LONG count) const;
    bool write(CONST_APTR buffer, LONG count) const;
    bool seek(LONG distance) const;
    void start(bool writing) const;
    // Ends a use; a clipboard write becomes the unit's clip when publish is set.
    void finish(bool writing, bool publish) const;
};

struct Stored : StoredProperty {
    LONG type = 0;
    LONG id = 0;
    std::vector<UBYTE> data;
};

struct Collected : CollectionItem {
    LONG type = 0;
    LONG id = 0;
    std::vector<UBYTE> data;
};

struct Context : ContextNode {
    bool group = false;
    LONG padSkipped = 0;
    std::vector<std::unique_ptr<Stored>> properties;
    std::vector<std::unique_ptr<Collected>> collection;
};

enum class Action { Stop, StopOnExit, Property, Collection };

struct Request {
    Action action;
    LONG type;
    LONG id;
};

struct Handle : IFFHandle {
    Stream stream;
    bool open = false;
    bool writing = false;
    std::vector<std::unique_ptr<Context>> stack;
    std::vector<Request> requests;

    // Reading: the innermost chunk has ended and leaves on the next step;
    // the outermost group has been entered; an error that ended the parse.
    bool leavePending = false;
    bool entered = false;
    LONG failure = 0;

    // Writing: the outermost group was closed; a write went wrong.
    bool completed = false;
    bool writeFailed = false;

    Context* top() const { return stack.empty() ? nullptr : stack.back().get(); }
    Context* push(LONG id, LONG type, LONG size, bool group);
    void pop();
    void reset();
    bool wants(Action action, LONG type, LONG id) const;
};

inline Handle* HandleOf(IFFHandle* iff) { return static_cast<Handle*>(iff); }
inline const Handle* HandleOf(const IFFHandle* iff) { return static_cast<const Handle*>(iff); }

bool IsGroupID(LONG id);

// Reading a whole chunk's data into a store, growing it as the data arrives
// so that a size the stream cannot back costs no large allocation.
LONG ReadWholeChunk(Handle* handle, std::vector<UBYTE>& data);

}  // namespace platform::iff
