#include "Text.h"

#include <platform/codeset.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace view {

namespace {

constexpr char32_t Escape = 0x1B;
constexpr char32_t ControlSequenceIntroducer = 0x9B;
constexpr char32_t StringTerminator = 0x9C;

// Decodes a UTF-8 sequence at position; 0 bytes used when it is not valid.
std::size_t DecodeUtf8(Bytes bytes, std::size_t position, char32_t& code)
{
    return platform::DecodeUtf8(bytes.subspan(position), code);
}

// The characters of a text, decoded where they stand: as UTF-8 or as
// Latin-1. Nothing is copied, so a text of any size costs no more than its
// result. A byte that does not belong to valid UTF-8 is read as Latin-1 and
// remembered, so that a text taken as UTF-8 before all of it was seen can be
// decoded again.
class CharacterReader {
public:
    explicit CharacterReader(Bytes bytes) : CharacterReader(bytes, IsUtf8(bytes)) {}
    CharacterReader(Bytes bytes, bool utf8) : bytes_(bytes), utf8_(utf8) {}

    std::size_t size() const { return bytes_.size(); }

    // The character at position, with next set just past it.
    char32_t At(std::size_t position, std::size_t& next) const
    {
        char32_t code = bytes_[position];
        std::size_t used = 1;
        if (utf8_ && (used = DecodeUtf8(bytes_, position, code)) == 0) {
            notUtf8_ = true;
            code = bytes_[position];
            used = 1;
        }
        next = position + used;
        return code;
    }

    char32_t At(std::size_t position) const
    {
        std::size_t next = 0;
        return At(position, next);
    }

    // True once a byte read as UTF-8 turned out not to be.
    bool NotUtf8() const { return notUtf8_; }

private:
    Bytes bytes_;
    bool utf8_;
    mutable bool notUtf8_ = false;
};

using platform::AppendUtf8;

// Position just past the control sequence starting at position (FTXT rules).
std::size_t SkipControl(const CharacterReader& text, std::size_t position)
{
    char32_t code = text.At(position, position);
    if (code == Escape && position < text.size() && text.At(position) == '[') {
        code = ControlSequenceIntroducer;  // ESC [ is the 7-bit form of CSI
        text.At(position, position);
    }
    const auto within = [&](char32_t low, char32_t high) {
        if (position >= text.size())
            return false;
        const char32_t next = text.At(position);
        return next >= low && next <= high;
    };
    const auto step = [&] { text.At(position, position); };
    if (code == Escape || code == ControlSequenceIntroducer) {
        const char32_t lastIntermediate = code == Escape ? 0x2F : 0x3F;
        while (within(0x20, lastIntermediate))
            step();
        if (within(code == Escape ? 0x30 : 0x40, 0x7E))
            step();
    } else if (code == 0x8E || code == 0x8F) {
        if (position < text.size())
            step();
    } else if (code == 0x90 || code == 0x9D || code == 0x9E || code == 0x9F) {
        while (position < text.size() && text.At(position, position) != StringTerminator) {
        }
    }
    return position;
}

bool IsFtxtControl(char32_t code)
{
    return (code < 0x20 && code != '\n' && code != '\t') || code == 0x7F || (code >= 0x80 && code < 0xA0);
}

// Appends the text from position on in UTF-8, up to the first character
// boundary at or after end, without what dropped leaves out: it answers,
// for the character code at position (next just past it), where the text
// goes on, or position itself to keep the character. Returns where it stopped.
template <typename Dropped>
std::size_t Reencode(const CharacterReader& text, std::size_t position, std::size_t end, Dropped dropped,
                     std::string& out)
{
    while (position < end) {
        std::size_t next = 0;
        const char32_t code = text.At(position, next);
        const std::size_t goOn = dropped(text, position, code, next);
        if (goOn == position) {
            AppendUtf8(out, code);
            position = next;
        } else {
            position = goOn;
        }
    }
    return position;
}

// What FTXT leaves out: its control sequences.
constexpr auto FtxtControls = [](const CharacterReader& text, std::size_t position, char32_t code, std::size_t) {
    return IsFtxtControl(code) ? SkipControl(text, position) : position;
};

// What a plain text leaves out: the carriage return of each CR LF pair.
constexpr auto PairedReturns = [](const CharacterReader& text, std::size_t position, char32_t code, std::size_t next) {
    const bool lineEndPair = code == '\r' && next < text.size() && text.At(next) == '\n';
    return lineEndPair ? next : position;
};

template <typename Dropped>
std::string Reencoded(Bytes bytes, Dropped dropped)
{
    const CharacterReader text(bytes);
    std::string out;
    out.reserve(bytes.size());
    Reencode(text, 0, text.size(), dropped, out);
    return out;
}

constexpr std::uint32_t ID_FTXT = MakeId("FTXT");
constexpr std::uint32_t ID_CHRS = MakeId("CHRS");

}  // namespace

