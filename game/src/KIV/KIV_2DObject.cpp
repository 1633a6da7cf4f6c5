/*
 * Loads, creates and draws textures as 2D pictures in screen coordinates, and copies the render
 * target into them. A record pairs a texture with its size in texels, which the quad functions use
 * to turn a source rectangle into texture coordinates. Quads go through two shared vertex arrays
 * whose rhw is set once, so KIV_Init2D has to run before the first of them is drawn. Drawing sets
 * the render states it needs and leaves fog and depth test on, whatever they were before. Records
 * from loading or creating belong to the caller and end with KIV_Release2DObject.
 */
#include "KIV/KIV_2DObject.h"

#include "Core/OrbMemory.h"
#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Texture.h"
#include "port/d3dx9tex.h"
#include "port/dxerr.h"

#include <cmath>
#include <cstring>
#include <string>

// Each quad overwrites these arrays. That is possible because DrawPrimitiveUP takes its copy of
// the vertices before it returns.
KIVTLVERTEX KIV_2DQuad[4];
KIVTVERTEX KIV_2DQuadFast[4];

namespace {

// Tried in this order, so if several files share a name the earliest extension wins.
constexpr const char* kExtensions[] = {".ORS", ".DDS", ".PNG", ".BMP"};

tagKIV2DOBJ* NewRecord()
{
    void* memory = Orb::Memory::Allocater::Malloc(sizeof(tagKIV2DOBJ), Orb::Memory::AREA_TYPE_SYS);
    // A zeroed record has no texture, no size and no colour key, which the later null tests on the
    // texture rely on.
    std::memset(memory, 0, sizeof(tagKIV2DOBJ));
    return static_cast<tagKIV2DOBJ*>(memory);
}

void FreeRecord(tagKIV2DOBJ* object)
{
    Orb::Memory::Allocater::Free(object, Orb::Memory::AREA_TYPE_SYS);
}

struct Corners {
    f32 left, top, right, bottom;
    f32 u0, v0, u1, v1;
};

// The scaled corners and the texel-centred coordinates of the source.
Corners QuadCorners(f32 x, f32 y, f32 width, f32 height, const tagKIV2DOBJ* object, s32 sourceX, s32 sourceY,
                    s32 sourceWidth, s32 sourceHeight)
{
    // Only the position and size on screen are scaled; the source rectangle stays in texels.
    const f32 scale = KIV_GetScreenScale();
    x *= scale;
    y *= scale;
    width *= scale;
    height *= scale;
    const f32 w = static_cast<f32>(object->width);
    const f32 h = static_cast<f32>(object->height);
    // Direct3D 9 puts pixel centres of pre-transformed vertices at whole coordinates but texel
    // centres at halves. Adding 0.5 lines them up: in a texture 256 wide, source column 0 becomes
    // u = 0.5 / 256.
    return {x,
            y,
            x + width,
            y + height,
            (static_cast<f32>(sourceX) + 0.5f) / w,
            (static_cast<f32>(sourceY) + 0.5f) / h,
            (static_cast<f32>(sourceX + sourceWidth) + 0.5f) / w,
            (static_cast<f32>(sourceY + sourceHeight) + 0.5f) / h};
}

void FillQuad(const Corners& c, u32 color)
{
    // Top left, top right, bottom left, bottom right: the order a two-triangle strip needs. rhw is
    // not written here and keeps the value from KIV_Init2D.
    const f32 xs[4] = {c.left, c.right, c.left, c.right};
    const f32 ys[4] = {c.top, c.top, c.bottom, c.bottom};
    const f32 us[4] = {c.u0, c.u1, c.u0, c.u1};
    const f32 vs[4] = {c.v0, c.v0, c.v1, c.v1};
    for (int i = 0; i < 4; ++i) {
        KIV_2DQuad[i].x = xs[i];
        KIV_2DQuad[i].y = ys[i];
        KIV_2DQuad[i].color = color;
        KIV_2DQuad[i].u = us[i];
        KIV_2DQuad[i].v = vs[i];
    }
}

// Blended screen drawing; afterwards fog on, depth test on, blending off.
void DrawBlended(IDirect3DTexture9* texture, s32 blendMode, D3DPRIMITIVETYPE type, u32 primitiveCount,
                 const KIVTLVERTEX* vertices)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    KIV_SetBlendMode(blendMode);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    KIV_BindTexture(texture);
    device->SetFVF(KIV_FVF_TLVERTEX);
    device->DrawPrimitiveUP(type, primitiveCount, vertices, sizeof(KIVTLVERTEX));
    // These are fixed values, not the caller's earlier ones. Code that draws with fog or depth
    // test off has to turn them off again afterwards.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                 const RECT* destinationRect)
{
    OXDX_GetDevice()->StretchRect(source, sourceRect, destination, destinationRect, D3DTEXF_NONE);
}

// Render target 0 and level 0 of the object; false (nothing held) when
// either is missing.
bool ScreenAndSurface(const tagKIV2DOBJ* object, IDirect3DSurface9** screen, IDirect3DSurface9** surface)
{
    *screen = nullptr;
    *surface = nullptr;
    // On success the caller holds one reference to each surface and must release both.
    if (!object || !object->texture) {
        return false;
    }
    if (FAILED(OXDX_GetDevice()->GetRenderTarget(0, screen))) {
        *screen = nullptr;
        return false;
    }
    // The render target is already held at this point, so it has to be given back before reporting
    // failure.
    if (FAILED(object->texture->GetSurfaceLevel(0, surface))) {
        (*screen)->Release();
        *screen = nullptr;
        *surface = nullptr;
        return false;
    }
    return true;
}

} // namespace

