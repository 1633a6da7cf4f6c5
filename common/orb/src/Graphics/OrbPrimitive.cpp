/*
 * Queues shapes and models for the renderer and draws them when their list entries are called. A
 * registration function takes a record from the fixed pool S_Prim, fills the part for its shape
 * and hands the record's address, with an Entry callback, to a draw list; S_PrimCount moves on
 * only if the list accepts it. The callback later passes the record to the matching draw function,
 * which sets its state and issues the vertices. Since the lists hold pointers into the pool,
 * OXPRIM_Clear and OXPRIM_Reset(false) belong after the queued entries have been drawn.
 */
#include "Graphics/OrbPrimitive.h"

#include "Camera/OrbCamera.h"
#include "Debug/OrbLogger.h"
#include "Debug/OrbProfiler.h"
#include "Graphics/Model/OrbModel.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbTexture.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbShaderResource.h"
#include "OrbSystem.h"
#include "Utility/OrbMathFunction.h"
#include "Utility/OrbVectorMath.h"
#include "port/d3dxeffect.h"

#include <cmath>
#include <cstring>

namespace {

using Orb::Renderer;

_OXPRIM_T S_Prim[OXPRIM_MAX];
u32 S_PrimCount = 0;

constexpr DWORD kFvf2D = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kFvf3D = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr u32 kCameraFlag = 1;
constexpr s32 kShapePriority = -1;
constexpr const char* kMotionBlurEffect = "motion_blur.cfx";

// Laid out as kFvf2D describes it: position with rhw, then colour. XYZRHW marks a vertex as
// already transformed, so x and y are render-target pixels and no matrix applies to them.
struct Vertex2D {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
// Five values of 4 bytes without padding. The size is passed as the vertex stride, so a member
// added here without a matching change to the FVF would make the device misread the data.
static_assert(sizeof(Vertex2D) == 20);

struct Vertex3D {
    float x, y, z;
    D3DCOLOR colour;
};
static_assert(sizeof(Vertex3D) == 16);

// Sine and cosine of degrees through the engine's sine table.
void SinCosDeg(float degrees, float* sine, float* cosine)
{
    // 182.04444 is 65536 / 360, so a full turn is 65536 steps; adding 2 and shifting right by 2
    // rounds to the table's 16384 steps. 90 degrees gives 16386 >> 2 = 4096, and the cosine is
    // read a quarter turn (4096) further on. The masks below wrap angles outside one turn: -90
    // degrees gives -4096, which becomes 12288.
    const s32 index = (2 - static_cast<s32>(degrees * -182.04444f)) >> 2;
    *sine = NUM_SinTable[index & 0x3FFF];
    *cosine = NUM_SinTable[(index + 4096) & 0x3FFF];
}

// The next record, or null with the kind's warning when the pool is full
// (or no renderer takes the entries).
_OXPRIM_T* NextRecord(const char* kind)
{
    if (S_PrimCount >= OXPRIM_MAX) {
        Orb::Logger::Print("%s: WARNING 登録数オーバー\n", kind);
        return nullptr;
    }
    if (!Renderer::getInstance()) {
        return nullptr;
    }
    // The count is not raised here, so the same slot comes back until Queue succeeds, and a
    // registration that gives up halfway uses nothing. Clearing the slot removes what an earlier
    // shape left in it.
    _OXPRIM_T* record = &S_Prim[S_PrimCount];
    std::memset(record, 0, sizeof(_OXPRIM_T));
    return record;
}

// Compiled once per draw function, so the lists can call them through one callback type while the
// argument is turned back into the record pointer that Queue passed.
template <void (*Draw)(const _OXPRIM_T*)>
void Entry(Orb::DrawList::Argument argument)
{
    Draw(reinterpret_cast<const _OXPRIM_T*>(argument));
}

// Hands the filled record to the renderer; it counts only when a list
// takes it.
bool Queue(u32 list, u32 layer, s32 priority, Orb::DrawList::Callback callback, _OXPRIM_T* record)
{
    // The renderer is used without another test because NextRecord hands out a record only when
    // one exists.
    if (!Renderer::getInstance()->addDrawList(list, priority, layer, kCameraFlag, callback,
                                              reinterpret_cast<Orb::DrawList::Argument>(record))) {
        return false;
    }
    ++S_PrimCount;
    return true;
}

template <void (*Draw)(const _OXPRIM_T*)>
bool Queue3D(u32 layer, _OXPRIM_T* record)
{
    return Queue(Renderer::DRAW_LIST_SCENE, layer, kShapePriority, Entry<Draw>, record);
}

template <void (*Draw)(const _OXPRIM_T*)>
bool Queue2D(u32 layer, _OXPRIM_T* record)
{
    return Queue(Renderer::DRAW_LIST_OVERLAY, layer, kShapePriority, Entry<Draw>, record);
}

D3DXVECTOR3 Load(const f32 v[3])
{
    D3DXVECTOR3 out;
    VEC3_Load(&out, v);
    return out;
}

Vertex3D At(const D3DXVECTOR3& p, u32 colour)
{
    return Vertex3D{p.x, p.y, p.z, colour};
}

// The renderer's first camera's inverse view: its rows are the screen's
// right, up and backward directions in the world.
D3DXMATRIX CameraFrame()
{
    D3DXMATRIX frame;
    MTX_Identity(&frame);
    const Renderer* renderer = Renderer::getInstance();
    // Without a renderer or a first camera the identity stays, and shapes meant to face the camera
    // lie in the world's xy plane.
    if (_OXCAM_T* cam = renderer ? renderer->getCamera(0) : nullptr) {
        frame = *OXCAM_GetInvView(cam);
    }
    return frame;
}

void Begin2D()
{
    OXPRIM_SetState(0);
    OXDX_SetTexture(0, nullptr);
    OXDX_SetFVF(kFvf2D);
}

void Begin3D(u32 zTest)
{
    OXPRIM_SetState(static_cast<u8>(zTest));
    OXDX_SetTexture(0, nullptr);
    OXDX_SetFVF(kFvf3D);
}

void Draw3D(D3DPRIMITIVETYPE type, UINT count, const Vertex3D* vertices)
{
    OXDX_GetDevice()->DrawPrimitiveUP(type, count, vertices, sizeof(Vertex3D));
}

// Flat shapes would vanish when seen from behind, so culling is off for this one draw. Afterwards
// it is set to counter-clockwise, Direct3D's default, whatever was set before.
void DrawUnculled(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitiveUP(type, count, vertices, stride);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

} // namespace

// ---- registrations -----------------------------------------------------------------

bool OXPRIM_Model(u32 layer, u32 priority, Orb::Model* model)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Model");
    if (!record) {
        return false;
    }
    // Just the pointer is kept, so the model has to live until the list has been drawn.
    record->model.model = model;
    return Queue(Renderer::DRAW_LIST_SCENE, layer, static_cast<s32>(priority), Entry<OXPRIM_ModelDraw>, record);
}

bool OXPRIM_2DRect(u32 layer, float x, float y, float width, float height, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_2DRect");
    if (!record) {
        return false;
    }
    const Renderer* renderer = Renderer::getInstance();
    const float scale = renderer->getScale();
    // Goes to render-target pixels: with a scale of 1.5 and a vertical offset of 60, y = 100
    // becomes 60 + 150 = 210. Width and height are scaled without the offset.
    record->rect = {x * scale, static_cast<float>(renderer->getOffsetY()) + y * scale, width * scale,
                    height * scale, colour};
    return Queue2D<OXPRIM_Draw2DRect>(layer, record);
}

bool OXPRIM_2DRectTex(u32 layer, float x, float y, float width, float height, _OX2DOBJ_T* texture, float uMin,
                      float vMin, float uMax, float vMax, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_2DRectTex");
    if (!record) {
        return false;
    }
    const Renderer* renderer = Renderer::getInstance();
    const float scale = renderer->getScale();
    // The destination is scaled as in OXPRIM_2DRect, but the u and v bounds are not, since they
    // measure the source texture. The texture is held by pointer and has to stay valid until the
    // record is drawn.
    record->rectTex = {x * scale, static_cast<float>(renderer->getOffsetY()) + y * scale, width * scale,
                       height * scale, uMin, vMin, uMax, vMax, colour, texture};
    return Queue2D<OXPRIM_Draw2DRectTex>(layer, record);
}

bool OXPRIM_2DTri(u32 layer, float x1, float y1, float x2, float y2, float x3, float y3, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_2DTri");
    if (!record) {
        return false;
    }
    // Stored as given, without the renderer's scale and offset, so the points are already
    // render-target pixels.
    record->tri2d = {x1, y1, x2, y2, x3, y3, colour};
    return Queue2D<OXPRIM_Draw2DTri>(layer, record);
}

bool OXPRIM_2DLine(u32 layer, float x1, float y1, float x2, float y2, u32 colour1, u32 colour2)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_2DLine");
    if (!record) {
        return false;
    }
    record->line2d = {x1, y1, x2, y2, colour1, colour2};
    return Queue2D<OXPRIM_Draw2DLine>(layer, record);
}

