#include "UnitStore.h"

namespace bridge {

std::unique_ptr<UnitStore> UnitStore::Open(unsigned unit, std::string& error)
{
    if (unit > clip::HighestUnit || !clip::CurrentClipId(static_cast<int>(unit))) {
        error = "cannot open clipboard unit " + std::to_string(unit);
        return nullptr;
    }
    return std::unique_ptr<UnitStore>(new UnitStore(unit));
}

clip::ClipId UnitStore::CurrentId() const { return clip::CurrentClipId(static_cast<int>(unit)).value_or(0); }

std::optional<UnitClip> UnitStore::Read(std::uint64_t maxBytes, std::string& error) const
{
    std::optional<UnitClip> clip = clip::ReadUnit(static_cast<int>(unit), maxBytes, error);
    // A read of an empty unit ends at once and carries no clip id of its own.
    if (clip && clip->bytes.empty())
        clip->clipId = CurrentId();
    return clip;
}

clip::ClipId UnitStore::Write(std::span<const std::uint8_t> clip, std::string& error) const
{
    return clip::WriteUnit(static_cast<int>(unit), clip, error).value_or(0);
}

}  // namespace bridge
