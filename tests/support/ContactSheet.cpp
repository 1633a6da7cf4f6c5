/*
 * Decodes a list of PNG files to packed RGB, scales each to one cell size and writes the grid as a
 * single PNG. The first picture that reads sets the cell height, so later ones with other
 * proportions are stretched to fit. A picture keeps its index from the path list throughout, which
 * fixes its place in the grid.
 */
#include "ContactSheet.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace lvtest {

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPicture(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // The format has to be chosen between the two libpng calls: PNG_IMAGE_SIZE below and the final
    // read both depend on it.
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace

bool WriteContactSheet(const std::vector<std::string>& pictures, const std::string& path, int columns, int cellWidth)
{
    if (pictures.empty() || columns <= 0 || cellWidth <= 0) {
        return false;
    }
    std::vector<Picture> read(pictures.size());
    int cellHeight = 0;
    bool any = false;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (ReadPicture(pictures[i], read[i]) && read[i].width > 0) {
            if (!any) {
                // Integer division: a 640 x 480 picture in a 320 wide cell gives 320 * 480 / 640 =
                // 240. A very flat picture can give 0, which is refused below.
                cellHeight = cellWidth * read[i].height / read[i].width;
            }
            any = true;
        }
    }
    if (!any || cellHeight <= 0) {
        return false;
    }
    // Rounds up so that a part-filled last row counts: 5 pictures in 4 columns give (5 + 3) / 4 =
    // 2.
    const int rows = static_cast<int>((pictures.size() + columns - 1) / columns);
    const int width = cellWidth * columns;
    const int height = cellHeight * rows;
    std::vector<unsigned char> sheet(static_cast<size_t>(width) * height * 3, 0);
    for (size_t i = 0; i < read.size(); ++i) {
        const Picture& picture = read[i];
        if (picture.width <= 0) {
            continue;
        }
        // Picture 5 of a 4-column sheet with 320 x 240 cells lands at left 1 * 320, top 1 * 240.
        const int left = static_cast<int>(i % columns) * cellWidth;
        const int top = static_cast<int>(i / columns) * cellHeight;
        // Nearest texel: enough for looking, and the same bytes every run.
        for (int y = 0; y < cellHeight; ++y) {
            const int sy = y * picture.height / cellHeight;
            for (int x = 0; x < cellWidth; ++x) {
                const int sx = x * picture.width / cellWidth;
                const unsigned char* from = &picture.rgb[(static_cast<size_t>(sy) * picture.width + sx) * 3];
                unsigned char* to = &sheet[(static_cast<size_t>(top + y) * width + left + x) * 3];
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, sheet.data(), 0, nullptr) != 0;
}

} // namespace lvtest
