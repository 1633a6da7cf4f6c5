/*
 * Sends an image held in memory to the reader for its kind. DDS and JPEG are recognised by their
 * own tests, and whatever fails both goes to the stb reader. Decoding first reads the image's
 * info, so empty or unreadable input and oversized pictures are refused before the pixel decoder
 * runs.
 */
#include "image.h"

namespace d3dx {

bool ReadImageInfo(const void* data, std::size_t size, ImageInfo* info, std::string* error)
{
    if (!data || size == 0) {
        *error = "no data";
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (IsDds(data, size)) {
        return ReadDdsInfo(bytes, size, info, error);
    }
    return IsJpeg(data, size) ? ReadJpegInfo(bytes, size, info, error) : ReadStbInfo(bytes, size, info, error);
}

bool DecodeImage(const void* data, std::size_t size, Image* image, std::string* error, uint32_t maxWidth,
                 uint32_t maxHeight)
{
    ImageInfo info;
    if (!ReadImageInfo(data, size, &info, error)) {
        return false;
    }
    // Measured before decoding: a small file may claim a huge picture.
    if (info.width > maxWidth || info.height > maxHeight) {
        *error = "image of " + std::to_string(info.width) + " x " + std::to_string(info.height) + " larger than " +
                 std::to_string(maxWidth) + " x " + std::to_string(maxHeight);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The kind is tested in the same order as in ReadImageInfo, so the decoder matches the reader
    // that supplied the measured size.
    if (IsDds(data, size)) {
        return DecodeDds(bytes, size, image, error);
    }
    return IsJpeg(data, size) ? DecodeJpeg(bytes, size, image, error) : DecodeStb(bytes, size, image, error);
}

} // namespace d3dx
