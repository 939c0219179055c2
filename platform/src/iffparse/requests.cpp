// iffparse requests: the chunks ParseIFF stops at or keeps for the client,
// and the properties and collections found in the current scope.
#include "iffparse/internal.h"

namespace platform::iff {
namespace {

// Stop, property and collection requests all go into one list on the handle, as records of action,
// type and ID; the public functions differ only in the action they pass and in taking one pair or
// an array. A pair the handle already wants for that action adds no record and still returns 0.
// FindProp and FindCollection search what the contexts on the handle's stack have stored. The
// items they return stay owned by the smart pointers there.
LONG Add(IFFHandle* iff, Action action, LONG type, LONG id)
{
    if (!iff)
        return IFFERR_NOMEM;
    auto* handle = HandleOf(iff);
    if (!handle->wants(action, type, id))
        handle->requests.push_back({action, type, id});
    return 0;
}

LONG AddPairs(IFFHandle* iff, Action action, const LONG* pairs, LONG count)
{
    // Pairs lie flat as type, ID, type, ID, so pair 1 is read from pairs[2] and pairs[3]. The
    // first error ends the loop, and pairs added before it stay requested.
    for (LONG i = 0; i < count; ++i)
        if (LONG error = Add(iff, action, pairs[2 * i], pairs[2 * i + 1]))
            return error;
    return 0;
}

}  // namespace
}  // namespace platform::iff

using platform::iff::Action;
using platform::iff::HandleOf;

LONG StopChunk(struct IFFHandle* iff, LONG type, LONG id) { return platform::iff::Add(iff, Action::Stop, type, id); }

LONG StopChunks(struct IFFHandle* iff, const LONG* propArray, LONG numPairs)
{
    return platform::iff::AddPairs(iff, Action::Stop, propArray, numPairs);
}

LONG StopOnExit(struct IFFHandle* iff, LONG type, LONG id)
{
    return platform::iff::Add(iff, Action::StopOnExit, type, id);
}

LONG PropChunk(struct IFFHandle* iff, LONG type, LONG id)
{
    return platform::iff::Add(iff, Action::Property, type, id);
}

LONG PropChunks(struct IFFHandle* iff, const LONG* propArray, LONG numPairs)
{
    return platform::iff::AddPairs(iff, Action::Property, propArray, numPairs);
}

LONG CollectionChunk(struct IFFHandle* iff, LONG type, LONG id)
{
    return platform::iff::Add(iff, Action::Collection, type, id);
}

struct StoredProperty* FindProp(struct IFFHandle* iff, LONG type, LONG id)
{
    if (!iff)
        return nullptr;
    auto& stack = HandleOf(iff)->stack;
    // The walk starts at the back of the stack, so a match there hides one with the same type and
    // ID nearer the front.
    for (auto context = stack.rbegin(); context != stack.rend(); ++context)
        for (auto& stored : (*context)->properties)
            if (stored->type == type && stored->id == id)
                return stored.get();
    return nullptr;
}

struct CollectionItem* FindCollection(struct IFFHandle* iff, LONG type, LONG id)
{
    if (!iff)
        return nullptr;
    auto& stack = HandleOf(iff)->stack;
    for (auto context = stack.rbegin(); context != stack.rend(); ++context) {
        auto& items = (*context)->collection;
        // Back to front here too: of several matches in one context, the last in its list is
        // returned.
        for (auto item = items.rbegin(); item != items.rend(); ++item)
            if ((*item)->type == type && (*item)->id == id)
                return item->get();
    }
    return nullptr;
}
