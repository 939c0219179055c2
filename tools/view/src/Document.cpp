/*
 * Decides from a file's bytes how to show it. FindDocument tries IFF first, where a picture goes
 * before exact UTF-8 text and that before formatted text, then AmigaGuide, and last plain text or
 * a hex dump. Texts found this way are mostly left as views into the caller's bytes, which must
 * then outlive the document. MakeDocument goes one step further and calls DecodeText, which turns
 * them into UTF-8 and drops the views.
 */
#include "Document.h"

#include "IffFile.h"
#include "Ilbm.h"
#include "Text.h"
#include "clip/Conversions.h"

namespace view {

namespace {

// Text and hex dumps stop here: nobody reads further, and the dump of a
// large binary would take several times its size.
constexpr std::size_t MaximumShownBytes = std::size_t(4) << 20;

// A text clip that keeps its exact text in a UTF8 chunk is shown from it:
// its CHRS holds only the characters ISO-8859-1 has.
bool TakeExactText(Bytes all, Document& document)
{
    // The reason for a failure stays in this local string: the caller then falls back to the
    // FORM's characters, and an error passed on would make FindDocument give up.
    std::string error;
    const std::optional<std::string> text = clip::Utf8FromTextClip(all, error);
    if (!text)
        return false;
    document.kind = Document::Kind::Text;
    document.joinedCharacters.assign(text->begin(), text->end());
    return true;
}

// An empty result has two meanings that FindDocument tells apart by error: with a message the
// picture could not be decoded, without one nothing here can be shown and the other kinds are
// tried.
std::optional<Document> IffDocument(Bytes all, const IffFile& file, std::string& error)
{
    Document document;
    // The first picture form decides; if it fails to decode, later ones are not tried.
    for (const IffForm& form : file.forms) {
        if (!IsPictureForm(form))
            continue;
        std::optional<Picture> picture = DecodeIlbm(CollectIlbmChunks(form), error);
        if (!picture) {
            if (!file.damage.empty())
                error += " (" + file.damage + ")";
            return std::nullopt;
        }
        document.kind = Document::Kind::Picture;
        document.picture = std::move(*picture);
        document.warning = file.damage;
        return document;
    }
    if (HasUtf8Text(file) && TakeExactText(all, document)) {
        document.warning = file.damage;
        return document;
    }
    if (HasFtxt(file)) {
        document.kind = Document::Kind::FormattedText;
        const Bytes characters = FtxtCharacters(file, document.joinedCharacters);
        // When the characters were joined, fileCharacters stays empty and Characters() builds its
        // view from the vector, so the view stays right after the document is moved.
        if (document.joinedCharacters.empty())
            document.fileCharacters = characters;
        document.warning = file.damage;
        return document;
    }
    return std::nullopt;
}

Document TextDocument(Bytes bytes)
{
    Document document;
    const Bytes shown = bytes.first(std::min(bytes.size(), MaximumShownBytes));
    if (LooksBinary(shown)) {
        document.kind = Document::Kind::HexDump;
        document.text = HexDump(shown);
    } else {
        document.kind = Document::Kind::Text;
        document.fileCharacters = shown;
    }
    // The text is cut only at exactly 4 << 20 bytes, so the shift by 20 gives 4.
    if (shown.size() < bytes.size())
        document.warning = "only the first " + std::to_string(shown.size() >> 20) + " MiB of the file are shown";
    return document;
}

}  // namespace

void Document::DecodeText()
{
    if (kind != Kind::FormattedText && kind != Kind::Text)
        return;
    const Bytes all = Characters();
    // Decoding must come before the two clears, since all looks into what they drop. Call this
    // once: a second call would decode no characters and overwrite text.
    text = kind == Kind::FormattedText ? ChrsText(all) : ToUtf8(all);
    fileCharacters = {};
    joinedCharacters = {};
}

std::optional<Document> MakeDocument(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::optional<Document> document = FindDocument(bytes, error);
    if (document)
        document->DecodeText();
    return document;
}

std::optional<Document> FindDocument(Bytes all, std::string& error)
{
    if (const std::optional<IffFile> file = ReadIff(all)) {
        // Drops anything left in error by earlier work, because the test below takes a message to
        // mean a failed picture.
        error.clear();
        if (std::optional<Document> document = IffDocument(all, *file, error))
            return document;
        if (!error.empty())
            return std::nullopt;
    }
    // The guide test needs only the first word, so 512 bytes are enough and a large file is not
    // searched.
    const std::string_view start(reinterpret_cast<const char*>(all.data()), std::min<std::size_t>(all.size(), 512));
    if (LooksLikeGuide(start)) {
        Document document;
        document.kind = Document::Kind::Guide;
        document.guide = ParseGuide(ToUtf8(all.first(std::min(all.size(), MaximumShownBytes))));
        return document;
    }
    return TextDocument(all);
}

}  // namespace view
