#include "ClipTransfer.h"

#include "ClipFuncs.h"
#include "Text.h"

#include <cstring>
#include <vector>

namespace ed {

namespace {

std::string UnitText(long unit) { return "clipboard unit " + std::to_string(unit); }

// Closes the unit handle on every way out.
class UnitHandle {
public:
    explicit UnitHandle(long unit) : handle_(CBOpen(LONG(unit))) {}
    ~UnitHandle() { CBClose(handle_); }
    UnitHandle(const UnitHandle&) = delete;
    UnitHandle& operator=(const UnitHandle&) = delete;

    IOClipReq* Get() const { return handle_; }

private:
    IOClipReq* handle_;
};

// A clip shorter than its chunk sizes leaves zeros; the text ends there.
view::Bytes TextOf(const UBYTE* block, ULONG length)
{
    const auto* end = static_cast<const UBYTE*>(std::memchr(block, 0, length));
    return view::Bytes(block, end ? std::size_t(end - block) : std::size_t(length));
}

}  // namespace

bool CopyToClip(long unit, const std::string& text, std::string& error)
{
    UnitHandle handle(unit);
    if (!handle.Get()) {
        error = "cannot open " + UnitText(unit);
        return false;
    }
    const std::string clipText = view::ToAmigaText(text);
    if (CBWriteFTXT(handle.Get(), clipText.c_str()) != 1) {
        error = "cannot write the text to " + UnitText(unit);
        return false;
    }
    return true;
}

std::optional<std::string> PasteFromClip(long unit, std::string& error)
{
    UnitHandle handle(unit);
    if (!handle.Get()) {
        error = "cannot open " + UnitText(unit);
        return std::nullopt;
    }
    if (CBQueryFTXT(handle.Get()) != 1) {
        error = UnitText(unit) + " holds no text";
        return std::nullopt;
    }
    // A text in one chunk, as most clips hold it, is converted from the
    // block itself; only texts in several chunks are joined first.
    std::vector<std::uint8_t> characters;
    UBYTE* first = nullptr;
    view::Bytes firstText;
    ULONG length = 0;
    while (UBYTE* block = CBReadCHRSLength(handle.Get(), &length)) {
        const view::Bytes text = TextOf(block, length);
        if (!first) {
            first = block;
            firstText = text;
            continue;
        }
        if (characters.empty())
            characters.assign(firstText.begin(), firstText.end());
        characters.insert(characters.end(), text.begin(), text.end());
        CBFreeBuf(block);
    }
    std::string text = characters.empty() ? view::ChrsText(firstText) : view::ChrsText(characters);
    CBFreeBuf(first);
    return text;
}

}  // namespace ed
