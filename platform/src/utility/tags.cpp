// Tag list traversal for every library that takes tag lists.
#include "platform/utility.h"

// Walks tag lists and resolves the control tags, so that callers see ordinary items only.
// NextTagItem moves the caller's cursor past the item it returns and nulls it at the end of the
// list; FindTagItem and GetTagData are built on it.
struct TagItem* NextTagItem(struct TagItem** cursor)
{
    if (!cursor || !*cursor)
        return nullptr;
    for (;;) {
        struct TagItem* item = *cursor;
        switch (item->ti_Tag) {
        case TAG_DONE:
            *cursor = nullptr;
            return nullptr;
        case TAG_MORE:
            *cursor = reinterpret_cast<struct TagItem*>(item->ti_Data);
            if (!*cursor)
                return nullptr;
            continue;
        case TAG_IGNORE:
            *cursor = item + 1;
            continue;
        // Passes this item and the ti_Data items after it: a value of 2 moves the cursor on by 3.
        case TAG_SKIP:
            *cursor = item + 1 + item->ti_Data;
            continue;
        default:
            *cursor = item + 1;
            return item;
        }
    }
}

struct TagItem* FindTagItem(Tag tag, const struct TagItem* list)
{
    // Only the local cursor moves; the list itself is not written.
    struct TagItem* cursor = const_cast<struct TagItem*>(list);
    while (struct TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag == tag)
            return item;
    }
    return nullptr;
}

TAG_DATA GetTagData(Tag tag, TAG_DATA defaultValue, const struct TagItem* list)
{
    const struct TagItem* item = FindTagItem(tag, list);
    return item ? item->ti_Data : defaultValue;
}
