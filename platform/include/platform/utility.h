// utility: tag lists, the (id, value) pairs that configure most calls.
#pragma once

#include "platform/types.h"

typedef ULONG Tag;

struct TagItem {
    Tag ti_Tag;
    TAG_DATA ti_Data;
};

#define TAG_DONE 0UL
#define TAG_END 0UL
#define TAG_IGNORE 1UL
#define TAG_MORE 2UL
#define TAG_SKIP 3UL
#define TAG_USER 0x80000000UL

// Steps through a tag list, following TAG_MORE and passing over TAG_IGNORE
// and TAG_SKIP; returns null at the end.
struct TagItem* NextTagItem(struct TagItem** cursor);
// The first item with that tag, or null.
struct TagItem* FindTagItem(Tag tag, const struct TagItem* list);
// The value of that tag, or defaultValue when it is absent.
TAG_DATA GetTagData(Tag tag, TAG_DATA defaultValue, const struct TagItem* list);
