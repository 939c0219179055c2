// Our decoder for FORM ILBM (planar) and FORM PBM (chunky) pictures. It
// works on the chunks' bytes, so it does not care how the file was read.
#pragma once

#include "IffFile.h"
#include "Picture.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace view {

// The chunks a picture is made of; the BMHD, CMAP and CAMG that count are
// those before the BODY.
struct IlbmChunks {
    bool chunky = false;  // FORM PBM
    std::optional<Bytes> header;
    std::optional<Bytes> colourMap;
    std::optional<std::uint32_t> displayMode;
    std::optional<Bytes> body;
};

IlbmChunks CollectIlbmChunks(const IffForm& form);
bool IsPictureForm(const IffForm& form);

// Decodes a picture one row at a time, top to bottom: each row is unpacked
// from the BODY and its planes turned into pixels as it is asked for, so
// that only one row is ever held, whatever the size of the picture.
class IlbmDecoder {
public:
    // Checks the header and the size of the BODY; nullopt and a sentence for
    // the person in error when the picture cannot be decoded.
    static std::optional<IlbmDecoder> Open(const IlbmChunks& chunks, std::string& error);

    int Width() const;
    int Height() const;
    // Width, height, pixel shape and depth text of the picture, without pixels.
    const Picture& Shape() const;

    // The colours of a picture whose pixels each show one of at most 256
    // colours chosen by their index (colour map, grey level and
    // extra-halfbrite pictures), with alpha 0 for a transparent colour;
    // empty for HAM and deep pictures.
    std::span<const Rgba> IndexedColours() const;
    bool HasMaskPlane() const;
    // Whether a pixel may be transparent: a mask plane, a transparent colour or an alpha plane.
    bool MayBeTransparent() const;

    // Unpacks the next row; false with a sentence in error when the BODY ends early.
    bool ReadRow(std::string& error);
    // The colour index of each pixel of the row read last (pictures with indexed colours).
    std::span<const std::uint8_t> RowIndices() const;
    // Whether the mask plane leaves pixel x of the row read last visible.
    bool Visible(std::size_t x) const;
    // The pixels of the row read last, Width() of them.
    void RowPixels(Rgba* out) const;
    // The colours of the row read last as red, green and blue bytes, with
    // room for one byte more: 3 * Width() + 1 bytes, the last one scratch.
    void RowRgb(std::uint8_t* out) const;

    // How many bytes of the BODY the rows read so far took.
    std::size_t BodyUsed() const;

    IlbmDecoder(IlbmDecoder&&) noexcept;
    IlbmDecoder& operator=(IlbmDecoder&&) noexcept;
    ~IlbmDecoder();

private:
    struct State;
    explicit IlbmDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Decodes the whole picture; on failure nullopt and a sentence for the person in error.
std::optional<Picture> DecodeIlbm(const IlbmChunks& chunks, std::string& error);

// The picture at a reduced size for a preview: every n-th row and column,
// with n the smallest whole number that brings its larger side to at most
// largestSide (0: the whole picture). The rows in between are unpacked but
// never turned into colours.
std::optional<Picture> DecodeIlbmReduced(const IlbmChunks& chunks, int largestSide, std::string& error);

// Unpacks one ByteRun1 row from body at position into row; a run that goes
// past the row is cut. False when the body ends before the row is full.
bool UnpackByteRun1(Bytes body, std::size_t& position, std::span<std::uint8_t> row);

}  // namespace view