void KIV_Init2D()
{
    // The fill code never writes rhw, and with the zero of a fresh global the vertices would have
    // no usable screen position.
    for (int i = 0; i < 4; ++i) {
        KIV_2DQuad[i].rhw = 1.0f;
        KIV_2DQuadFast[i].rhw = 1.0f;
    }
}

// Takes a name without extension and returns null if no file exists, its data can't be had or no
// texture can be made from it. The record is freed again on each of these ways out.
tagKIV2DOBJ* KIV_Load2DObject(const char* name, u32 colorKey)
{
    tagKIV2DOBJ* object = NewRecord();
    std::string file;
    for (const char* extension : kExtensions) {
        const std::string candidate = std::string(name) + extension;
        if (Orb::IO::FileManager::IsExist(Orb::Path(candidate))) {
            file = candidate;
            break;
        }
    }
    if (file.empty()) {
        FreeRecord(object);
        return nullptr;
    }
    D3DCOLOR key = 0;
    // Any colorKey other than 0 selects the same key, opaque black; the value passed is not used
    // as a colour.
    if (colorKey) {
        key = 0xFF000000;
        object->colorKeyed = 1;
    }
    const Orb::IO::FileHandle handle = Orb::IO::FileManager::Load(Orb::Path(file), true);
    const u8* data = Orb::IO::FileManager::IsValidHandle(handle) ? Orb::IO::FileManager::GetAdress(handle) : nullptr;
    if (!data) {
        FreeRecord(object);
        return nullptr;
    }
    // "_nmip" anywhere in the name, folders included, limits the texture to one level; other names
    // get a full mip chain.
    const UINT levels = std::strstr(name, "_nmip") ? 1 : D3DX_DEFAULT;
    const HRESULT result = D3DXCreateTextureFromFileInMemoryEx(
        OXDX_GetDevice(), data, Orb::IO::FileManager::GetSize(handle), D3DX_DEFAULT, D3DX_DEFAULT, levels, 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_POINT, key, nullptr, nullptr, &object->texture);
    // The texture holds the picture now; a pack member's bytes can be read
    // again should the name be loaded once more.
    Orb::IO::FileManager::ReturnToPack(handle);
    if (FAILED(result) || !object->texture) {
        // A file that is no readable image is bad data: reported, and the
        // caller goes without the image.
        if (result == D3DXERR_INVALIDDATA) {
            Orb::Logger::Warning("テクスチャ生成に失敗しました。%s [%s]", DXGetErrorDescriptionA(result), name);
        } else {
            Orb::Logger::Error("テクスチャ生成に失敗しました。%s [%s]", DXGetErrorDescriptionA(result), name);
        }
        FreeRecord(object);
        return nullptr;
    }
    IDirect3DSurface9* surface = nullptr;
    // The size is read from the texture rather than the file, since D3DX may round a picture's
    // size up to powers of two. Source rectangles are measured in these texels.
    if (SUCCEEDED(object->texture->GetSurfaceLevel(0, &surface))) {
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        surface->Release();
        object->width = desc.Width;
        object->height = desc.Height;
    }
    return object;
}

