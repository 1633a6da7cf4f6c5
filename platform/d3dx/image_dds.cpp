// DDS files: uncompressed layouts described by bit masks, and DXT1, DXT3
// and DXT5 blocks, with their mip chains. Cube maps, volumes and the DX10
// header are not read.
#include "image.h"

#include "../os/big_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace d3dx {

namespace {

constexpr std::size_t kHeaderEnd = 128; // "DDS " and the 124-byte header
// These bits belong to three separate header fields: DDSD in the header's own flags, DDPF in the
// pixel format's flags, and DDSCAPS2 in the second caps word.
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// Builds the little-endian value byte by byte, so the pointer needs no alignment and the host's
// byte order does not matter. Four bytes must be readable.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Puts the first character in the lowest byte, matching what ReadU32 gives for the same four bytes
// in a file. The casts through uint8_t keep a negative char from spreading its sign bits.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// How the file's bytes turn into texels. ReadLayout fills it once, and the same values then drive
// both the size check in LevelBytes and the decoding, which keeps the two in step.
struct Layout {
    PixelFormat format = PixelFormat::Unknown;
    bool compressed = false;
    uint32_t blockBytes = 0; // compressed: bytes per 4 x 4 block
    uint32_t bytesPerTexel = 0;
    // Masks of the channels; a zero mask gives 0 (colour) or 255 (alpha).
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;
    // The red mask then selects the grey value, which DecodeMasked writes to all three colours.
    bool luminance = false;
};

struct Known {
    PixelFormat format;
    uint32_t bits;
    uint32_t red, green, blue, alpha;
};

// Masked layouts D3DX names; any other mask set still decodes.
constexpr Known kKnown[] = {
    {PixelFormat::A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {PixelFormat::X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {PixelFormat::A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {PixelFormat::X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {PixelFormat::R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {PixelFormat::R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
    {PixelFormat::A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {PixelFormat::X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {PixelFormat::A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {PixelFormat::X4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0},
};

// Returns false so that a caller can record the reason and leave in one statement.
bool Fail(std::string* error, const char* reason)
{
    *error = reason;
    return false;
}

// Expects a header already known to be whole, starting after the four magic bytes. A compression
// code takes precedence over masks, and the masks stay zero in that case.
bool ReadLayout(const uint8_t* header, Layout* layout, std::string* error)
{
    // The pixel format block: flags at 4, compression code at 8, bit count at 12, then the red,
    // green, blue and alpha masks from 16 to 28.
    const uint8_t* pf = header + 72;
    const uint32_t flags = ReadU32(pf + 4);
    if (flags & DDPF_FOURCC) {
        const uint32_t code = ReadU32(pf + 8);
        layout->compressed = true;
        if (code == FourCC('D', 'X', 'T', '1')) {
            layout->format = PixelFormat::Dxt1;
            layout->blockBytes = 8;
        } else if (code == FourCC('D', 'X', 'T', '3')) {
            layout->format = PixelFormat::Dxt3;
            layout->blockBytes = 16;
        } else if (code == FourCC('D', 'X', 'T', '5')) {
            layout->format = PixelFormat::Dxt5;
            layout->blockBytes = 16;
        } else {
            return Fail(error, "unsupported DDS compression");
        }
        return true;
    }
    const uint32_t bits = ReadU32(pf + 12);
    // Whole bytes only, at most four, so the division below is exact and a texel fits the 32-bit
    // word that DecodeMasked builds.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return Fail(error, "unsupported DDS bit count");
    }
    layout->bytesPerTexel = bits / 8;
    // The alpha mask counts only when a flag announces it. Otherwise it becomes zero, and the
    // texels come out opaque.
    const uint32_t alpha = (flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? ReadU32(pf + 28) : 0;
    if (flags & DDPF_RGB) {
        layout->red = ReadU32(pf + 16);
        layout->green = ReadU32(pf + 20);
        layout->blue = ReadU32(pf + 24);
        layout->alpha = alpha;
        // A fallback name for mask sets missing from the table. It is only a label: decoding goes
        // by the masks themselves.
        layout->format = alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
        for (const Known& known : kKnown) {
            if (known.bits == bits && known.red == layout->red && known.green == layout->green &&
                known.blue == layout->blue && known.alpha == alpha) {
                layout->format = known.format;
                break;
            }
        }
    } else if (flags & DDPF_LUMINANCE) {
        layout->luminance = true;
        layout->red = ReadU32(pf + 16);
        layout->alpha = alpha;
        layout->format = (bits == 8 && layout->red == 0xFF && !alpha)           ? PixelFormat::L8
                         : (bits == 16 && layout->red == 0xFF && alpha == 0xFF00) ? PixelFormat::A8L8
                         : alpha                                                  ? PixelFormat::A8R8G8B8
                                                                                  : PixelFormat::X8R8G8B8;
    } else if (flags & DDPF_ALPHA) {
        layout->alpha = alpha;
        layout->format = (bits == 8 && alpha == 0xFF) ? PixelFormat::A8 : PixelFormat::A8R8G8B8;
    } else {
        return Fail(error, "unsupported DDS pixel format");
    }
    const uint64_t limit = bits == 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1);
    // Channel divides by the shifted mask as the channel's maximum, which holds only for an
    // unbroken run. 0x7E0 shifts to 0x3F, and adding 1 gives the single bit 0x40; 0x5 gives 6,
    // which has two bits, and is refused. The 64-bit 1 keeps a full 32-bit mask from wrapping to
    // zero.
    for (uint32_t mask : {layout->red, layout->green, layout->blue, layout->alpha}) {
        // A mask must be one run of bits inside the texel.
        if (mask > limit || (mask && !std::has_single_bit((mask >> std::countr_zero(mask)) + 1ull))) {
            return Fail(error, "bad DDS channel mask");
        }
    }
    return true;
}

// Compressed sides round up to whole blocks: a 1 x 1 DXT1 level still takes 8 bytes, and 5 x 5 in
// DXT5 takes 2 * 2 * 16 = 64. Uncompressed rows are counted as tightly packed, without padding.
uint64_t LevelBytes(const Layout& layout, uint32_t width, uint32_t height)
{
    if (layout.compressed) {
        return static_cast<uint64_t>((width + 3) / 4) * ((height + 3) / 4) * layout.blockBytes;
    }
    return static_cast<uint64_t>(width) * height * layout.bytesPerTexel;
}

struct Parsed {
    ImageInfo info;
    Layout layout;
};

// Checks the header and the total length before any pixel is touched. Once it succeeds, the bytes
// of every level it counted lie inside the data, which is why the decoders do no bounds checks on
// their input.
bool Parse(const uint8_t* data, std::size_t size, Parsed* parsed, std::string* error)
{
    // Must come first: the fixed offsets read below are in range only once the whole header is
    // known to be present.
    if (size < kHeaderEnd || !IsDds(data, size)) {
        return Fail(error, "DDS header cut short");
    }
    const uint8_t* header = data + 4;
    if (ReadU32(header) != 124) {
        return Fail(error, "bad DDS header size");
    }
    const uint32_t flags = ReadU32(header + 4);
    const uint32_t height = ReadU32(header + 8);
    const uint32_t width = ReadU32(header + 12);
    const uint32_t caps2 = ReadU32(header + 108);
    // Refusing zero sides and capping large ones also bounds the byte sums below and the buffers
    // DecodeDds allocates.
    if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize) {
        return Fail(error, "bad DDS image size");
    }
    if (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)) {
        return Fail(error, "DDS cube maps and volumes are not textures");
    }
    if (!ReadLayout(header, &parsed->layout, error)) {
        return false;
    }
    const uint32_t fullChain = FullMipCount(width, height);
    uint32_t levels = (flags & DDSD_MIPMAPCOUNT) ? ReadU32(header + 24) : 1;
    // A stated count of 0 becomes 1, and one beyond the full chain is cut to it: 256 x 64 allows
    // at most 9 levels. This also keeps the shifts below small.
    levels = std::clamp<uint32_t>(levels, 1, fullChain);
    uint64_t needed = kHeaderEnd;
    for (uint32_t i = 0; i < levels; ++i) {
        // Each side halves on its own and stops at 1, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x
        // 1. DecodeDds must use the same sizes.
        needed += LevelBytes(parsed->layout, std::max(width >> i, 1u), std::max(height >> i, 1u));
    }
    if (needed > size) {
        return Fail(error, "DDS data cut short");
    }
    parsed->info.width = width;
    parsed->info.height = height;
    parsed->info.mipLevels = levels;
    parsed->info.format = parsed->layout.format;
    parsed->info.fileFormat = FileFormat::Dds;
    return true;
}

// Scales a masked field to 0..255, rounding to nearest. Under mask 0x7C00 a field of 16 has
// maximum 31, giving (16 * 255 + 15) / 31 = 132. A one-bit field gives 0 or 255. The 64-bit values
// leave room for a wide mask multiplied by 255.
uint8_t Channel(uint32_t texel, uint32_t mask, uint8_t absent)
{
    if (!mask) {
        return absent;
    }
    const int shift = std::countr_zero(mask);
    const uint64_t max = static_cast<uint64_t>(mask) >> shift;
    const uint64_t value = (texel & mask) >> shift;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

// Writes one level whose pixel buffer must already be sized to width * height * 4.
void DecodeMasked(const Layout& layout, const uint8_t* from, ImageLevel* level)
{
    const std::size_t texels = static_cast<std::size_t>(level->width) * level->height;
    // 32-bit colour is stored as B, G, R, A already: copied whole.
    if (!layout.luminance && layout.bytesPerTexel == 4 && layout.red == 0xFF0000 && layout.green == 0xFF00 &&
        layout.blue == 0xFF && (layout.alpha == 0xFF000000 || layout.alpha == 0)) {
        std::memcpy(level->pixels.data(), from, texels * 4);
        if (layout.alpha == 0) {
            // Without an alpha mask the fourth byte carries no meaning, so whatever was copied
            // from the file is replaced by opaque.
            for (std::size_t i = 0; i < texels; ++i) {
                level->pixels[i * 4 + 3] = 255;
            }
        }
        return;
    }
    for (std::size_t i = 0; i < texels; ++i) {
        uint32_t texel = 0;
        for (uint32_t b = 0; b < layout.bytesPerTexel; ++b) {
            // The first byte is the lowest, the order in which the masks count their bits.
            texel |= static_cast<uint32_t>(from[i * layout.bytesPerTexel + b]) << (8 * b);
        }
        uint8_t* to = level->pixels.data() + i * 4;
        if (layout.luminance) {
            const uint8_t l = Channel(texel, layout.red, 0);
            to[0] = to[1] = to[2] = l;
        } else {
            to[0] = Channel(texel, layout.blue, 0);
            to[1] = Channel(texel, layout.green, 0);
            to[2] = Channel(texel, layout.red, 0);
        }
        to[3] = Channel(texel, layout.alpha, 255);
    }
}

// B, G, R of a 5:6:5 colour.
void Expand565(uint16_t c, uint8_t out[4])
{
    const uint32_t r = (c >> 11) & 31;
    const uint32_t g = (c >> 5) & 63;
    const uint32_t b = c & 31;
    // The top bits are repeated in the gap at the bottom so that the full range is reached: 31
    // becomes 248 | 7 = 255 and 0 stays 0. A plain shift would stop at 248.
    out[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
    out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[3] = 255;
}

// The 16 texels of a colour block, B, G, R, A each. DXT1 blocks with
// colour 0 not above colour 1 have three colours and transparent black.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint8_t texels[16][4])
{
    const uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // The order of the two colours selects the mode only in DXT1. DXT3 and DXT5 keep alpha in a
    // block of their own, so their colour half has four colours in either order. The raw 16-bit
    // values are compared, not the expanded ones.
    const bool fourColors = !dxt1 || c0 > c1;
    for (int k = 0; k < 3; ++k) {
        if (fourColors) {
            // The in-between colours lie at one and two thirds, rounded down: ends of 255 and 0
            // give 170 and 85.
            palette[2][k] = static_cast<uint8_t>((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = static_cast<uint8_t>((palette[0][k] + 2 * palette[1][k]) / 3);
        } else {
            palette[2][k] = static_cast<uint8_t>((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = fourColors ? 255 : 0;
    // Two bits per texel, the first texel in the lowest bits, going left to right and then down.
    const uint32_t indices = ReadU32(block + 4);
    for (int i = 0; i < 16; ++i) {
        std::memcpy(texels[i], palette[(indices >> (2 * i)) & 3], 4);
    }
}

// Replaces the alpha left by DecodeColorBlock with four stored bits per texel, the even texel in
// the low half of each byte. Multiplying by 17 repeats the digit, so 0xF becomes 0xFF.
void DecodeExplicitAlpha(const uint8_t* block, uint8_t texels[16][4])
{
    for (int i = 0; i < 16; ++i) {
        const uint32_t a = (block[i / 2] >> (4 * (i % 2))) & 0xF;
        texels[i][3] = static_cast<uint8_t>(a * 17);
    }
}

// Builds eight alphas from two stored ends, and the order of the ends picks the mode. With 255
// then 0, six values lie between, from 218 down to 36. With 0 then 255, only four do, starting at
// 51, and the last two entries are fixed at 0 and 255. Equal ends take the second mode.
void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t texels[16][4])
{
    uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    if (a[0] > a[1]) {
        for (uint32_t i = 1; i < 7; ++i) {
            a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
        }
    } else {
        for (uint32_t i = 1; i < 5; ++i) {
            a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        }
        a[6] = 0;
        a[7] = 255;
    }
    // The sixteen 3-bit indices cross byte boundaries, so all 48 bits are gathered into one word
    // before they are split.
    uint64_t indices = 0;
    for (int b = 0; b < 6; ++b) {
        indices |= static_cast<uint64_t>(block[2 + b]) << (8 * b);
    }
    for (int i = 0; i < 16; ++i) {
        texels[i][3] = static_cast<uint8_t>(a[(indices >> (3 * i)) & 7]);
    }
}

// Decodes whole 4 x 4 blocks into a scratch array and then copies out the part inside the level.
// Blocks are stored row by row.
void DecodeBlocks(const Layout& layout, const uint8_t* from, ImageLevel* level)
{
    const uint32_t blocksWide = (level->width + 3) / 4;
    const uint32_t blocksHigh = (level->height + 3) / 4;
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = from + (static_cast<std::size_t>(by) * blocksWide + bx) * layout.blockBytes;
            uint8_t texels[16][4];
            if (layout.format == PixelFormat::Dxt1) {
                DecodeColorBlock(block, true, texels);
            } else {
                // In the 16-byte formats the alpha comes first and the colour half starts at byte
                // 8. Colour must be decoded before alpha, because it sets the alpha of all its
                // texels.
                DecodeColorBlock(block + 8, false, texels);
                if (layout.format == PixelFormat::Dxt3) {
                    DecodeExplicitAlpha(block, texels);
                } else {
                    DecodeInterpolatedAlpha(block, texels);
                }
            }
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + i % 4;
                const uint32_t y = by * 4 + i / 4;
                // Blocks on the right and bottom edges can reach past the level. Without this
                // test, a 2 x 2 level would have all 16 texels written to a buffer that holds
                // four.
                if (x < level->width && y < level->height) {
                    std::memcpy(level->pixels.data() + (static_cast<std::size_t>(y) * level->width + x) * 4,
                                texels[i], 4);
                }
            }
        }
    }
}

} // namespace

bool IsDds(const void* data, std::size_t size)
{
    return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

bool ReadDdsInfo(const uint8_t* data, std::size_t size, ImageInfo* info, std::string* error)
{
    Parsed parsed;
    if (!Parse(data, size, &parsed, error)) {
        return false;
    }
    *info = parsed.info;
    return true;
}

// Parses again rather than relying on an earlier ReadDdsInfo. The image is left untouched when
// parsing fails, and its old levels are dropped on success.
bool DecodeDds(const uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    Parsed parsed;
    if (!Parse(data, size, &parsed, error)) {
        return false;
    }
    image->info = parsed.info;
    image->levels.clear();
    image->levels.reserve(parsed.info.mipLevels);
    const uint8_t* from = data + kHeaderEnd;
    for (uint32_t i = 0; i < parsed.info.mipLevels; ++i) {
        ImageLevel level;
        level.width = std::max(parsed.info.width >> i, 1u);
        level.height = std::max(parsed.info.height >> i, 1u);
        os::SizeBigBuffer(&level.pixels, static_cast<std::size_t>(level.width) * level.height * 4);
        if (parsed.layout.compressed) {
            DecodeBlocks(parsed.layout, from, &level);
        } else {
            DecodeMasked(parsed.layout, from, &level);
        }
        // Steps by the same byte count that Parse summed, which keeps the pointer inside the
        // checked data. It uses the stored size, not the decoded buffer's size.
        from += LevelBytes(parsed.layout, level.width, level.height);
        image->levels.push_back(std::move(level));
    }
    return true;
}

} // namespace d3dx
