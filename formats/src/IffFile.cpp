// The walk keeps a cursor and an end for each open group; a group or chunk
// that claims more bytes than are left is cut at the end of the file and
// marks the file as damaged, so nothing is ever read out of bounds.
#include "IffFile.h"

#include <cstdio>

namespace view {

namespace {

constexpr std::uint32_t ID_FORM = MakeId("FORM");
constexpr std::uint32_t ID_LIST = MakeId("LIST");
constexpr std::uint32_t ID_CAT = MakeId("CAT ");
constexpr std::uint32_t ID_PROP = MakeId("PROP");
constexpr int MaximumNesting = 32;

bool IsGroup(std::uint32_t id) { return id == ID_FORM || id == ID_LIST || id == ID_CAT || id == ID_PROP; }

// Printable ASCII only, and a space may lead only in the all-blank ID; trailing spaces, as in "CAT
// ", pass.
bool IsValidId(std::uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned character = (id >> shift) & 0xFF;
        if (character < 0x20 || character > 0x7E)
            return false;
    }
    return (id >> 24) != ' ' || id == MakeId("    ");
}

std::string OffsetText(std::size_t offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "%zu", offset);
    return text;
}

// Serves one Run, which moves the result out. The chunks it collects are views into the caller's
// bytes, so that buffer must outlive the IffFile.
class Walker {
public:
    explicit Walker(Bytes bytes) : bytes_(bytes) {}

    IffFile Run()
    {
        // Only the group at offset 0 is walked; its header is known to fit because ReadIff checked
        // for 12 bytes.
        WalkGroup(0, bytes_.size(), 0);
        return std::move(file_);
    }

private:
    // Reads the group whose header starts at offset; returns where the next sibling starts.
    std::size_t WalkGroup(std::size_t offset, std::size_t limit, int depth)
    {
        const std::uint32_t id = ReadBigEndian32(bytes_, offset);
        const std::size_t end = ClippedEnd(offset, ReadBigEndian32(bytes_, offset + 4), limit);
        // The type takes four bytes after the 8-byte header, so a group with a size below 4 ends
        // here.
        if (offset + 12 > end) {
            Damage("group at offset " + OffsetText(offset) + " has no type");
            return end;
        }
        const std::uint32_t type = ReadBigEndian32(bytes_, offset + 8);
        // WalkGroup and WalkContents call each other, so this bounds the recursion: depths 0 to 31
        // are walked, a group at depth 32 is skipped.
        if (depth >= MaximumNesting) {
            Damage("groups nested too deeply at offset " + OffsetText(offset));
            return end;
        }
        if (id == ID_FORM) {
            // Pushed before its contents are walked, which puts a parent ahead of the FORMs nested
            // in it.
            file_.forms.push_back({type, {}});
            WalkContents(offset + 12, end, depth, file_.forms.size() - 1);
        } else if (id != ID_PROP) {
            WalkContents(offset + 12, end, depth, std::nullopt);
        }
        // Chunks are padded to an even length. The 8 header bytes do not change the parity, so end
        // - offset is odd exactly when the data length is.
        return end + ((end - offset) & 1);
    }

    // Walks the chunks between cursor and end. The form is passed as an index because a nested
    // FORM may grow file_.forms and move its elements. Without a form, as in LIST and CAT, plain
    // chunks are stepped over and only groups are followed. A return on damage ends this group
    // alone; the caller goes on at the group's end.
    void WalkContents(std::size_t cursor, std::size_t end, int depth, std::optional<std::size_t> form)
    {
        while (cursor < end) {
            if (cursor + 8 > end) {
                Damage("chunk header cut off at offset " + OffsetText(cursor));
                return;
            }
            const std::uint32_t id = ReadBigEndian32(bytes_, cursor);
            if (!IsValidId(id)) {
                Damage("bad chunk ID at offset " + OffsetText(cursor));
                return;
            }
            if (IsGroup(id)) {
                cursor = WalkGroup(cursor, end, depth + 1);
                continue;
            }
            const std::uint32_t size = ReadBigEndian32(bytes_, cursor + 4);
            const std::size_t dataEnd = ClippedEnd(cursor, size, end);
            if (form) {
                // The header check above keeps dataEnd at least 8 past cursor, so the subtraction
                // cannot wrap.
                const bool complete = dataEnd - cursor - 8 == size;
                file_.forms[*form].chunks.push_back({id, bytes_.subspan(cursor + 8, dataEnd - cursor - 8), complete});
            }
            // The pad byte is not part of the size: a chunk at 12 with size 5 ends at 25 and the
            // next starts at 26. The cursor may pass end by one, which stops the loop.
            cursor = dataEnd + (size & 1);
        }
    }

    // The end of a chunk of the given size starting at offset, cut at the limit.
    std::size_t ClippedEnd(std::size_t offset, std::uint32_t size, std::size_t limit)
    {
        // Summed in 64 bits so that a huge size cannot wrap round to a small end. The limit is the
        // end of the enclosing group, so a child never reaches into its parent's siblings.
        const std::uint64_t end = std::uint64_t(offset) + 8 + size;
        if (size >= 0x80000000u || end > limit) {
            Damage(IdText(ReadBigEndian32(bytes_, offset)) + " chunk at offset " + OffsetText(offset) +
                   " runs past the end of the file");
            return limit;
        }
        return std::size_t(end);
    }

    void Damage(const std::string& text)
    {
        // The first damage found is kept, since later ones often follow from it.
        if (file_.damage.empty())
            file_.damage = text;
    }

    Bytes bytes_;
    IffFile file_;
};

}  // namespace

std::string IdText(std::uint32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char character = char((id >> shift) & 0xFF);
        text += (character >= 0x20 && character <= 0x7E) ? character : '?';
    }
    return text;
}

// Gives 0 when fewer than four bytes are left, so callers that must tell this from a stored 0
// check the length themselves.
std::uint32_t ReadBigEndian32(Bytes bytes, std::size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0;
    return std::uint32_t(bytes[offset]) << 24 | std::uint32_t(bytes[offset + 1]) << 16 |
           std::uint32_t(bytes[offset + 2]) << 8 | std::uint32_t(bytes[offset + 3]);
}

std::uint16_t ReadBigEndian16(Bytes bytes, std::size_t offset)
{
    if (offset + 2 > bytes.size())
        return 0;
    return std::uint16_t(bytes[offset] << 8 | bytes[offset + 1]);
}

const IffChunk* IffForm::Find(std::uint32_t id) const
{
    for (const IffChunk& chunk : chunks)
        if (chunk.id == id)
            return &chunk;
    return nullptr;
}

bool LooksLikeIff(Bytes bytes)
{
    const std::uint32_t id = ReadBigEndian32(bytes, 0);
    // 12 bytes are the ID, the size and the type. A PROP is not accepted as the outermost group.
    return bytes.size() >= 12 && (id == ID_FORM || id == ID_LIST || id == ID_CAT);
}

std::optional<IffFile> ReadIff(Bytes bytes)
{
    if (!LooksLikeIff(bytes))
        return std::nullopt;
    return Walker(bytes).Run();
}

}  // namespace view
