/*
 * Shows a named texture resource in a debug window by two separate routes. Draw sends the picture
 * and caption to the game's own renderer and refreshes mTexture each time, while Paint copies
 * level 0 of the texture into a GDI bitmap and stretches that into a device context. Both look the
 * resource up again through GetTexture by the name that SetTexture stored. When the name is empty
 * or the resource has gone, they add nothing to the plain window.
 */
#include "Debug/GUI/OrbTextureViewer.h"

#include "Core/OrbPath.h"
#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbPrimitive.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbTextureResource.h"
#include "port/wingdi.h"

#include <cstdio>
#include <cstring>

namespace Orb::DebugGUI {

namespace {

constexpr u32 kCaptionActive = 0xFFFFFFFF;
// Colours are ARGB: alpha 0x40 is 64 / 255, about a quarter opacity, so the caption of an inactive
// window fades back.
constexpr u32 kCaptionInactive = 0x40FFFFFF;
constexpr u32 kCaptionStrip = 0x40000020;
constexpr u32 kOpaqueWhite = 0xFFFFFFFF;

} // namespace

// The one static rect is handed out by reference, so moving it in Create changes what later
// callers get.
TYPES::_rect_tag& TextureViewer::NextRect()
{
    static TYPES::_rect_tag next{32.0f, 64.0f, 320.0f, 338.0f};
    return next;
}

TextureViewer* TextureViewer::Create(const std::string& name, const TYPES::_rect_tag& rect)
{
    // A caller may pass NextRect() itself, and AdvanceNextRect changes that same object. The copy
    // keeps the position from before the move; without it the window would open one step too far
    // along.
    const TYPES::_rect_tag place = rect;
    AdvanceNextRect(NextRect(), place);
    TextureViewer* pCtrl = new TextureViewer(name, place, nullptr);
    ORB_ASSERT_MSG(((pCtrl) != NULL), "(　´∀｀)＜ぬるぽ");
    return pCtrl;
}

TextureViewer::TextureViewer(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent)
    : Window(name, rect, parent)
{
}

TextureViewer::~TextureViewer()
{
    // Only the preview surface carries a reference that this object must give back; mTexture and
    // mpPreviewTexture are plain pointers.
    if (mpPreview) {
        mpPreview->Release();
    }
}

const char* TextureViewer::GetFormatName(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return "A8R8G8B8";
    case D3DFMT_P8:
        return "P8";
    case D3DFMT_V16U16:
        return "V16U16";
    case D3DFMT_DXT1:
        return "DXT1";
    case D3DFMT_DXT2:
        return "DXT2";
    case D3DFMT_DXT3:
        return "DXT3";
    case D3DFMT_DXT4:
        return "DXT4";
    case D3DFMT_DXT5:
        return "DXT5";
    default:
        return "unknown";
    }
}

IO::Resource::TextureResource* TextureViewer::GetTexture()
{
    using IO::Resource::ResourceManager;
    if (!ResourceManager::GetInstance()) {
        return nullptr;
    }
    // Asked every frame: a missing texture must not warn every frame.
    const std::string key = IO::ExtractFileName(mTextureName);
    if (!ResourceManager::IsExist(key, IO::Resource::TYPE_ANY)) {
        return nullptr;
    }
    return ResourceManager::GetResource<IO::Resource::TextureResource>(key, IO::Resource::TYPE_ANY);
}

void TextureViewer::SetTexture(const std::string& name)
{
    // Stored before the lookup because GetTexture reads it. It stays stored on failure, so a
    // texture that is loaded later still appears at the next Draw.
    mTextureName = name;
    const IO::Resource::TextureResource* texture = GetTexture();
    if (!texture) {
        Logger::Print("リソースマネージャーからテクスチャが見つからなかったぞ[%s]\n", name.c_str());
        return;
    }
    // Only the width changes: a 512 x 256 texture turns a width of 320 into 640, a 256 x 512 one
    // into 160. The check keeps a zero height out of the division.
    if (texture->GetHeight() > 0) {
        mRect.width *= static_cast<f32>(texture->GetWidth()) / static_cast<f32>(texture->GetHeight());
    }
}