bool OXPRIM_Tri(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3,
                u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Tri");
    if (!record) {
        return false;
    }
    record->tri.zTest = zTest;
    // The points are copied into the record, so the caller's may be temporaries, like the end
    // points in OXPRIM_AxisTri, which are gone by the time the triangle is drawn.
    VEC3_Store(record->tri.p1, p1);
    VEC3_Store(record->tri.p2, p2);
    VEC3_Store(record->tri.p3, p3);
    record->tri.colour = colour;
    return Queue3D<OXPRIM_DrawTri>(layer, record);
}

// The points feed a triangle strip, so they run in zigzag order: p1, p2, p3 and p2, p3, p4 are its
// triangles, sharing the edge from p2 to p3. A unit square is (0,0), (1,0), (0,1), (1,1). Going
// round the outline, as OXPRIM_QuadLine does, would make the halves overlap.
bool OXPRIM_Plane(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3,
                  const D3DXVECTOR3* p4, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Plane");
    if (!record) {
        return false;
    }
    record->plane.zTest = zTest;
    VEC3_Store(record->plane.p1, p1);
    VEC3_Store(record->plane.p2, p2);
    VEC3_Store(record->plane.p3, p3);
    VEC3_Store(record->plane.p4, p4);
    record->plane.colour = colour;
    return Queue3D<OXPRIM_DrawPlane>(layer, record);
}

