// PNG, BMP and TGA through stb_image (its one implementation unit).
#include "image.h"

#include "../os/big_buffer.h"

#include <climits>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// stb_image reads this macro while it is being included, so it has to be defined above the
// include.
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace d3dx {

namespace {

// The size limit stands both in the macro and in kMaxImageSize; changing one alone would let
// stb_image and Info disagree, so the build stops instead.
static_assert(STBI_MAX_DIMENSIONS == kMaxImageSize);

// Tga is the fallback, not a finding. Info therefore asks only after stb_image has accepted the
// header.
FileFormat Sniff(const uint8_t* data, std::size_t size)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= sizeof(kPng) && std::memcmp(data, kPng, sizeof(kPng)) == 0) {
        return FileFormat::Png;
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return FileFormat::Bmp;
    }
    // TGA has no signature; stb_image checks its header.
    return FileFormat::Tga;
}

// Describes what the file holds, not the decoded memory: a grey file is reported as L8, yet
// DecodeStb still delivers four bytes per texel.
PixelFormat FormatOf(int channels)
{
    switch (channels) {
    case 1:
        return PixelFormat::L8;
    case 2:
        return PixelFormat::A8L8;
    case 3:
        return PixelFormat::X8R8G8B8;
    default:
        return PixelFormat::A8R8G8B8;
    }
}

// Little-endian, put together byte by byte, so p needs no alignment: 0x34 0x12 gives 0x1234.
uint32_t U16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t U32(const uint8_t* p)
{
    return U16(p) | (U16(p + 2) << 16);
}

// stb_image fills what a BMP or TGA file lacks with zeros, so a cut-short
// file would pass for a whole picture: its pixel data is measured against
// the header first. Compressed BMP data, which stb does not read, is left to
// stb to refuse.
bool BmpIsWhole(const uint8_t* data, std::size_t size, uint32_t width, uint32_t height)
{
    // The furthest field read without a further check is the bit count at bytes 28 and 29.
    if (size < 30) {
        return false;
    }
    const uint32_t offset = U32(data + 10);
    const uint32_t header = U32(data + 14);
    // The old 12-byte header keeps its bit count at 24 and has no compression field; the longer
    // ones keep them at 28 and 30.
    const uint32_t bits = header == 12 ? U16(data + 24) : U16(data + 28);
    const uint32_t compression = header == 12 || size < 34 ? 0 : U32(data + 30);
    // 0 is plain rows and 3 is plain rows with colour masks, so the size sum below holds for both.
    if (compression != 0 && compression != 3) {
        return true;
    }
    // Rows are padded to four bytes.
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // Three texels of 24 bits are 72 bits, which pad to 12 bytes; two such rows behind an offset
    // of 54 need 78 bytes. The sum is done in 64 bits so that header values cannot wrap it.
    return static_cast<uint64_t>(offset) + row * height <= size;
}

bool TgaIsWhole(const uint8_t* data, std::size_t size, uint32_t width, uint32_t height)
{
    if (size < 18) {
        return false;
    }
    const uint32_t type = data[2];
    // Bits are rounded up to whole bytes: a 15-bit entry takes 2.
    const uint32_t mapEntryBytes = (data[7] + 7u) / 8;
    const uint64_t mapBytes = data[1] ? static_cast<uint64_t>(U16(data + 5)) * mapEntryBytes : 0;
    const uint32_t pixelBytes = (data[16] + 7u) / 8;
    // Pixel data follows the 18-byte header, the identification field (its length is in data[0])
    // and the colour map.
    uint64_t at = 18 + data[0] + mapBytes;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (type < 8) {
        return at + pixels * pixelBytes <= size;
    }
    // Run-length packets: a count byte, then one value repeated or that
    // many values.
    uint64_t done = 0;
    // With 3-byte pixels, 0x82 stands for three pixels and 3 bytes, 0x02 for three pixels and 9
    // bytes. Each packet moves at forward by one byte or more, so the loop ends even on bad data.
    while (done < pixels) {
        if (at >= size) {
            return false;
        }
        const uint32_t packet = data[at++];
        const uint32_t count = (packet & 0x7F) + 1;
        at += (packet & 0x80) ? pixelBytes : static_cast<uint64_t>(count) * pixelBytes;
        done += count;
    }
    // The last packet's values may run past the end after the loop's own check.
    return at <= size;
}

bool Info(const uint8_t* data, std::size_t size, ImageInfo* info, std::string* error)
{
    // stb_image takes the length as an int. DecodeStb relies on this check too, since it calls
    // Info before its own cast.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        *error = "file too large";
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels)) {
        *error = stbi_failure_reason() ? stbi_failure_reason() : "unknown image";
        return false;
    }
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxImageSize ||
        static_cast<uint32_t>(height) > kMaxImageSize) {
        *error = "bad image size";
        return false;
    }
    info->width = static_cast<uint32_t>(width);
    info->height = static_cast<uint32_t>(height);
    info->mipLevels = 1;
    info->format = FormatOf(channels);
    info->fileFormat = Sniff(data, size);
    // *info is already filled in when this fails, so callers must go by the result.
    if ((info->fileFormat == FileFormat::Bmp && !BmpIsWhole(data, size, info->width, info->height)) ||
        (info->fileFormat == FileFormat::Tga && !TgaIsWhole(data, size, info->width, info->height))) {
        *error = "pixel data cut short";
        return false;
    }
    return true;
}

} // namespace

bool ReadStbInfo(const uint8_t* data, std::size_t size, ImageInfo* info, std::string* error)
{
    return Info(data, size, info, error);
}

bool DecodeStb(const uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    // Held locally, so that the caller's image stays as it was unless the whole decode succeeds.
    ImageInfo info;
    if (!Info(data, size, &info, error)) {
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file has; channels still receives the file's own
    // count.
    stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (!rgba) {
        *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
        return false;
    }
    // The copy below indexes rgba by info's size, so a smaller decoded picture would be read past
    // its end.
    if (static_cast<uint32_t>(width) != info.width || static_cast<uint32_t>(height) != info.height) {
        stbi_image_free(rgba);
        *error = "image size changed while decoding";
        return false;
    }
    ImageLevel level;
    level.width = info.width;
    level.height = info.height;
    const std::size_t texels = static_cast<std::size_t>(info.width) * info.height;
    os::SizeBigBuffer(&level.pixels, texels * 4);
    // Swaps red and blue: stb_image gives R, G, B, A, while Direct3D's 32-bit colours lie in
    // memory as B, G, R, A.
    for (std::size_t i = 0; i < texels; ++i) {
        const stbi_uc* from = rgba + i * 4;
        uint8_t* to = level.pixels.data() + i * 4;
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
    }
    stbi_image_free(rgba);
    image->info = info;
    image->levels.clear();
    image->levels.push_back(std::move(level));
    return true;
}

} // namespace d3dx
