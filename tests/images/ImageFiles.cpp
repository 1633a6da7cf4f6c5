/*
 * Encodes texel lists into complete image files in memory. For PNG, BMP, TGA and JPEG, Channels
 * first reorders the texels into the byte order stb_image_write takes, and the library hands its
 * output to Append piece by piece. DDS files are put together from 32-bit words by Put32 without
 * checking that header and data agree, so callers can make broken files on purpose.
 */
#include "ImageFiles.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace imagefiles {

namespace {

// stb calls this many times per file, so it must add to the end; context is the Bytes passed
// beside it.
void Append(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

Bytes Channels(const Argbs& texels, int channels)
{
    Bytes out;
    for (uint32_t texel : texels) {
        out.push_back(static_cast<uint8_t>(texel >> 16));
        out.push_back(static_cast<uint8_t>(texel >> 8));
        out.push_back(static_cast<uint8_t>(texel));
        if (channels == 4) {
            out.push_back(static_cast<uint8_t>(texel >> 24));
        }
    }
    return out;
}

void Put32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

Bytes MakePng(int width, int height, const Argbs& texels)
{
    Bytes file;
    // The temporary from Channels lives until the call returns, so its data() stays valid
    // throughout.
    stbi_write_png_to_func(Append, &file, width, height, 4, Channels(texels, 4).data(), width * 4);
    return file;
}

Bytes MakeBmp(int width, int height, const Argbs& texels)
{
    Bytes file;
    stbi_write_bmp_to_func(Append, &file, width, height, 3, Channels(texels, 3).data());
    return file;
}

Bytes MakeTga(int width, int height, const Argbs& texels, bool runLength)
{
    Bytes file;
    // A global of the library that keeps its value between calls, hence set every time.
    stbi_write_tga_with_rle = runLength ? 1 : 0;
    stbi_write_tga_to_func(Append, &file, width, height, 4, Channels(texels, 4).data());
    return file;
}

Bytes MakeJpeg(int width, int height, const Argbs& texels)
{
    Bytes file;
    stbi_write_jpg_to_func(Append, &file, width, height, 3, Channels(texels, 3).data(), 100);
    return file;
}

Bytes MakeDds(uint32_t width, uint32_t height, uint32_t mips, const DdsFormat& format, const Bytes& data,
              uint32_t caps2)
{
    Bytes dds = {'D', 'D', 'S', ' '};
    Put32(dds, 124);
    // 0x20000 marks the mip count as present; with mips 0 it stays off.
    Put32(dds, 0x1007 | (mips ? 0x20000 : 0));
    Put32(dds, height);
    Put32(dds, width);
    Put32(dds, 0);
    Put32(dds, 0);
    Put32(dds, mips);
    for (int i = 0; i < 11; ++i) {
        Put32(dds, 0);
    }
    Put32(dds, 32);
    for (uint32_t field : {format.flags, format.fourCC, format.bits, format.r, format.g, format.b, format.a}) {
        Put32(dds, field);
    }
    Put32(dds, 0x1000);
    Put32(dds, caps2);
    for (int i = 0; i < 3; ++i) {
        Put32(dds, 0);
    }
    dds.insert(dds.end(), data.begin(), data.end());
    return dds;
}

Bytes BgraBytes(const Argbs& texels)
{
    Bytes out;
    for (uint32_t texel : texels) {
        // Low byte first turns 0xAARRGGBB into B, G, R, A.
        Put32(out, texel);
    }
    return out;
}

} // namespace imagefiles
