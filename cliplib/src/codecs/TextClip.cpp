// Text between the desktop's UTF-8 and FORM FTXT: CHRS holds ISO-8859-1 for
// every reader, and a UTF8 chunk after it keeps the exact text whenever a
// character had to be replaced in CHRS.
#include "IffBuilder.h"

#include "IffFile.h"
#include "clip/Conversions.h"

#include <platform/codeset.h>

namespace clip {

namespace {

Bytes AsBytes(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// The length test comes first because the type is read from bytes 8 to 11, after the FORM id and
// its four size bytes.
bool IsFormOfType(Bytes clip, std::string_view type)
{
    return clip.size() >= 12 && view::ReadBigEndian32(clip, 0) == view::MakeId("FORM") &&
           view::ReadBigEndian32(clip, 8) == view::MakeId(type);
}

}  // namespace

std::vector<std::uint8_t> TextClipFromUtf8(std::string_view utf8)
{
    const Bytes input = AsBytes(utf8);
    platform::Latin1Encoder encoder;
    FormBuilder form("FTXT");
    form.BeginChunk("CHRS");
    std::vector<std::uint8_t>& data = form.Data();
    // The form's buffer already holds the bytes before the text, so the encoder writes from start
    // on. The input's length is room enough: "aé" is three bytes in UTF-8 and two in ISO-8859-1.
    // The second resize cuts the chunk to what Feed wrote.
    const std::size_t start = data.size();
    data.resize(start + input.size());
    data.resize(start + encoder.Feed(input, data.data() + start));
    encoder.Finish();
    // Input that is not valid UTF-8 goes into CHRS byte for byte in place of the encoder's output,
    // and then gets no UTF8 chunk.
    if (!encoder.Valid()) {
        data.resize(start);
        data.insert(data.end(), input.begin(), input.end());
    }
    form.EndChunk();
    if (encoder.Valid() && encoder.Replaced())
        form.AddChunk("UTF8", input);
    return form.Finish();
}

bool IsTextClip(Bytes clip) { return IsFormOfType(clip, "FTXT"); }

std::optional<std::string> Utf8FromTextClip(Bytes clip, std::string& error)
{
    const std::optional<view::IffFile> file = view::ReadIff(clip);
    std::string text;
    bool found = false;
    for (const view::IffForm& form : file ? file->forms : std::vector<view::IffForm>{}) {
        if (form.type != view::MakeId("FTXT"))
            continue;
        // Set before any chunk is looked at, so an FTXT without text chunks gives an empty string,
        // not an error.
        found = true;
        // UTF8 stands in for the form's CHRS chunks; reading both would give the text twice.
        // Several FTXT forms are joined in order with nothing between them.
        if (const view::IffChunk* exact = form.Find(view::MakeId("UTF8"))) {
            text.append(reinterpret_cast<const char*>(exact->data.data()), exact->data.size());
            continue;
        }
        for (const view::IffChunk& chunk : form.chunks)
            if (chunk.id == view::MakeId("CHRS"))
                platform::AppendLatin1AsUtf8(chunk.data, text);
    }
    if (!found) {
        error = "the clip holds no text (no FORM FTXT)";
        return std::nullopt;
    }
    return text;
}

}  // namespace clip
