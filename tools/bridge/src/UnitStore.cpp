#include "UnitStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace bridge {
namespace {

constexpr std::size_t FormHeader = 12;  // FORM, size, type
constexpr std::size_t CompareBlock = 64 * 1024;

std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool StartsLikeAFile(std::span<const std::uint8_t> bytes)
{
    const std::string_view start = AsText(bytes.first(std::min<std::size_t>(bytes.size(), 4)));
    return start == "FORM" || start == "LIST" || start == "CAT " || clip::LooksLikePng(bytes);
}

}  // namespace

std::unique_ptr<UnitStore> UnitStore::Open(unsigned unit, std::string& error)
{
    if (unit > clip::HighestUnit || !clip::CurrentClipId(static_cast<int>(unit))) {
        error = "cannot open clipboard unit " + std::to_string(unit);
        return nullptr;
    }
    return std::unique_ptr<UnitStore>(new UnitStore(unit));
}

clip::ClipId UnitStore::CurrentId() const { return clip::CurrentClipId(static_cast<int>(unit)).value_or(0); }

std::optional<UnitHead> UnitStore::Head(std::string& error) const
{
    std::optional<clip::UnitClip> start = clip::ReadUnitStart(static_cast<int>(unit), FormHeader, error);
    if (!start)
        return std::nullopt;
    if (start->bytes.empty())
        return UnitHead{ClipKind::Empty, start->clipId};
    const ClipKind kind = clip::IsTextClip(start->bytes)      ? ClipKind::Text
                          : clip::IsPictureClip(start->bytes) ? ClipKind::Picture
                                                              : ClipKind::Other;
    return UnitHead{kind, start->clipId};
}

std::unique_ptr<MemoryFile> UnitStore::Export(clip::PasteFormat format, std::uint64_t maxBytes,
                                              std::string& error) const
{
    std::unique_ptr<MemoryFile> file = MemoryFile::Create(error, maxBytes);
    if (!file)
        return nullptr;
    clip::TransferReport report;
    if (!clip::ReadUnitToOutput(static_cast<int>(unit), file->Descriptor(), format, {maxBytes}, report)) {
        // Only the limit of the memory file refuses a write with EPERM.
        error = errno == EPERM ? "it is larger than " + std::to_string(maxBytes) + " bytes" : report.message;
        return nullptr;
    }
    if (!file->Map()) {
        error = std::string("cannot map the clip: ") + std::strerror(errno);
        return nullptr;
    }
    return file;
}

bool UnitStore::Holds(clip::PasteFormat format, std::span<const std::uint8_t> bytes) const
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // The reader drains the pipe to its end, so the export never writes into
    // a closed pipe.
    bool same = true;
    std::size_t compared = 0;
    std::thread reader([&] {
        std::vector<std::uint8_t> block(CompareBlock);
        for (;;) {
            const ssize_t got = read(ends[0], block.data(), block.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                same = same && got == 0;
                break;
            }
            const auto length = std::size_t(got);
            same = same && compared + length <= bytes.size() &&
                   std::memcmp(bytes.data() + compared, block.data(), length) == 0;
            compared += length;
        }
    });
    clip::TransferReport report;
    const bool exported = clip::ReadUnitToOutput(static_cast<int>(unit), ends[1], format, {}, report).has_value();
    close(ends[1]);
    reader.join();
    close(ends[0]);
    return exported && same && compared == bytes.size();
}

clip::ClipId UnitStore::Write(std::span<const std::uint8_t> clip, std::string& error) const
{
    return clip::WriteUnit(static_cast<int>(unit), clip, error).value_or(0);
}

clip::ClipId UnitStore::InsertBelow(std::span<const std::uint8_t> clip, clip::ClipId replacing,
                                    std::string& error) const
{
    return clip::InsertUnit(static_cast<int>(unit) + 1, clip, replacing, error).value_or(0);
}

clip::ClipId UnitStore::WriteText(const MemoryFile& text, std::string& error) const
{
    // The stream transfer takes what starts like an IFF file or a PNG for
    // one; such a text is converted whole.
    if (StartsLikeAFile(text.Data()))
        return Write(clip::TextClipFromUtf8(AsText(text.Data())), error);
    clip::TransferReport report;
    std::optional<clip::ClipId> id = clip::WriteUnitFromInput(static_cast<int>(unit), text.Rewound(), {}, report);
    if (!id)
        error = report.message;
    return id.value_or(0);
}

}  // namespace bridge