bool IsUtf8(Bytes bytes) { return platform::IsValidUtf8(bytes); }

std::string ToUtf8(Bytes bytes) { return Reencoded(bytes, PairedReturns); }

std::string ToAmigaText(const std::string& utf8) { return platform::Utf8ToLatin1(utf8).value_or(utf8); }

bool HasFtxt(const IffFile& file)
{
    return std::any_of(file.forms.begin(), file.forms.end(), [](const IffForm& form) { return form.type == ID_FTXT; });
}

bool HasUtf8Text(const IffFile& file)
{
    return std::any_of(file.forms.begin(), file.forms.end(),
                       [](const IffForm& form) { return form.type == ID_FTXT && form.Find(MakeId("UTF8")); });
}

Bytes FtxtCharacters(const IffFile& file, std::vector<std::uint8_t>& storage)
{
    // Sequences may not be split across chunks, but the encoding is decided
    // once for the whole text so that one stray byte does not mix the two.
    // A text in one chunk, as most clips hold it, is read where it stands.
    std::vector<Bytes> pieces;
    for (const IffForm& form : file.forms) {
        if (form.type != ID_FTXT)
            continue;
        for (const IffChunk& chunk : form.chunks)
            if (chunk.id == ID_CHRS)
                pieces.push_back(chunk.data);
    }
    if (pieces.size() == 1)
        return pieces.front();
    storage.clear();
    for (Bytes piece : pieces)
        storage.insert(storage.end(), piece.begin(), piece.end());
    return storage;
}

std::string FtxtText(const IffFile& file)
{
    std::vector<std::uint8_t> storage;
    return ChrsText(FtxtCharacters(file, storage));
}

std::string ChrsText(Bytes characters) { return Reencoded(characters, FtxtControls); }

TextDecoder::Piece TextDecoder::Next(std::size_t size)
{
    Piece piece;
    const CharacterReader text(text_, utf8_);
    const std::size_t end = position_ + std::min(size, text_.size() - position_);
    piece.text.reserve(end - position_);
    const std::size_t reached = kind_ == Kind::Formatted ? Reencode(text, position_, end, FtxtControls, piece.text)
                                                         : Reencode(text, position_, end, PairedReturns, piece.text);
    if (text.NotUtf8()) {
        const bool given = position_ > 0;
        utf8_ = false;
        position_ = 0;
        piece = Next(size);
        piece.startsOver = given;
        return piece;
    }
    position_ = reached;
    return piece;
}

bool LooksBinary(Bytes bytes)
{
    const std::size_t sample = std::min<std::size_t>(bytes.size(), 8192);
    std::size_t controls = 0;
    for (std::size_t i = 0; i < sample; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0)
            return true;
        if (byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t' && byte != '\f' && byte != 0x1B)
            ++controls;
    }
    return controls * 10 > sample;
}

std::string HexLine(Bytes bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const std::size_t count = bytes.size();
    std::string line(4 * count, ' ');
    std::size_t position = 0;
    for (std::size_t i = 0; i < count; ++i) {
        line[position++] = digits[bytes[i] >> 4];
        line[position++] = digits[bytes[i] & 0x0F];
        if (i % 4 == 3)
            ++position;
    }
    for (std::size_t i = 0; i < count; ++i)
        line[position++] = (bytes[i] >= 0x20 && bytes[i] <= 0x7E) ? char(bytes[i]) : '.';
    return line;
}

std::string HexDump(Bytes bytes)
{
    std::string dump;
    dump.reserve(bytes.size() / 16 * 75 + 80);
    for (std::size_t offset = 0; offset < bytes.size(); offset += 16) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%08zX  ", offset);
        dump += prefix;
        dump += HexLine(bytes.subspan(offset, std::min<std::size_t>(16, bytes.size() - offset)));
        dump += '\n';
    }
    return dump;
}

}  // namespace view
