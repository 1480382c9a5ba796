/*
 * Builds synthetic pictures and camera buffers, so that conversion results can be checked against
 * values computed by simpler code. patternImage gives the RGB source, which packedFrame lays out
 * as raw rows and encodeJpeg compresses. The JPEG bytes can pass through withoutHuffmanTables
 * before mjpegFrame wraps them as a frame. yuyvFrame makes its samples directly, and
 * referenceYuyvToRgb turns them into the picture to expect. maxDifference then compares two
 * pictures byte by byte. The functions share no state, and equal arguments give equal output.
 */
#include "capture/photo/tests/test_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace vz::capture::testing {

CameraImage patternImage(int width, int height, int seed)
{
    // Rows are tightly packed at three bytes per pixel, the layout the other functions here index
    // by.
    CameraImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Red ramps from 0 at the left edge to 255 at the right, and green does the same from
            // top to bottom. The max keeps a picture one pixel wide or high from dividing by zero.
            p[0] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>((y * 255) / std::max(1, height - 1));
            // Blue wraps modulo 256: a sum of 86 gives 258, stored as 2. Only this channel depends
            // on the seed.
            p[2] = static_cast<std::uint8_t>((x + y + seed) * 3);
        }
    return image;
}

// Needs `bytesPerLine` of at least three times the width, or the last row written would run past
// the buffer. With 4 pixels and a pitch of 16, each row holds 12 pixel bytes and 4 bytes of 0xEE,
// so a reader that ignores the pitch picks up visibly wrong colours.
RawFrame packedFrame(const CameraImage& image, FrameFormat format, int bytesPerLine, bool bottomUp)
{
    RawFrame frame;
    frame.layout = {format, image.width, image.height, bytesPerLine, bottomUp};
    frame.bytes.assign(static_cast<std::size_t>(bytesPerLine) * image.height, 0xEE);
    for (int y = 0; y < image.height; ++y) {
        // With a height of 3 and `bottomUp`, picture row 0 lands in buffer row 2.
        const int row = bottomUp ? image.height - 1 - y : y;
        std::uint8_t* out = &frame.bytes[static_cast<std::size_t>(row) * bytesPerLine];
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
            const bool bgr = format == FrameFormat::Bgr24;
            out[x * 3] = bgr ? p[2] : p[0];
            out[x * 3 + 1] = p[1];
            out[x * 3 + 2] = bgr ? p[0] : p[2];
        }
    }
    return frame;
}

// Needs `bytesPerLine` of at least four bytes for each pair of pixels, with an odd width rounded
// up to a whole pair: a width of 5 takes 3 pairs, or 12 bytes.
RawFrame yuyvFrame(int width, int height, int bytesPerLine)
{
    RawFrame frame;
    frame.layout = {FrameFormat::Yuyv, width, height, bytesPerLine, false};
    frame.bytes.assign(static_cast<std::size_t>(bytesPerLine) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &frame.bytes[static_cast<std::size_t>(y) * bytesPerLine];
        for (int pair = 0; pair < (width + 1) / 2; ++pair) {
            std::uint8_t* p = row + pair * 4;
            p[0] = static_cast<std::uint8_t>((pair * 7 + y * 13) % 256);       // Y0, the whole range
            p[1] = static_cast<std::uint8_t>((pair * 29 + y * 3) % 256);       // U
            p[2] = static_cast<std::uint8_t>((pair * 7 + y * 13 + 90) % 256);  // Y1
            p[3] = static_cast<std::uint8_t>((pair * 11 + y * 17) % 256);      // V
        }
    }
    return frame;
}

// Both pixels of a pair share one U and one V. For x = 5 the pair starts at byte 8 of the row, and
// the odd x takes the second luma sample, at offset 2.
CameraImage referenceYuyvToRgb(const RawFrame& frame)
{
    const FrameLayout& l = frame.layout;
    CameraImage out{l.width, l.height, std::vector<std::uint8_t>(static_cast<std::size_t>(l.width) * l.height * 3)};
    // Rounds first and clamps after. Clamping is needed because the luma samples leave the studio
    // range: Y = 0 gives about -18.6 and Y = 255 about 278.2 before any colour is added.
    auto clip = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const std::uint8_t* pair = &frame.bytes[static_cast<std::size_t>(y) * l.bytesPerLine + (x / 2) * 4];
            const double luma = 1.164 * (pair[x % 2 == 0 ? 0 : 2] - 16);
            const double u = pair[1] - 128.0, v = pair[3] - 128.0;
            std::uint8_t* p = &out.rgb[(static_cast<std::size_t>(y) * l.width + x) * 3];
            p[0] = clip(luma + 1.596 * v);
            p[1] = clip(luma - 0.392 * u - 0.813 * v);
            p[2] = clip(luma + 2.017 * u);
        }
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const CameraImage& image, int quality)
{
    jpeg_compress_struct info{};
    // The standard libjpeg error handler ends the process on a fatal error, so there is no failure
    // result to return.
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the output itself and grows it as needed. The final
    // address and size are valid only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before. Quality and sampling
    // factors come after, since this call would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(&image.rgb[static_cast<std::size_t>(info.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    // Destroying the compressor does not release the output buffer; it came from malloc and is
    // freed separately.
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// Expects a well-formed JPEG of at least two bytes, and walks its header segment by segment up to
// the start of scan.
std::vector<std::uint8_t> withoutHuffmanTables(const std::vector<std::uint8_t>& jpeg)
{
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);   // SOI
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xDA)   // start of scan: the rest is entropy-coded data
            break;
        // The big-endian length counts its own two bytes but not the marker. A table segment with
        // length bytes 00 1F is 31 long, so the walk moves on by 33.
        const std::size_t length = static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (marker != 0xC4)
            out.insert(out.end(), jpeg.begin() + static_cast<long>(i), jpeg.begin() + static_cast<long>(i + 2 + length));
        i += 2 + length;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<long>(i), jpeg.end());
    return out;
}

// A compressed frame has no row pitch, hence the 0 for `bytesPerLine`.
RawFrame mjpegFrame(std::vector<std::uint8_t> jpeg, int width, int height)
{
    RawFrame frame;
    frame.layout = {FrameFormat::Mjpeg, width, height, 0, false};
    frame.bytes = std::move(jpeg);
    return frame;
}

int maxDifference(const CameraImage& a, const CameraImage& b)
{
    // 1000 is beyond any real channel difference, which is at most 255, so mismatched sizes fail
    // whatever tolerance a test allows.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return 1000;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return worst;
}

} // namespace vz::capture::testing
