// Our decoder for FORM ILBM (planar) and FORM PBM (chunky) pictures. It
// works on the chunks' bytes, so it does not care how the file was read.
#pragma once

#include "IffFile.h"
#include "Picture.h"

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

// Decodes the picture; on failure nullopt and a sentence for the person in error.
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