// Unlike KIV_Load2DObject, a failed texture does not give a null result, so callers have to test
// object->texture as well.
tagKIV2DOBJ* KIV_Create2DObject(u32 width, u32 height, u8 kind)
{
    tagKIV2DOBJ* object = NewRecord();
    // Kind 1 is a render target in the back buffer's format, so the screen can be copied into it
    // without a format change. Textures in the default pool are lost on a device reset and must be
    // released before it.
    const DWORD usage = kind == 1 ? D3DUSAGE_RENDERTARGET : 0;
    const D3DFORMAT format = kind == 1 ? OXDX_GetPresentParameters()->BackBufferFormat : D3DFMT_R8G8B8;
    object->width = width;
    object->height = height;
    const HRESULT result =
        D3DXCreateTexture(OXDX_GetDevice(), width, height, 1, usage, format, D3DPOOL_DEFAULT, &object->texture);
    if (FAILED(result) || !object->texture) {
        // The record stays, without a texture: owners test for that to make
        // it again after a device reset.
        object->texture = nullptr;
        Orb::Logger::Warning("KIV_Create2DObject: テクスチャ生成に失敗しました。%s [%u x %u]",
                             DXGetErrorDescriptionA(result), width, height);
        return object;
    }
    IDirect3DSurface9* surface = nullptr;
    // A new render target has undefined contents, so it starts out as transparent black.
    if (SUCCEEDED(object->texture->GetSurfaceLevel(0, &surface))) {
        OXDX_GetDevice()->ColorFill(surface, nullptr, 0x00000000);
        surface->Release();
    }
    return object;
}

void KIV_Release2DObject(tagKIV2DOBJ* object)
{
    if (!object) {
        return;
    }
    KIV_ReleaseTexture(object->texture);
    FreeRecord(object);
}

void KIV_Render2DObject(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY,
                        s32 sourceWidth, s32 sourceHeight, s32 blendMode, u32 color)
{
    if (!object) {
        Orb::Logger::Warning("2DオブジェクトがNULLだぜ");
        return;
    }
    // Silent, unlike the null object above: a record without a texture is a normal result of
    // KIV_Create2DObject.
    if (!object->texture) {
        return;
    }
    // White at blend mode 0 changes nothing in the picture, so the variant without vertex colour
    // can draw it.
    if (blendMode == 0 && color == 0xFFFFFFFF) {
        KIV_Render2DObjectFast(x, y, width, height, object, sourceX, sourceY, sourceWidth, sourceHeight);
        return;
    }
    FillQuad(QuadCorners(x, y, width, height, object, sourceX, sourceY, sourceWidth, sourceHeight), color);
    DrawBlended(object->texture, blendMode, D3DPT_TRIANGLESTRIP, 2, KIV_2DQuad);
}

