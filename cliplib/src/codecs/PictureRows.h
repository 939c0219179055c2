// A decoded picture read one row at a time as 8-bit RGBA, whatever it was
// encoded as, so that one conversion makes an ILBM of any of them.
#pragma once

#include "clip/Conversions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace clip {

class PictureRows {
public:
    virtual ~PictureRows() = default;

    virtual std::uint32_t Width() const = 0;
    virtual std::uint32_t Height() const = 0;
    // Whether a pixel may be other than opaque.
    virtual bool MayBeTransparent() const = 0;
    // The next row, top to bottom, into Width() * 4 bytes; false with a sentence in error.
    virtual bool NextRow(std::span<std::uint8_t> row, std::string& error) = 0;
};

// Opens the picture from its top, again each time it is called; nullptr and
// a sentence in error when it does not decode or is over the limits.
using OpenPictureRows = std::function<std::unique_ptr<PictureRows>(std::string& error)>;

// The picture as a FORM ILBM (the choices IlbmFromPng describes); it is
// opened up to three times, once a pass over its rows.
std::optional<IlbmResult> IlbmFromRows(const OpenPictureRows& open, std::string& error);

}  // namespace clip
