// JPEG to FORM ILBM through libjpeg-turbo: the rows are decoded one at a
// time straight into RGBA (CMYK pictures converted here), so a pass over the
// picture never holds more than a row of its pixels.
#include "PictureRows.h"
#include "PngCodec.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <array>

namespace clip {

namespace {

constexpr std::array<std::uint8_t, 3> JpegSignature = {0xFF, 0xD8, 0xFF};

struct ErrorManager {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    std::array<char, JMSG_LENGTH_MAX> message{};
};

// Errors come back to the setjmp of the call that met them; the functions
// that call setjmp create no objects with destructors after it.
[[noreturn]] void ErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message.data());
    std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

class JpegRows final : public PictureRows {
public:
    JpegRows()
    {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = ErrorExit;
        errors_.manager.emit_message = IgnoreMessage;
    }
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;
    ~JpegRows() override
    {
        if (created_)
            jpeg_destroy_decompress(&info_);
    }

    // Reads the header and starts the decoder; false with a sentence in error.
    bool Start(Bytes jpeg, const PictureLimits& limits, std::string& error)
    {
        if (setjmp(errors_.jump))
            return Failed(error);
        jpeg_create_decompress(&info_);
        created_ = true;
        jpeg_mem_src(&info_, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info_, TRUE);
        if (error = CheckPictureSize(info_.image_width, info_.image_height, limits); !error.empty())
            return false;
        cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&info_);
        return true;
    }

    std::uint32_t Width() const override { return info_.output_width; }
    std::uint32_t Height() const override { return info_.output_height; }
    bool MayBeTransparent() const override { return false; }

    bool NextRow(std::span<std::uint8_t> row, std::string& error) override
    {
        if (setjmp(errors_.jump))
            return Failed(error);
        JSAMPROW rows[] = {row.data()};
        if (jpeg_read_scanlines(&info_, rows, 1) != 1) {
            error = "the JPEG ends before its last row";
            return false;
        }
        if (cmyk_)
            RgbaFromCmyk(row);
        return true;
    }

private:
    bool Failed(std::string& error)
    {
        error = std::string("the JPEG does not decode: ") + errors_.message.data();
        return false;
    }

    // Adobe's programs write CMYK inverted, which their marker tells.
    void RgbaFromCmyk(std::span<std::uint8_t> row) const
    {
        const bool inverted = info_.saw_Adobe_marker;
        for (std::size_t i = 0; i + 3 < row.size(); i += 4) {
            const unsigned black = inverted ? row[i + 3] : 255u - row[i + 3];
            for (std::size_t gun = i; gun < i + 3; ++gun) {
                const unsigned ink = inverted ? row[gun] : 255u - row[gun];
                row[gun] = std::uint8_t((ink * black + 127) / 255);
            }
            row[i + 3] = 255;
        }
    }

    jpeg_decompress_struct info_{};
    ErrorManager errors_;
    bool created_ = false;
    bool cmyk_ = false;
};

}  // namespace

bool LooksLikeJpeg(Bytes bytes)
{
    return bytes.size() >= JpegSignature.size() &&
           std::equal(JpegSignature.begin(), JpegSignature.end(), bytes.begin());
}

std::optional<IlbmResult> IlbmFromJpeg(Bytes jpeg, const PictureLimits& limits, std::string& error)
{
    if (!LooksLikeJpeg(jpeg)) {
        error = "the bytes are no JPEG";
        return std::nullopt;
    }
    return IlbmFromRows(
        [&](std::string& openError) -> std::unique_ptr<PictureRows> {
            auto rows = std::make_unique<JpegRows>();
            return rows->Start(jpeg, limits, openError) ? std::move(rows) : nullptr;
        },
        error);
}

}  // namespace clip
