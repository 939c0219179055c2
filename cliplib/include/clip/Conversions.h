// Conversions between clips and the formats the desktop speaks: text between
// UTF-8 and FORM FTXT, pictures between PNG and FORM ILBM. They work on whole
// byte buffers and know nothing of units or windows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clip {

using Bytes = std::span<const std::uint8_t>;

// A whole FORM FTXT clip holding the text: CHRS in ISO-8859-1 (characters
// outside it become '?'), followed by a UTF8 chunk with the exact text when
// any character was replaced. Bytes that are not valid UTF-8 go into CHRS
// unchanged. Line ends and NUL bytes pass unchanged.
std::vector<std::uint8_t> TextClipFromUtf8(std::string_view utf8);

// True when the bytes are one FORM FTXT clip.
bool IsTextClip(Bytes clip);

// The text of a FORM FTXT clip for the desktop: the UTF8 chunk when present,
// else the CHRS chunks read as ISO-8859-1. nullopt and a sentence in error
// when the clip holds no text.
std::optional<std::string> Utf8FromTextClip(Bytes clip, std::string& error);

// The length of the one whole, well-formed IFF file (FORM, LIST or CAT) the
// bytes begin with; nullopt and a sentence in damage when they do not begin
// with one or it is cut short. Bytes after its end are not looked at.
std::optional<std::size_t> WholeIffLength(Bytes bytes, std::string& damage);

// How many bytes of decoded pixels (width * height * 4) a picture may take.
struct PictureLimits {
    std::uint64_t maxPixelBytes = 256ull << 20;
};

struct IlbmResult {
    std::vector<std::uint8_t> ilbm;  // a whole FORM ILBM
    std::string warning;             // e.g. partial alpha composited over white; empty when none
};

// True when the bytes start with the PNG signature.
bool LooksLikePng(Bytes bytes);

// PNG to FORM ILBM: a palette ILBM with exactly the picture's colours when it
// is opaque with at most 256 colours, else 24-bit; alpha of only 0 and 255
// becomes the mask plane. nullopt and a sentence in error when the PNG does
// not decode or is over the limit.
std::optional<IlbmResult> IlbmFromPng(Bytes png, const PictureLimits& limits, std::string& error);

// True when the bytes start as a JPEG (its SOI marker) does.
bool LooksLikeJpeg(Bytes bytes);

// JPEG (through libjpeg-turbo; grey, colour and CMYK) to FORM ILBM, as
// IlbmFromPng makes it; nullopt and a sentence in error when it does not
// decode or is over the limit.
std::optional<IlbmResult> IlbmFromJpeg(Bytes jpeg, const PictureLimits& limits, std::string& error);

// True when the bytes start as a WebP file (RIFF ... WEBP) does.
bool LooksLikeWebp(Bytes bytes);

// WebP (through libwebp; of an animation its first frame) to FORM ILBM, as
// IlbmFromPng makes it; nullopt and a sentence in error when it does not
// decode or is over the limit.
std::optional<IlbmResult> IlbmFromWebp(Bytes webp, const PictureLimits& limits, std::string& error);

// True when the bytes are a FORM ILBM (or PBM) picture clip.
bool IsPictureClip(Bytes clip);

// FORM ILBM (every mode the viewer decodes) to PNG: indexed (PLTE, and tRNS
// for a mask or a transparent colour) when the picture's pixels are indices
// into at most 256 colours, else RGB, or RGBA when a pixel may be
// transparent. nullopt and a sentence in error when it does not decode.
std::optional<std::vector<std::uint8_t>> PngFromIlbm(Bytes clip, const PictureLimits& limits, std::string& error);

}  // namespace clip