bool OXPRIM_Box(u32 layer, u8 zTest, const D3DXMATRIX* matrix, const D3DXVECTOR3* min, const D3DXVECTOR3* max,
                u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Box");
    if (!record) {
        return false;
    }
    record->box.zTest = zTest;
    MTX_Store(record->box.matrix, matrix);
    VEC3_Store(record->box.min, min);
    VEC3_Store(record->box.max, max);
    record->box.colour = colour;
    return Queue3D<OXPRIM_DrawBox>(layer, record);
}

bool OXPRIM_Circle(u32 layer, u8 zTest, const D3DXVECTOR3* centre, float radius, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Circle");
    if (!record) {
        return false;
    }
    record->circle.zTest = zTest;
    VEC3_Store(record->circle.centre, centre);
    record->circle.radius = radius;
    record->circle.colour = colour;
    return Queue3D<OXPRIM_DrawCircle>(layer, record);
}

bool OXPRIM_CircleWay(u32 layer, u8 zTest, const D3DXVECTOR3* centre, const D3DXVECTOR3* dir, float radius,
                      float stretch, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_CircleWay");
    if (!record) {
        return false;
    }
    record->circleWay.zTest = zTest;
    VEC3_Store(record->circleWay.centre, centre);
    VEC3_Store(record->circleWay.dir, dir);
    record->circleWay.radius = radius;
    record->circleWay.stretch = stretch;
    record->circleWay.colour = colour;
    return Queue3D<OXPRIM_DrawCircleWay>(layer, record);
}

