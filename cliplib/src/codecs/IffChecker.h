// Checks the structure of an IFF file while its bytes stream past: chunk
// IDs, sizes that stay inside their groups, and an outer FORM, LIST or CAT
// that is complete. Memory stays the same whatever the file's length.
#pragma once

#include "clip/Conversions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace clip {

class IffChecker {
public:
    // True when the first 12 bytes are a group ID and a form type, which is
    // how an IFF file begins; such an input must then be a sound IFF file.
    static bool LooksLikeIff(Bytes start);

    // Takes the next bytes: the count of them that belong to the file, fewer
    // once the outer group has ended (with its pad byte, if any).
    std::size_t Feed(Bytes bytes);
    // Call at the end of the input: false when the file is damaged or cut short.
    bool Finish();

    // How many of the next bytes lie inside chunk data, which the checker
    // does not look at: a reader may pass them to Skip instead of Feed.
    std::uint64_t Skippable() const { return skipTo_ > position_ ? skipTo_ - position_ : 0; }
    void Skip(std::uint64_t count) { position_ += std::min(count, Skippable()); }
    // True once the outer group has ended or damage was found: no byte more matters.
    bool Done() const { return ended_ || !damage_.empty(); }

    const std::string& Damage() const { return damage_; }
    std::uint64_t Length() const { return position_; }

private:
    struct Group {
        std::uint64_t end;
        bool odd;
    };

    void Interpret();
    void OpenGroup(std::uint32_t size, std::uint64_t start);
    bool CloseGroups();
    void Damaged(std::string sentence);

    std::uint64_t position_ = 0;
    std::uint64_t skipTo_ = 0;
    std::vector<std::uint8_t> header_;
    std::vector<Group> groups_;
    bool started_ = false;
    bool ended_ = false;
    bool padAllowed_ = false;
    std::uint64_t declared_ = 0;
    std::string damage_;
};

}  // namespace clip
