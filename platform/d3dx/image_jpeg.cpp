// JPEG through libjpeg-turbo, which checks its tables against the data it
// is given: images come from packs and mods, so no decoder that trusts them.
#include "image.h"

#include "../os/big_buffer.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace d3dx {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to Read, whose locals are all trivial so nothing is skipped.
struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool cutShort;
};

[[noreturn]] void OnError(j_common_ptr jpeg)
{
    auto* errors = reinterpret_cast<Errors*>(jpeg->err);
    jpeg->err->format_message(jpeg, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg pads a file that ends early with grey and only warns; such a file
// is refused like a cut-short BMP or TGA. Other warnings and the trace
// messages are not ours to print.
void OnMessage(j_common_ptr jpeg, int level)
{
    if (level < 0) {
        auto* errors = reinterpret_cast<Errors*>(jpeg->err);
        errors->cutShort |= jpeg->err->msg_code == JWRN_JPEG_EOF;
        ++jpeg->err->num_warnings;
    }
}

// Adobe files store ink inverted, so each stored value is the light its ink
// lets through: colour times black.
void CmykRowToBgra(uint8_t* row, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t* texel = row + static_cast<std::size_t>(x) * 4;
        const uint32_t c = texel[0];
        const uint32_t m = texel[1];
        const uint32_t y = texel[2];
        const uint32_t k = texel[3];
        texel[0] = static_cast<uint8_t>((y * k + 127) / 255);
        texel[1] = static_cast<uint8_t>((m * k + 127) / 255);
        texel[2] = static_cast<uint8_t>((c * k + 127) / 255);
        texel[3] = 0xFF;
    }
}

// The header into *info and, with a level, the pixels into it.
bool Read(const uint8_t* data, std::size_t size, ImageInfo* info, ImageLevel* level, std::string* error)
{
    jpeg_decompress_struct jpeg{};
    Errors errors{};
    jpeg.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&jpeg);
        *error = errors.message;
        return false;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, data, size);
    jpeg_read_header(&jpeg, TRUE);
    if (errors.cutShort) {
        jpeg_destroy_decompress(&jpeg);
        *error = "file cut short";
        return false;
    }
    if (jpeg.image_width == 0 || jpeg.image_height == 0 || jpeg.image_width > kMaxImageSize ||
        jpeg.image_height > kMaxImageSize) {
        jpeg_destroy_decompress(&jpeg);
        *error = "bad image size";
        return false;
    }
    info->width = jpeg.image_width;
    info->height = jpeg.image_height;
    info->mipLevels = 1;
    info->format = jpeg.num_components == 1 ? PixelFormat::L8 : PixelFormat::X8R8G8B8;
    info->fileFormat = FileFormat::Jpg;
    if (!level) {
        jpeg_destroy_decompress(&jpeg);
        return true;
    }

    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&jpeg);
    level->width = info->width;
    level->height = info->height;
    os::SizeBigBuffer(&level->pixels, static_cast<std::size_t>(info->width) * info->height * 4);
    while (jpeg.output_scanline < jpeg.output_height && !errors.cutShort) {
        JSAMPROW row = level->pixels.data() + static_cast<std::size_t>(jpeg.output_scanline) * info->width * 4;
        jpeg_read_scanlines(&jpeg, &row, 1);
        if (cmyk) {
            CmykRowToBgra(row, info->width);
        }
    }
    if (errors.cutShort) {
        jpeg_destroy_decompress(&jpeg);
        *error = "file cut short";
        return false;
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    if (errors.cutShort) {
        *error = "file cut short";
        return false;
    }
    return true;
}

} // namespace

bool IsJpeg(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool ReadJpegInfo(const uint8_t* data, std::size_t size, ImageInfo* info, std::string* error)
{
    return Read(data, size, info, nullptr, error);
}

bool DecodeJpeg(const uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    ImageLevel level;
    if (!Read(data, size, &image->info, &level, error)) {
        return false;
    }
    image->levels.clear();
    image->levels.push_back(std::move(level));
    return true;
}

} // namespace d3dx
