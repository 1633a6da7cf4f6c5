/*
 * Opens a texture viewer window for a chosen list item when its extension names an image format;
 * other items are ignored. One shared callback object serves all callers.
 */
#include "IO/OrbFileListCallback.h"

#include "Debug/GUI/OrbTextureViewer.h"

namespace Orb::IO {

namespace {

FileListCallback s_fileListCallback;

} // namespace

FileListCallback& FileListCallback::GetInstance()
{
    return s_fileListCallback;
}

void FileListCallback::OpenItem(const std::string& item)
{
    static const char* const kImageExtensions[] = {"dds", "png", "bmp", "tga", "jpg", "jpeg"};
    const std::string::size_type dot = item.rfind('.');
    if (dot == std::string::npos) {
        return;
    }
    // Only the part after the last dot counts: "icon.v2.png" gives "png", and a name ending in a
    // dot gives an empty text that matches nothing.
    const std::string extension = item.substr(dot + 1);
    for (const char* image : kImageExtensions) {
        if (extension == image) {
            DebugGUI::TextureViewer* viewer =
                DebugGUI::TextureViewer::Create(item, DebugGUI::TextureViewer::NextRect());
            if (viewer) {
                viewer->SetTexture(item);
            }
            return;
        }
    }
}

} // namespace Orb::IO
