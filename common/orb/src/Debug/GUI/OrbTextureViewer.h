// A debug window that shows one texture resource by name: the texture over
// the client area with a caption of its size and pixel format.
#pragma once

#include "Debug/GUI/OrbGUIWindow.h"
#include "Graphics/OrbTexture.h"

#include <string>

namespace Orb {

namespace IO::Resource {
class TextureResource;
}

namespace DebugGUI {

class TextureViewer : public Window {
public:
    TextureViewer(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent);
    ~TextureViewer() override;

    // A top-level viewer; fails a check when it cannot be allocated. A rect
    // at the shared next-viewer position moves that position on.
    static TextureViewer* Create(const std::string& name, const TYPES::_rect_tag& rect);
    // Where the file list opens the next viewer (initially 32, 64, 320 x 338).
    static TYPES::_rect_tag& NextRect();
    // The format's name in the caption; "unknown" for formats it does not name.
    static const char* GetFormatName(D3DFORMAT format);

    // The texture resource named after the file part of `name`; a found
    // texture widens the window to the texture's aspect.
    void SetTexture(const std::string& name);
    // Null when no such resource exists.
    IO::Resource::TextureResource* GetTexture();
    const std::string& GetTextureName() const { return mTextureName; }

    void Draw() override;
    // In a pop-up: the texture's picture stretched over the client area
    // (A8R8G8B8 and X8R8G8B8 textures; others show the caption alone) and
    // the caption, which also names X8R8G8B8.
    void Paint(HDC dc) override;
    // The preview's source: level 0 of the texture last painted; held.
    IDirect3DSurface9* GetPreviewSurface() const { return mpPreview; }

private:
    std::string mTextureName;
    // The resource's texture as of the last draw; not owned.
    _OX2DOBJ_T mTexture{};
    IDirect3DSurface9* mpPreview = nullptr;
    IDirect3DTexture9* mpPreviewTexture = nullptr;
};

} // namespace DebugGUI
} // namespace Orb
