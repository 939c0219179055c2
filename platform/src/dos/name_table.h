// A table of AmigaDOS names (assigns, command aliases): names match without
// regard to case, as everywhere in AmigaDOS.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>

namespace platform {

inline std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// Whether two AmigaDOS names are the same, case ignored.
inline bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

template <typename Value>
class NameTable {
public:
    void set(std::string_view name, Value value) { entries[UpperCase(name)] = std::move(value); }
    const Value* find(std::string_view name) const
    {
        auto entry = entries.find(UpperCase(name));
        return entry == entries.end() ? nullptr : &entry->second;
    }

private:
    std::map<std::string, Value> entries;
};

}  // namespace platform