// Draws the picture opaque and untinted from vertices that carry no colour.
void KIV_Render2DObjectFast(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY,
                            s32 sourceWidth, s32 sourceHeight)
{
    if (!object || !object->texture) {
        return;
    }
    const Corners c = QuadCorners(x, y, width, height, object, sourceX, sourceY, sourceWidth, sourceHeight);
    const f32 xs[4] = {c.left, c.right, c.left, c.right};
    const f32 ys[4] = {c.top, c.top, c.bottom, c.bottom};
    const f32 us[4] = {c.u0, c.u1, c.u0, c.u1};
    const f32 vs[4] = {c.v0, c.v0, c.v1, c.v1};
    for (int i = 0; i < 4; ++i) {
        KIV_2DQuadFast[i].x = xs[i];
        KIV_2DQuadFast[i].y = ys[i];
        KIV_2DQuadFast[i].u = us[i];
        KIV_2DQuadFast[i].v = vs[i];
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // One and zero make the source replace the target even if blending happens to be enabled. The
    // factors are left like this, so later blended drawing must set its own.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    KIV_BindTexture(object->texture);
    device->SetFVF(KIV_FVF_TVERTEX);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, KIV_2DQuadFast, sizeof(KIVTVERTEX));
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// Scales the quad about the pivot, then turns it. The angle is in radians, and because y grows
// downward a positive one turns clockwise on screen.
void KIV_Render2DObjectEx(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY,
                          s32 sourceWidth, s32 sourceHeight, u8 pivot, f32 scaleX, f32 scaleY, f32 angle, s32 blendMode,
                          u32 color)
{
    if (!object || !object->texture) {
        return;
    }
    const Corners c = QuadCorners(x, y, width, height, object, sourceX, sourceY, sourceWidth, sourceHeight);
    FillQuad(c, color);
    // The pivot on the scaled quad.
    const f32 left = c.left;
    const f32 top = c.top;
    const f32 w = c.right - c.left;
    const f32 h = c.bottom - c.top;
    f32 px = left + w / 2.0f;
    f32 py = top + h / 2.0f;
    // The high digit picks the row (0 middle, 1 top, 2 bottom), the low digit the column (0
    // centre, 1 right, 2 left): 0x12 is the top left corner. Other values fall back to the centre.
    switch (pivot) {
    case 0x01:
        px = left + w;
        break;
    case 0x02:
        px = left;
        break;
    case 0x10:
        py = top;
        break;
    case 0x11:
        px = left + w;
        py = top;
        break;
    case 0x12:
        px = left;
        py = top;
        break;
    case 0x20:
        py = top + h;
        break;
    case 0x21:
        px = left + w;
        py = top + h;
        break;
    case 0x22:
        px = left;
        py = top + h;
        break;
    default:
        break;
    }
    const double sine = std::sin(static_cast<double>(angle));
    const double cosine = std::cos(static_cast<double>(angle));
    // Cutting the offsets to whole pixels can shrink the quad: one 25 pixels wide with a centred
    // pivot has offsets of 12.5, which become 12, so it is drawn 24 wide at scale 1.
    for (KIVTLVERTEX& vertex : KIV_2DQuad) {
        // Offsets in whole pixels, toward zero.
        const double dx = static_cast<double>(static_cast<s32>(vertex.x - px));
        const double dy = static_cast<double>(static_cast<s32>(vertex.y - py));
        vertex.x = static_cast<f32>(px + (dx * cosine * scaleX - dy * sine * scaleY));
        vertex.y = static_cast<f32>(py + (dx * sine * scaleX + dy * cosine * scaleY));
    }
    DrawBlended(object->texture, blendMode, D3DPT_TRIANGLESTRIP, 2, KIV_2DQuad);
}

// The vertices are used as given: no screen scale is applied, and rhw has to be filled in by the
// caller. A null object draws with a null texture.
void KIV_RenderTLPrimitive(const KIVTLVERTEX* vertices, u32 primitiveCount, tagKIV2DOBJ* object, s32 blendMode,
                           D3DPRIMITIVETYPE type)
{
    DrawBlended(object ? object->texture : nullptr, blendMode, type, primitiveCount, vertices);
}

void KIV_CopyScreenTo2DObject(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY)
{
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    (void)sourceX;
    (void)sourceY;
    IDirect3DSurface9* screen;
    IDirect3DSurface9* surface;
    if (!ScreenAndSurface(object, &screen, &surface)) {
        return;
    }
    // Null rectangles copy the whole render target onto the whole of level 0, stretching if the
    // sizes differ. The position, size and source arguments have no influence.
    StretchRect(screen, nullptr, surface, nullptr);
    surface->Release();
    screen->Release();
}

void KIV_StretchScreenTo2DObject(s32 width, s32 height, tagKIV2DOBJ* object)
{
    IDirect3DSurface9* screen;
    IDirect3DSurface9* surface;
    if (!ScreenAndSurface(object, &screen, &surface)) {
        return;
    }
    const RECT source{0, 0, width / 2, height / 2};
    // Right and bottom are edges, not sizes, so the rectangles overlap and later copies cover
    // earlier ones. For 640 x 480 the 320 x 240 source goes to areas of 640 x 480, 320 x 480, 640
    // x 240 and last 320 x 240. The object must be at least width x height, as StretchRect rejects
    // rectangles outside a surface.
    const RECT destinations[4] = {{0, 0, width, height},
                                  {width / 2, 0, width, height},
                                  {0, height / 2, width, height},
                                  {width / 2, height / 2, width, height}};
    for (const RECT& destination : destinations) {
        StretchRect(screen, &source, surface, &destination);
    }
    surface->Release();
    screen->Release();
}
