// The varargs forms of the tag calls (OpenWindowTags, GT_SetGadgetAttrs, ...)
// gather their (tag, value, ..., TAG_DONE) arguments into a TagItem array on
// the stack and pass it to the tag list form. Values may be integers,
// pointers or enumerators.
#pragma once

#include "platform/utility.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace platform {

template <typename Value>
constexpr TAG_DATA TagValue(Value value)
{
    if constexpr (std::is_pointer_v<Value>)
        return reinterpret_cast<TAG_DATA>(value);
    else if constexpr (std::is_null_pointer_v<Value>)
        return 0;
    else
        return static_cast<TAG_DATA>(value);
}

// Pairs the arguments into tag items; a closing lone TAG_DONE (an odd count)
// becomes the end item, and an end item is always added.
template <typename... Args>
std::array<TagItem, sizeof...(Args) / 2 + 1> TagListOf(Args... args)
{
    const TAG_DATA values[sizeof...(Args) + 1] = {TagValue(args)..., 0};
    std::array<TagItem, sizeof...(Args) / 2 + 1> items{};
    for (std::size_t i = 0; i + 1 < sizeof...(Args) + 1; i += 2)
        items[i / 2] = TagItem{static_cast<Tag>(values[i]), values[i + 1]};
    items.back().ti_Tag = TAG_DONE;
    if constexpr (sizeof...(Args) % 2 == 1)
        items.back().ti_Tag = static_cast<Tag>(values[sizeof...(Args) - 1]);
    return items;
}

}  // namespace platform