bool OXPRIM_Cross(u32 layer, u8 zTest, const D3DXVECTOR3* centre, float size, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Cross");
    if (!record) {
        return false;
    }
    record->cross.zTest = zTest;
    VEC3_Store(record->cross.centre, centre);
    record->cross.size = size;
    record->cross.colour = colour;
    return Queue3D<OXPRIM_DrawCross>(layer, record);
}

bool OXPRIM_Line(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, u32 colour1, u32 colour2)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Line");
    if (!record) {
        return false;
    }
    record->line.zTest = zTest;
    VEC3_Store(record->line.p1, p1);
    VEC3_Store(record->line.p2, p2);
    record->line.colour1 = colour1;
    record->line.colour2 = colour2;
    return Queue3D<OXPRIM_DrawLine>(layer, record);
}

bool OXPRIM_Capsule(u32 layer, u8 zTest, const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, float radius, u32 colour)
{
    _OXPRIM_T* record = NextRecord("OXPRIM_Capsule");
    if (!record) {
        return false;
    }
    // Ends closer than 0.0001 give no axis to build the outline on, so a circle takes the
    // capsule's place; a radius that close to 0 leaves just the line. The record fetched above has
    // not been counted yet, so the function called here gets the same slot and nothing is wasted.
    if (VEC3_Distance(p0, p1) < 1e-4f) {
        return OXPRIM_Circle(layer, zTest, p0, radius, colour);
    }
    if (std::fabs(radius) < 1e-4f) {
        return OXPRIM_Line(layer, zTest, p0, p1, colour, colour);
    }
    record->capsule.zTest = zTest;
    VEC3_Store(record->capsule.p0, p0);
    VEC3_Store(record->capsule.p1, p1);
    record->capsule.radius = radius;
    record->capsule.colour = colour;
    return Queue3D<OXPRIM_DrawCapsule>(layer, record);
}

// The corners go round the outline, p1 to p2 to p3 to p4 and back to p1. The sides are separate
// lines, so up to four records are used, and the return value is true whatever the four calls
// gave.
bool OXPRIM_QuadLine(u32 layer, u8 zTest, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3,
                     const D3DXVECTOR3* p4, u32 colour)
{
    OXPRIM_Line(layer, zTest, p1, p2, colour, colour);
    OXPRIM_Line(layer, zTest, p2, p3, colour, colour);
    OXPRIM_Line(layer, zTest, p3, p4, colour, colour);
    OXPRIM_Line(layer, zTest, p4, p1, colour, colour);
    return true;
}

namespace {

// Position and unit axes of a matrix.
void Axes(const D3DXMATRIX* m, D3DXVECTOR3* position, D3DXVECTOR3 axes[3])
{
    MTX_GetRow3(position, 3, m);
    for (s32 i = 0; i < 3; ++i) {
        MTX_GetRow3(&axes[i], i, m);
        // Normalising takes the matrix's scale out, so a length of 2 gives an arm of 2 units even
        // under a matrix that scales by 10.
        VEC3_Normalize(&axes[i], &axes[i]);
    }
}

D3DXVECTOR3 Along(const D3DXVECTOR3& from, const D3DXVECTOR3& axis, float length)
{
    return D3DXVECTOR3(from.x + axis.x * length, from.y + axis.y * length, from.z + axis.z * length);
}

constexpr u32 kAxisColours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

} // namespace

bool OXPRIM_Axis(u32 layer, u8 zTest, const D3DXMATRIX* m, float length)
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 axes[3];
    Axes(m, &position, axes);
    bool result = false;
    for (s32 i = 0; i < 3; ++i) {
        const D3DXVECTOR3 end = Along(position, axes[i], length);
        // The axes take a record apiece, and the value returned is that of the last line, Z.
        result = OXPRIM_Line(layer, zTest, &position, &end, kAxisColours[i], kAxisColours[i]);
    }
    return result;
}

