// Image files decoded on the CPU for the D3DX texture functions: PNG, BMP
// and TGA through stb_image, JPEG through libjpeg-turbo, DDS through our own
// reader. Private to the stand-in layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

// In the order of D3DX's image file formats.
enum class FileFormat : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4 };

// The pixel layout a file holds, as D3DX names it.
enum class PixelFormat : uint32_t {
    Unknown,
    A8R8G8B8,
    X8R8G8B8,
    R8G8B8,
    A8B8G8R8,
    X8B8G8R8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    X4R4G4B4,
    L8,
    A8,
    A8L8,
    Dxt1,
    Dxt3,
    Dxt5,
};

// Textures larger than this on a side are refused.
constexpr uint32_t kMaxImageSize = 16384;

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    // Levels the file holds: 1 except for DDS files with a mip chain.
    uint32_t mipLevels = 0;
    PixelFormat format = PixelFormat::Unknown;
    FileFormat fileFormat = FileFormat::Bmp;
};

// One level as bytes B, G, R, A per texel, rows from the top; a file
// without alpha gives 255.
struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

struct Image {
    ImageInfo info;
    std::vector<ImageLevel> levels;
};

// False with the reason in *error for a file that is not a whole image of
// a kind we read (a BMP or TGA whose pixel data is shorter than its header
// says among them). DecodeImage also refuses, before decoding, a picture
// wider or taller than the limits.
bool ReadImageInfo(const void* data, std::size_t size, ImageInfo* info, std::string* error);
bool DecodeImage(const void* data, std::size_t size, Image* image, std::string* error,
                 uint32_t maxWidth = kMaxImageSize, uint32_t maxHeight = kMaxImageSize);

// The kinds behind ReadImageInfo and DecodeImage.
bool IsDds(const void* data, std::size_t size);
bool ReadDdsInfo(const uint8_t* data, std::size_t size, ImageInfo* info, std::string* error);
bool DecodeDds(const uint8_t* data, std::size_t size, Image* image, std::string* error);
bool IsJpeg(const void* data, std::size_t size);
bool ReadJpegInfo(const uint8_t* data, std::size_t size, ImageInfo* info, std::string* error);
bool DecodeJpeg(const uint8_t* data, std::size_t size, Image* image, std::string* error);
bool ReadStbInfo(const uint8_t* data, std::size_t size, ImageInfo* info, std::string* error);
bool DecodeStb(const uint8_t* data, std::size_t size, Image* image, std::string* error);

// How a level is scaled: None copies the overlap and leaves the rest
// transparent black; Point takes the nearest texel; Linear blends the four
// nearest; Triangle and Box average the covered texels when shrinking and
// blend like Linear when enlarging.
enum class Filter : uint32_t { None, Point, Linear, Triangle, Box };

// Texels equal to `key` (0xAARRGGBB) become transparent black.
void ApplyColorKey(ImageLevel* level, uint32_t key);
ImageLevel ResizeLevel(const ImageLevel& source, uint32_t width, uint32_t height, Filter filter);
// Halves the level down to `levels` levels in all (level 0 included).
std::vector<ImageLevel> MakeMipChain(ImageLevel top, uint32_t levels, Filter filter);
// Levels of a full chain for that size: down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

} // namespace d3dx
