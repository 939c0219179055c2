/*
 * Walks the nested groups of an IFF file as bytes arrive in pieces of any length, keeping only a
 * partial header, a stack of group ends and a few positions. Feed either jumps over chunk data up
 * to skipTo_ or gathers a header byte by byte for Interpret, which opens a group or sets the next
 * skip. Groups that have ended are closed before a new header begins. The first damage stops the
 * walk, and Finish must follow the last Feed to give the verdict.
 */
#include "IffChecker.h"

#include "IffFile.h"

#include <algorithm>

namespace clip {

namespace {

constexpr std::size_t ChunkHeader = 8;
constexpr std::size_t GroupHeader = 12;

bool IsGroupId(std::uint32_t id)
{
    return id == view::MakeId("FORM") || id == view::MakeId("LIST") || id == view::MakeId("CAT ") ||
           id == view::MakeId("PROP");
}

bool IsChunkId(std::uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto character = std::uint8_t(id >> shift);
        if (character < 0x20 || character > 0x7E)
            return false;
    }
    return (id >> 24) != ' ';
}

// Upper-case letters, digits and trailing spaces; four spaces only as the
// contents of a LIST or CAT of mixed types.
bool IsFormType(std::uint32_t type, bool mixedAllowed)
{
    if (type == view::MakeId("    "))
        return mixedAllowed;
    // Once a space is seen only spaces may follow: "PBM " passes, "P BM" does not.
    bool spaces = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto character = char(type >> shift);
        const bool letter = (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9');
        if (character == ' ')
            spaces = true;
        else if (!letter || spaces)
            return false;
    }
    // A group ID such as "FORM" is all capitals and would pass the loop, so it is ruled out here.
    return !IsGroupId(type);
}

}  // namespace

bool IffChecker::LooksLikeIff(Bytes start)
{
    if (start.size() < GroupHeader)
        return false;
    const std::uint32_t id = view::ReadBigEndian32(start, 0);
    const bool group = id == view::MakeId("FORM") || id == view::MakeId("LIST") || id == view::MakeId("CAT ");
    return group && IsFormType(view::ReadBigEndian32(start, 8), id != view::MakeId("FORM"));
}

void IffChecker::Damaged(std::string sentence)
{
    if (damage_.empty())
        damage_ = std::move(sentence);
}

std::size_t IffChecker::Feed(Bytes bytes)
{
    std::size_t used = 0;
    while (used < bytes.size() && !ended_ && damage_.empty()) {
        if (position_ < skipTo_) {
            const std::size_t take = std::size_t(std::min<std::uint64_t>(bytes.size() - used, skipTo_ - position_));
            position_ += take;
            used += take;
            continue;
        }
        if (header_.empty()) {
            if (!CloseGroups())
                break;
            // Closing an odd group may have left a pad byte to skip before the next header.
            if (position_ < skipTo_)
                continue;
        }
        header_.push_back(bytes[used++]);
        ++position_;
        // The header's length is known only once its ID is in: 12 bytes for a group, whose type
        // follows the size, else 8.
        const bool group = header_.size() >= 4 && IsGroupId(view::ReadBigEndian32(header_, 0));
        if (header_.size() == (group ? GroupHeader : ChunkHeader))
            Interpret();
    }
    // The outer pad byte is optional and taken once, even when it arrives in a later call.
    if (ended_ && padAllowed_ && used < bytes.size()) {
        padAllowed_ = false;
        ++position_;
        ++used;
    }
    return used;
}

// Leaves every group that ends here; false when the outer one has ended.
bool IffChecker::CloseGroups()
{
    // Several nested groups can end at the same byte, hence the loop.
    while (started_ && !groups_.empty() && position_ >= groups_.back().end) {
        const Group group = groups_.back();
        groups_.pop_back();
        if (groups_.empty()) {
            ended_ = true;
            padAllowed_ = group.odd;
            return false;
        }
        // Capped at the parent's end, so a pad byte missing there is not damage.
        if (group.odd)
            skipTo_ = std::min(position_ + 1, groups_.back().end);
        if (position_ < skipTo_)
            return true;
    }
    // The loop has left position_ before this end, so the unsigned subtraction cannot wrap.
    if (started_ && groups_.back().end - position_ < ChunkHeader)
        Damaged("a chunk header is cut short at byte " + std::to_string(position_));
    return damage_.empty();
}

void IffChecker::Interpret()
{
    const std::uint32_t id = view::ReadBigEndian32(header_, 0);
    const std::uint32_t size = view::ReadBigEndian32(header_, 4);
    const std::uint64_t start = position_ - header_.size();
    if (!started_) {
        declared_ = std::uint64_t(size) + ChunkHeader;
        if (header_.size() != GroupHeader || id == view::MakeId("PROP") ||
            !IsFormType(view::ReadBigEndian32(header_, 8), id != view::MakeId("FORM")))
            Damaged("the file does not begin with a FORM, LIST or CAT and a form type");
    } else if (!IsChunkId(id)) {
        Damaged("a chunk at byte " + std::to_string(start) + " has no valid ID");
    }
    if (damage_.empty() && header_.size() == GroupHeader)
        OpenGroup(size, start);
    else if (damage_.empty()) {
        // Computed in 64 bits, so a huge size cannot wrap. A chunk at byte 12 with size 3 ends at
        // 23, and its pad moves skipTo_ to 24 if the group reaches that far.
        const std::uint64_t end = start + ChunkHeader + size;
        if (end > groups_.back().end)
            Damaged("chunk " + view::IdText(id) + " at byte " + std::to_string(start) +
                    " runs past the end of its group");
        skipTo_ = std::min(end + (size & 1), groups_.back().end);
    }
    header_.clear();
}

void IffChecker::OpenGroup(std::uint32_t size, std::uint64_t start)
{
    // The size counts the four type bytes already read: a FORM at 0 with size 16 ends at 24.
    const std::uint64_t end = start + ChunkHeader + size;
    if (size < 4)
        Damaged("a group at byte " + std::to_string(start) + " is too small to hold its type");
    else if (started_ && end > groups_.back().end)
        Damaged("a group at byte " + std::to_string(start) + " runs past the end of its parent");
    groups_.push_back({end, (size & 1) != 0});
    started_ = true;
}

bool IffChecker::Finish()
{
    if (damage_.empty() && !ended_) {
        // Input that stops exactly at the outer group's end leaves Feed no byte with which to
        // close it, so it is closed here. A partial header means the file was cut short.
        if (header_.empty() && started_)
            CloseGroups();
        if (!ended_)
            Damaged("the IFF file ends early: it should hold " + std::to_string(declared_) + " bytes, it has " +
                    std::to_string(position_));
    }
    return damage_.empty();
}

std::optional<std::size_t> WholeIffLength(Bytes bytes, std::string& damage)
{
    IffChecker checker;
    // Less than the input's size when other bytes follow the outer group and its pad.
    const std::size_t length = checker.Feed(bytes);
    if (checker.Finish())
        return length;
    damage = checker.Damage();
    return std::nullopt;
}

}  // namespace clip