void TextureViewer::Draw()
{
    Window::Draw();
    if (!mVisible || mMode == WINDOW_MODE_MINIMIZE) {
        return;
    }
    const IO::Resource::TextureResource* texture = mTextureName.empty() ? nullptr : GetTexture();
    // A texture released since the last draw must not be drawn again.
    mTexture = {};
    if (texture) {
        mTexture.width = static_cast<f32>(texture->GetWidth());
        mTexture.height = static_cast<f32>(texture->GetHeight());
        mTexture.format = texture->GetFormat();
        mTexture.texture = texture->GetTexture();
    }
    if (!mTexture.texture) {
        return;
    }
    TYPES::_rect_tag client{};
    GetRect(&client);
    // The client rect is relative to the window, so the window's position is added here; Paint
    // uses the client position as it is.
    const f32 x = mRect.x + client.x;
    const f32 y = mRect.y + client.y;
    // The position must be restored after the text, or later debug text would start from this
    // window. The text is only queued here, so it comes out over the picture sent below.
    DebugFont::SetPosition(static_cast<int>(x) + 7, static_cast<int>(y));
    DebugFont::PrintColor(IsActive() ? kCaptionActive : kCaptionInactive, "%d*%d [%s]",
                          static_cast<int>(mTexture.width), static_cast<int>(mTexture.height),
                          GetFormatName(mTexture.format));
    DebugFont::RestorePosition();
    // The source area spans the full texture size, so the whole texture fills the client area
    // whatever its shape.
    OXPRIM_2DRectTex(0, x, y, client.width, client.height, &mTexture, 0.0f, 0.0f, mTexture.width, mTexture.height,
                     kOpaqueWhite);
    OXPRIM_2DRect(0, x, y, client.width * 0.5f, static_cast<f32>(DebugFont::LINE_HEIGHT), kCaptionStrip);
}

} // namespace Orb::DebugGUI

namespace Orb::DebugGUI {

void TextureViewer::Paint(HDC dc)
{
    Window::Paint(dc);
    if (!mVisible || mMode == WINDOW_MODE_MINIMIZE || mTextureName.empty()) {
        return;
    }
    const IO::Resource::TextureResource* texture = GetTexture();
    IDirect3DTexture9* d3dTexture = texture ? texture->GetTexture() : nullptr;
    if (!d3dTexture) {
        return;
    }
    // The surface is fetched again only when the texture pointer changes. The old one is released
    // first, as GetSurfaceLevel adds a reference and overwrites the pointer.
    if (d3dTexture != mpPreviewTexture) {
        if (mpPreview) {
            mpPreview->Release();
            mpPreview = nullptr;
        }
        mpPreviewTexture = d3dTexture;
        d3dTexture->GetSurfaceLevel(0, &mpPreview);
    }
    const int width = static_cast<int>(texture->GetWidth());
    const int height = static_cast<int>(texture->GetHeight());
    const D3DFORMAT format = texture->GetFormat();
    TYPES::_rect_tag client{};
    GetRect(&client);
    HDC source = GDI_CreateBufferDC(width, height);
    D3DLOCKED_RECT locked{};
    // Both formats take four bytes per pixel, which the row copy assumes; other formats go
    // straight to the caption.
    const bool fourBytes = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    if (source && mpPreview && fourBytes && SUCCEEDED(mpPreview->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        std::uint32_t* pixels = GDI_GetPixels(source, nullptr, nullptr);
        // Rows are copied one by one because a locked row may be longer than its pixels: at width
        // 100 the pixels take 400 bytes, while Pitch can be larger. The target rows are packed
        // without a gap.
        for (int y = 0; y < height; ++y) {
            std::memcpy(pixels + static_cast<size_t>(y) * width,
                        static_cast<const std::uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                        static_cast<size_t>(width) * 4);
        }
        mpPreview->UnlockRect();
        // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining their
        // colours bitwise.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, static_cast<int>(client.x), static_cast<int>(client.y), static_cast<int>(client.width),
                   static_cast<int>(client.height), source, 0, 0, width, height, SRCCOPY);
    }
    DeleteDC(source);
    char caption[64];
    // GetFormatName has no case for X8R8G8B8, so it is named here; the caption in Draw shows
    // "unknown" for it.
    const char* name = format == D3DFMT_X8R8G8B8 ? "X8R8G8B8" : GetFormatName(format);
    // The longest possible text is 34 characters, so it fits and length equals what was written.
    const int length = std::snprintf(caption, sizeof(caption), "%d*%d [%s]", width, height, name);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 7, static_cast<int>(client.y), caption, length);
}

} // namespace Orb::DebugGUI