bool OXPRIM_AxisTri(u32 layer, u8 zTest, const D3DXMATRIX* m, float length)
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 axes[3];
    Axes(m, &position, axes);
    // X's and Z's triangles lean towards Y, Y's towards X.
    static const s32 kSide[3] = {1, 0, 1};
    bool result = false;
    for (s32 i = 0; i < 3; ++i) {
        // Gives a thin sliver with its long edge on the axis: a length of 10 reaches 10 units
        // along the axis and 1 unit towards the side axis.
        const D3DXVECTOR3 tip = Along(position, axes[i], length);
        const D3DXVECTOR3 side = Along(position, axes[kSide[i]], length * 0.1f);
        result = OXPRIM_Tri(layer, zTest, &position, &tip, &side, kAxisColours[i]);
    }
    return result;
}

void OXPRIM_Grid(u32 layer, float spacing, int count, u32 colour)
{
    // Centres the grid on the origin in the plane y = 0. A count of 10 with spacing 1 gives half =
    // 5 and lines from -5 to 5, which is 11 in each direction, or 22 records of the pool.
    const float half = static_cast<float>(count) * spacing * 0.5f;
    for (int i = 0; i <= count; ++i) {
        const float at = static_cast<float>(i) * spacing - half;
        const D3DXVECTOR3 from(at, 0.0f, -half);
        const D3DXVECTOR3 to(at, 0.0f, half);
        OXPRIM_Line(layer, 1, &from, &to, colour, colour);
    }
    for (int i = 0; i <= count; ++i) {
        const float at = static_cast<float>(i) * spacing - half;
        const D3DXVECTOR3 from(-half, 0.0f, at);
        const D3DXVECTOR3 to(half, 0.0f, at);
        OXPRIM_Line(layer, 1, &from, &to, colour, colour);
    }
}

// Wipes the records as well as the count. A list entry still pointing at one would find zeros,
// including a null model pointer.
void OXPRIM_Clear()
{
    S_PrimCount = 0;
    std::memset(S_Prim, 0, sizeof(S_Prim));
}

// Frees the slots without wiping them, since NextRecord clears a slot when it hands it out. With
// keep set the call changes nothing, and new shapes are added behind the existing ones.
void OXPRIM_Reset(bool keep)
{
    if (!keep) {
        S_PrimCount = 0;
    }
}

u32 OXPRIM_GetCount()
{
    return S_PrimCount;
}

// ---- drawing -------------------------------------------------------------------------

