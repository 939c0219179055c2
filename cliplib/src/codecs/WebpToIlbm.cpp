// WebP to FORM ILBM through libwebp: the picture is decoded once into RGBA
// and its rows are read from there on every pass. An animation gives its
// first frame.
#include "PictureRows.h"
#include "PngCodec.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace clip {

namespace {

// Rows lie top to bottom without padding, so row y starts at y * width * 4.
struct WebpPixels {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
};

class WebpRows final : public PictureRows {
public:
    // Keeps a reference, so the pixels must outlive the reader.
    explicit WebpRows(const WebpPixels& pixels) : pixels_(pixels) {}

    std::uint32_t Width() const override { return pixels_.width; }
    std::uint32_t Height() const override { return pixels_.height; }
    bool MayBeTransparent() const override { return pixels_.alpha; }
    bool NextRow(std::span<std::uint8_t> row, std::string&) override
    {
        const std::size_t length = std::size_t(pixels_.width) * 4;
        // Nothing here stops at the last row: a caller may ask for at most Height() rows. With
        // width 3, the third call copies 12 bytes from offset 24.
        std::copy_n(pixels_.rgba.begin() + std::ptrdiff_t(next_++ * length), length, row.begin());
        return true;
    }

private:
    const WebpPixels& pixels_;
    std::size_t next_ = 0;
};

// The first frame of an animation, through the demuxer.
Bytes FirstFrame(Bytes webp, WebPDemuxer* demuxer, WebPIterator& frame)
{
    // libwebp counts frames from 1; asking for 0 would give the last one. Without a frame the
    // whole input is passed on, and Decode judges it.
    if (!demuxer || !WebPDemuxGetFrame(demuxer, 1, &frame))
        return webp;
    return {frame.fragment.bytes, frame.fragment.size};
}

std::optional<WebpPixels> Decode(Bytes webp, const PictureLimits& limits, std::string& error)
{
    const WebPData data{webp.data(), webp.size()};
    const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demuxer(WebPDemux(&data), WebPDemuxDelete);
    // Zeroed so that it can be released even when no frame was ever fetched.
    WebPIterator frame{};
    const Bytes still = FirstFrame(webp, demuxer.get(), frame);
    WebPBitstreamFeatures features{};
    WebpPixels pixels;
    if (WebPGetFeatures(still.data(), still.size(), &features) == VP8_STATUS_OK) {
        pixels.width = std::uint32_t(features.width);
        pixels.height = std::uint32_t(features.height);
        pixels.alpha = features.has_alpha != 0;
        // Checked before the pixels are allocated. A picture that fits also clears error, which
        // decides below between failure and success.
        error = CheckPictureSize(pixels.width, pixels.height, limits);
        if (error.empty()) {
            pixels.rgba.resize(std::size_t(pixels.width) * pixels.height * 4);
            if (!WebPDecodeRGBAInto(still.data(), still.size(), pixels.rgba.data(), pixels.rgba.size(),
                                    int(pixels.width * 4)))
                error = "the WebP picture does not decode";
        }
    } else {
        error = "the bytes are no WebP picture";
    }
    // Both outcomes pass here, since the iterator must be released before the demuxer is deleted
    // on return.
    WebPDemuxReleaseIterator(&frame);
    if (!error.empty())
        return std::nullopt;
    return pixels;
}

}  // namespace

bool LooksLikeWebp(Bytes bytes)
{
    // Bytes 4 to 7 hold the RIFF size and are not compared.
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

std::optional<IlbmResult> IlbmFromWebp(Bytes webp, const PictureLimits& limits, std::string& error)
{
    const std::optional<WebpPixels> pixels = Decode(webp, limits, error);
    if (!pixels)
        return std::nullopt;
    // IlbmFromRows opens the rows three times, or four with partial transparency. Each call gives
    // a new reader at the top row over the same pixels, which live until this function returns.
    return IlbmFromRows([&](std::string&) { return std::make_unique<WebpRows>(*pixels); }, error);
}

}  // namespace clip
