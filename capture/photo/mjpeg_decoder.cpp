#include "capture/photo/mjpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace vz::capture {
namespace {

struct ErrorTrap {
    jpeg_error_mgr manager;   // first, so that the library's pointer to it is one to the trap
    std::jmp_buf jump;
    bool damaged;
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Damaged frames are common while a camera starts; they are dropped without a word.
// Stray bytes before a marker are common in good frames too and do no harm.
void quiet(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)
        reinterpret_cast<ErrorTrap*>(info->err)->damaged = true;
}

// Everything that owns memory lives outside this function, so the jump back from
// the library's error exit skips no destructor.
bool decodeInto(jpeg_decompress_struct& info, ErrorTrap& trap, const std::uint8_t* data,
                std::size_t size, int maxSide, std::vector<std::uint8_t>& pixels, int& width,
                int& height)
{
    if (setjmp(trap.jump))
        return false;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info.image_width == 0 || info.image_height == 0 ||
        info.image_width > static_cast<unsigned>(maxSide) ||
        info.image_height > static_cast<unsigned>(maxSide))
        return false;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
        return false;
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    pixels.resize(stride * static_cast<std::size_t>(height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&info);
    // A cut-off frame decodes with a grey part: not a photo to keep.
    return !trap.damaged;
}

} // namespace

bool decodeMjpeg(const std::uint8_t* data, std::size_t size, int maxSide, CameraImage& out)
{
    if (!data || size < 4)
        return false;
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.emit_message = quiet;
    jpeg_create_decompress(&info);
    int width = 0, height = 0;
    const bool ok = decodeInto(info, trap, data, size, maxSide, out.rgb, width, height);
    jpeg_destroy_decompress(&info);
    out.width = ok ? width : 0;
    out.height = ok ? height : 0;
    return ok;
}

} // namespace vz::capture