void OXPRIM_SetState(u8 zTest)
{
    // The 3D shapes store their vertices in world space, so a world matrix left over from a model
    // would move them.
    if (IDirect3DDevice9* device = OXDX_GetDevice()) {
        D3DXMATRIX identity;
        MTX_Identity(&identity);
        device->SetTransform(D3DTS_WORLD, &identity);
    }
    OXDX_SetRenderState(D3DRS_ZENABLE, zTest);
    // Matters just while depth testing is on: Direct3D writes no depth when ZENABLE is off, so
    // shapes queued with zTest 0 leave the depth buffer alone.
    OXDX_SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    OXDX_SetRenderState(D3DRS_FOGENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    OXDX_SetBlendMode(OXDX_BLEND_HALF);
}

void OXPRIM_ModelDraw(const _OXPRIM_T* record)
{
    OXPERF_Begin("OXPRIM_ModelDraw", 0x80C80000u);
    record->model.model->Draw();
    OXPERF_End("OXPRIM_ModelDraw");
    // Puts the world matrix back to the identity, so whatever is drawn next does not inherit one
    // set for this model.
    D3DXMATRIX identity;
    MTX_Identity(&identity);
    OXDX_GetDevice()->SetTransform(D3DTS_WORLD, &identity);
}

void OXPRIM_ModelBlurDraw(const _OXPRIM_T* record)
{
    using Orb::IO::Resource::ResourceManager;
    using Orb::IO::Resource::ShaderResource;
    OXPERF_Begin("OXPRIM_ModelDraw", 0x80C80000u);
    const ShaderResource* shader =
        ResourceManager::GetResource<ShaderResource>(kMotionBlurEffect, Orb::IO::Resource::TYPE_SHADER);
    ID3DXEffect* effect = shader ? shader->GetEffect() : nullptr;
    const Renderer* renderer = Renderer::getInstance();
    // If the effect is not there, or there is no renderer, the model is not drawn by this function
    // at all; the profiler section is still closed and the world matrix still reset.
    if (effect && renderer) {
        effect->SetFloat("blurScale", 10.0f);
        const _OX2DOBJ_T* frame = renderer->getFrameTexture();
        effect->SetTexture("BlurFilterTexture", frame ? frame->texture : nullptr);
        // The picture fills the display mode's part of the square frame.
        const Orb::System* system = Orb::System::getInstance();
        const Orb::DisplayModeSize& mode = Orb::System::getDisplayMode(system ? system->mDisplayMode : 1);
        const f32 size = renderer->getOffscreenSize();
        // The used part of the frame as fractions: a 1280x720 mode in a 2048 frame gives 0.625 and
        // about 0.352.
        const f32 area[2] = {static_cast<f32>(mode.width) / size, static_cast<f32>(mode.height) / size};
        effect->SetFloatArray("BlurFilterArea", area, 2);
        record->model.model->DrawWithEffect(effect);
        // The effect and the device (stage 1, where the effect's second
        // sampler goes) would keep the frame texture: it is drawn into next.
        effect->SetTexture("BlurFilterTexture", nullptr);
        OXDX_SetTexture(1, nullptr);
    }
    OXPERF_End("OXPRIM_ModelDraw");
    D3DXMATRIX identity;
    MTX_Identity(&identity);
    OXDX_GetDevice()->SetTransform(D3DTS_WORLD, &identity);
}

void OXPRIM_Draw2DRect(const _OXPRIM_T* record)
{
    const auto& r = record->rect;
    // Top left, top right, bottom left, bottom right: with positive width and height the strip
    // winds clockwise on screen, which counter-clockwise culling keeps. That is why no culling
    // switch is needed here.
    const Vertex2D strip[4] = {
        {r.x, r.y, 0.0f, 1.0f, r.colour},
        {r.x + r.width, r.y, 0.0f, 1.0f, r.colour},
        {r.x, r.y + r.height, 0.0f, 1.0f, r.colour},
        {r.x + r.width, r.y + r.height, 0.0f, 1.0f, r.colour},
    };
    Begin2D();
    OXDX_GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex2D));
}

void OXPRIM_Draw2DRectTex(const _OXPRIM_T* record)
{
    // Through the texture functions: the coordinates are a source rectangle
    // in texels.
    const auto& r = record->rectTex;
    const float destination[4] = {r.x, r.y, r.width, r.height};
    const float source[4] = {r.uMin, r.vMin, r.uMax, r.vMax};
    OXTEX_Draw(r.texture, destination, source, r.colour);
}

void OXPRIM_Draw2DTri(const _OXPRIM_T* record)
{
    const auto& t = record->tri2d;
    const Vertex2D tri[3] = {
        {t.x1, t.y1, 0.0f, 1.0f, t.colour},
        {t.x2, t.y2, 0.0f, 1.0f, t.colour},
        {t.x3, t.y3, 0.0f, 1.0f, t.colour},
    };
    Begin2D();
    // The three points may come in either winding, so the triangle is drawn without culling.
    DrawUnculled(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex2D));
}

void OXPRIM_Draw2DLine(const _OXPRIM_T* record)
{
    const auto& l = record->line2d;
    const Vertex2D line[2] = {
        {l.x1, l.y1, 0.0f, 1.0f, l.colour1},
        {l.x2, l.y2, 0.0f, 1.0f, l.colour2},
    };
    Begin2D();
    OXDX_GetDevice()->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, line, sizeof(Vertex2D));
}

void OXPRIM_DrawTri(const _OXPRIM_T* record)
{
    const auto& t = record->tri;
    const Vertex3D tri[3] = {At(Load(t.p1), t.colour), At(Load(t.p2), t.colour), At(Load(t.p3), t.colour)};
    Begin3D(t.zTest);
    DrawUnculled(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex3D));
}

void OXPRIM_DrawPlane(const _OXPRIM_T* record)
{
    const auto& p = record->plane;
    const Vertex3D strip[4] = {At(Load(p.p1), p.colour), At(Load(p.p2), p.colour), At(Load(p.p3), p.colour),
                               At(Load(p.p4), p.colour)};
    Begin3D(p.zTest);
    DrawUnculled(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex3D));
}

