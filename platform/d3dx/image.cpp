#include "image.h"

namespace d3dx {

bool ReadImageInfo(const void* data, std::size_t size, ImageInfo* info, std::string* error)
{
    if (!data || size == 0) {
        *error = "no data";
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    return IsDds(data, size) ? ReadDdsInfo(bytes, size, info, error) : ReadStbInfo(bytes, size, info, error);
}

bool DecodeImage(const void* data, std::size_t size, Image* image, std::string* error)
{
    if (!data || size == 0) {
        *error = "no data";
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    return IsDds(data, size) ? DecodeDds(bytes, size, image, error) : DecodeStb(bytes, size, image, error);
}

} // namespace d3dx