void OXPRIM_DrawLine(const _OXPRIM_T* record)
{
    const auto& l = record->line;
    const Vertex3D line[2] = {At(Load(l.p1), l.colour1), At(Load(l.p2), l.colour2)};
    Begin3D(l.zTest);
    Draw3D(D3DPT_LINESTRIP, 1, line);
}

void OXPRIM_DrawBox(const _OXPRIM_T* record)
{
    const auto& b = record->box;
    D3DXMATRIX matrix;
    MTX_Load(&matrix, b.matrix);
    const D3DXVECTOR3 lo = Load(b.min);
    const D3DXVECTOR3 hi = Load(b.max);
    const D3DXVECTOR3 local[8] = {
        {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
    };
    Vertex3D c[8];
    // min and max are in the matrix's own space, so the corners are transformed one by one; a
    // rotating matrix gives a turned box, not a larger one aligned to the world.
    for (int i = 0; i < 8; ++i) {
        D3DXVECTOR3 p;
        VEC3_Transform(&p, &matrix, &local[i]);
        c[i] = At(p, b.colour);
    }
    // Each edge once, so a translucent box shows all twelve alike.
    const Vertex3D strip[10] = {c[0], c[1], c[2], c[3], c[0], c[4], c[5], c[6], c[7], c[4]};
    // The strip above goes round the lo.z face (0, 1, 2, 3, 0), crosses to 4 and goes round the
    // hi.z face, nine edges in all. These pairs are the three connecting edges that remain.
    const Vertex3D list[6] = {c[3], c[7], c[2], c[6], c[1], c[5]};
    Begin3D(b.zTest);
    Draw3D(D3DPT_LINESTRIP, 9, strip);
    Draw3D(D3DPT_LINELIST, 3, list);
}

void OXPRIM_DrawCircle(const _OXPRIM_T* record)
{
    const auto& c = record->circle;
    const D3DXMATRIX frame = CameraFrame();
    const D3DXVECTOR3 centre = Load(c.centre);
    // 17 points make 16 segments of 22.5 degrees; the last point, at 360 degrees, falls on the
    // first and closes the ring.
    Vertex3D strip[17];
    for (int i = 0; i < 17; ++i) {
        float sine = 0.0f;
        float cosine = 0.0f;
        SinCosDeg(22.5f * static_cast<float>(i), &sine, &cosine);
        const D3DXVECTOR3 local(sine * c.radius, cosine * c.radius, 0.0f);
        D3DXVECTOR3 p;
        // Transformed as a direction, so the camera's axes turn the offset but its position is
        // left out; the circle's own centre is added afterwards.
        VEC3_TransformNormal(&p, &frame, &local);
        VEC3_Add(&p, &p, &centre);
        strip[i] = At(p, c.colour);
    }
    Begin3D(c.zTest);
    Draw3D(D3DPT_LINESTRIP, 16, strip);
}

void OXPRIM_DrawCircleWay(const _OXPRIM_T* record)
{
    const auto& c = record->circleWay;
    D3DXMATRIX frame;
    const D3DXVECTOR3 dir = Load(c.dir);
    // The ring is built in the xy plane of a frame made from dir, so its facing follows dir and
    // not the camera as in OXPRIM_DrawCircle.
    MTX_AimAxis(&frame, 2, &dir, true);
    const D3DXVECTOR3 centre = Load(c.centre);
    Vertex3D strip[17];
    for (int i = 0; i < 17; ++i) {
        float sine = 0.0f;
        float cosine = 0.0f;
        SinCosDeg(22.5f * static_cast<float>(i), &sine, &cosine);
        // Stretch widens the x direction alone: 0 keeps a true circle, while a radius of 2 with a
        // stretch of 0.5 reaches 3 units along x and 2 along y.
        const D3DXVECTOR3 local(sine * c.radius * (c.stretch + 1.0f), cosine * c.radius, 0.0f);
        D3DXVECTOR3 p;
        VEC3_TransformNormal(&p, &frame, &local);
        VEC3_Add(&p, &p, &centre);
        strip[i] = At(p, c.colour);
    }
    Begin3D(c.zTest);
    Draw3D(D3DPT_LINESTRIP, 16, strip);
}

void OXPRIM_DrawCross(const _OXPRIM_T* record)
{
    const auto& c = record->cross;
    D3DXMATRIX frame = CameraFrame();
    const D3DXVECTOR3 centre = Load(c.centre);
    Vertex3D list[4];
    for (s32 axis = 0; axis < 2; ++axis) {
        D3DXVECTOR3 direction;
        MTX_GetRow3(&direction, axis, &frame);
        // Rows 0 and 1 are the camera's right and up, so the cross faces the viewer. An arm runs
        // size units to both sides of the centre, 2 * size from end to end.
        list[2 * axis] = At(Along(centre, direction, c.size), c.colour);
        list[2 * axis + 1] = At(Along(centre, direction, -c.size), c.colour);
    }
    Begin3D(c.zTest);
    Draw3D(D3DPT_LINELIST, 2, list);
}

void OXPRIM_DrawCapsule(const _OXPRIM_T* record)
{
    const auto& c = record->capsule;
    D3DXMATRIX view = CameraFrame();
    D3DXVECTOR3 z;
    MTX_GetRow3(&z, 2, &view);
    const D3DXVECTOR3 p0 = Load(c.p0);
    const D3DXVECTOR3 p1 = Load(c.p1);
    D3DXVECTOR3 d;
    VEC3_Sub(&d, &p1, &p0);
    D3DXVECTOR3 s;
    // The cross product is at right angles to both the capsule's axis and the camera's backward
    // direction, so stepping one radius along it from the ends gives the two side lines as the
    // viewer sees them.
    VEC3_Cross(&s, &d, &z);
    VEC3_Normalize(&s, &s);
    VEC3_Scale(&s, &s, c.radius);

    Begin3D(c.zTest);
    const Vertex3D side1[2] = {At(Along(p0, s, 1.0f), c.colour), At(Along(p1, s, 1.0f), c.colour)};
    const Vertex3D side2[2] = {At(Along(p0, s, -1.0f), c.colour), At(Along(p1, s, -1.0f), c.colour)};
    Draw3D(D3DPT_LINESTRIP, 1, side1);
    Draw3D(D3DPT_LINESTRIP, 1, side2);

    D3DXMATRIX frame;
    MTX_Identity(&frame);
    D3DXVECTOR3 rows[3] = {d, s, z};
    for (s32 i = 0; i < 3; ++i) {
        // The frame needs unit rows because the radius is applied to the cap points themselves;
        // for s this takes out the radius it was scaled by above. z need not be at right angles to
        // d, since the cap points have a local z of 0.
        VEC3_Normalize(&rows[i], &rows[i]);
        MTX_SetRow3(&frame, i, &rows[i]);
    }
    for (int cap = 0; cap < 2; ++cap) {
        // The cap around p1 faces along d, the one around p0 against it.
        const D3DXVECTOR3& centre = cap == 0 ? p1 : p0;
        // x runs along d, so angles from -90 to 90 have a cosine of 0 or more and bulge past p1,
        // while 90 to 270 bulge the other way past p0. Seven points in steps of 30 degrees make
        // the half circle, and its ends, one radius along s on either side, meet the side lines.
        const float first = cap == 0 ? -90.0f : 90.0f;
        // Row 3 is the translation, so VEC3_Transform places the points around this end with no
        // separate addition of the centre.
        MTX_SetRow3(&frame, 3, &centre);
        Vertex3D strip[7];
        for (int i = 0; i < 7; ++i) {
            float sine = 0.0f;
            float cosine = 0.0f;
            SinCosDeg(first + 30.0f * static_cast<float>(i), &sine, &cosine);
            const D3DXVECTOR3 local(cosine * c.radius, sine * c.radius, 0.0f);
            D3DXVECTOR3 p;
            VEC3_Transform(&p, &frame, &local);
            strip[i] = At(p, c.colour);
        }
        Draw3D(D3DPT_LINESTRIP, 6, strip);
    }
}
