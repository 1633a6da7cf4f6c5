/*
 * Turns each mesh of a ModelData into a part with its own vertex buffer and draws the parts
 * through an effect or the fixed pipeline. The constructor settles one of three ways for good:
 * static, skinned on the processor, or skinned by the effect. Update takes the world matrix, moves
 * the skeleton and, for processor skinning, refills the drawn buffers; Draw then sets lights,
 * camera and per-part values. Parts and meshes share one index throughout. The model data is kept
 * by pointer and read while drawing, so it must outlive the model.
 */
#include "Graphics/Model/OrbModel.h"

#include "Camera/OrbCamera.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbDebugSwitch.h"
#include "Debug/OrbLogger.h"
#include "Graphics/Model/OrbModelData.h"
#include "Graphics/Model/OrbSkelton.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbLightFog.h"
#include "Graphics/OrbPrimitive.h"
#include "Graphics/OrbRenderState.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "IO/Resource/OrbResouceManager.h"
#include "IO/Resource/OrbShaderResource.h"
#include "IO/Resource/OrbTextureResource.h"
#include "Utility/OrbVectorMath.h"
#include "port/d3dxeffect.h"

#include <cmath>
#include <cstring>

namespace Orb {

namespace {

// Static parts and the processor skinning's output (0x152).
struct StaticVertex {
    f32 x, y, z;
    f32 nx, ny, nz;
    D3DCOLOR colour;
    f32 u, v;
};
// The flags fix the order of the fields: position, normal, colour, texture coordinates, 12 + 12 +
// 4 + 8 = 36 bytes. Changing the struct means changing the flags too.
constexpr DWORD kStaticFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(sizeof(StaticVertex) == 36);

// Parts the effect skins (0x111E): four weights, four bone bytes.
struct SkinVertex {
    f32 x, y, z;
    f32 weight[4];
    u8 bone[4];
    f32 nx, ny, nz;
    f32 u, v;
};
// Five blend values follow the position; the last is read as four bytes, which leaves four floats
// for weights. That gives 12 + 16 + 4 + 12 + 8 = 52 bytes and no room for a vertex colour.
constexpr DWORD kSkinFvf = D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;
static_assert(sizeof(SkinVertex) == 52);

// Weights at or below this do not count.
constexpr f32 kWeightEpsilon = 0.00001f;
// Entries of the effect's bone palette.
constexpr u32 kPaletteSize = 64;

// The tag may stand anywhere in the name and case matters; one name can carry several tags.
bool NameHas(const std::string& name, const char* tag)
{
    return name.find(tag) != std::string::npos;
}

// Whether every index of the triangle lies inside its list.
bool TriangleIsWhole(const ModelData::Mesh& mesh, const ModelData::Triangle& t)
{
    for (int c = 0; c < 3; ++c) {
        // Texture indices are tested only when CornerOf would use them, as coordinates stored in
        // the triangle take precedence. CornerOf itself tests nothing and relies on this.
        if (t.position[c] >= mesh.positions.size() || (t.hasNormal && t.normal[c] >= mesh.normals.size()) ||
            (!t.hasTexCoord && t.hasTexCoordIndex && t.texCoordIndex[c] >= mesh.texCoords.size())) {
            return false;
        }
    }
    return true;
}

// The triangles a part is built from: those whose indices all hold.
stl::sys::vector<const ModelData::Triangle*, Memory::AREA_TYPE_SYS> WholeTriangles(const ModelData::Mesh& mesh)
{
    // Holds pointers into the mesh's own list, valid as long as that list does not change.
    stl::sys::vector<const ModelData::Triangle*, Memory::AREA_TYPE_SYS> whole;
    whole.reserve(mesh.triangles.size());
    for (const ModelData::Triangle& t : mesh.triangles) {
        if (TriangleIsWhole(mesh, t)) {
            whole.push_back(&t);
        }
    }
    if (whole.size() != mesh.triangles.size()) {
        Logger::Warning("Model::Model: メッシュ[%s]の範囲外の番号を持つポリゴン%u個を外しました", mesh.name.c_str(),
                        static_cast<u32>(mesh.triangles.size() - whole.size()));
    }
    return whole;
}

// Missing data gets a default: an upward normal, opaque white, and texture coordinates of 0 from
// the cleared struct.
StaticVertex CornerOf(const ModelData::Mesh& mesh, const ModelData::Triangle& t, int c)
{
    StaticVertex v{};
    const D3DXVECTOR3& p = mesh.positions[t.position[c]];
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    const D3DXVECTOR3 normal = t.hasNormal ? mesh.normals[t.normal[c]] : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    v.nx = normal.x;
    v.ny = normal.y;
    v.nz = normal.z;
    v.colour = t.hasColour ? t.colour[c] : 0xFFFFFFFFu;
    if (t.hasTexCoord) {
        v.u = t.texCoord[c].x;
        v.v = t.texCoord[c].y;
    } else if (t.hasTexCoordIndex) {
        v.u = mesh.texCoords[t.texCoordIndex[c]].x;
        v.v = mesh.texCoords[t.texCoordIndex[c]].y;
    }
    return v;
}

// The triangle's weights when they fit the mesh's bone list, else null.
const f32* WeightsOf(const ModelData::Mesh& mesh, const ModelData::Triangle& t)
{
    // Weights are stored corner by corner, one for each bone of the mesh. With 5 bones there are
    // 15, and corner 2 starts at 10. A list of another length would be read out of step, so it
    // counts as no weights.
    if (t.weights.empty() || t.weights.size() != 3 * mesh.boneNames.size()) {
        return nullptr;
    }
    return t.weights.data();
}

IDirect3DVertexBuffer9* MakeBuffer(u32 vertexCount, u32 stride, DWORD fvf)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!device || vertexCount == 0) {
        return nullptr;
    }
    // Multiplied in 64 bits, so a huge vertex count fails the size test below instead of wrapping
    // to a small buffer.
    const u64 bytes = static_cast<u64>(vertexCount) * stride;
    IDirect3DVertexBuffer9* buffer = nullptr;
    // A managed buffer survives a device reset without being rebuilt. Its contents are written
    // only at build time or by SkinVertices.
    if (bytes > 0x7FFFFFFFu ||
        FAILED(device->CreateVertexBuffer(static_cast<UINT>(bytes), 0, fvf, D3DPOOL_MANAGED, &buffer, nullptr))) {
        Logger::Warning("Model::Model: 頂点バッファを作れません[%u頂点]", vertexCount);
        return nullptr;
    }
    return buffer;
}

// The renderer's first camera: the view and projection models draw with.
const _OXCAM_T* RendererCamera()
{
    Renderer* renderer = Renderer::getInstance();
    return renderer ? renderer->getCamera(0) : nullptr;
}

void SetColour(ID3DXEffect* effect, const char* name, const D3DCOLORVALUE& colour)
{
    const f32 values[4] = {colour.r, colour.g, colour.b, colour.a};
    effect->SetFloatArray(name, values, 4);
}

void SetFloats(ID3DXEffect* effect, const char* name, f32 a, f32 b, f32 c, f32 d)
{
    const f32 values[4] = {a, b, c, d};
    effect->SetFloatArray(name, values, 4);
}

void Release(IDirect3DVertexBuffer9** buffer)
{
    // Nulling the pointer lets ReleaseBuffers run twice, and drawing skips a part whose vertex
    // buffer is null.
    if (*buffer) {
        (*buffer)->Release();
        *buffer = nullptr;
    }
}

// The part's first material: its index and its texture's name.
void TakeFirstMaterial(const ModelData& data, const ModelData::Mesh& mesh, Model::MeshPart* part)
{
    // Reset first, so a mesh without a usable material ends with index -1 and no texture name.
    // SetNodeTexture calls this again to undo an override.
    part->materialIndex = -1;
    part->textureName.clear();
    if (mesh.materials.empty() || mesh.materials[0] >= data.materials.size()) {
        return;
    }
    part->materialIndex = static_cast<s32>(mesh.materials[0]);
    const s32 texture = data.materials[mesh.materials[0]].texture;
    if (texture >= 0 && static_cast<u32>(texture) < data.textureNames.size()) {
        part->textureName = data.textureNames[texture];
    }
}

// The name rules and the rest-pose vertices of a part drawn in the
// 36-byte format.
void BuildStaticPart(const ModelData& data, const ModelData::Mesh& mesh,
                     const stl::sys::vector<const ModelData::Triangle*, Memory::AREA_TYPE_SYS>& triangles,
                     Model::MeshPart* part)
{
    part->name = mesh.name;
    part->fog = !NameHas(part->name, "_nofog");
    part->alphaBlend = NameHas(part->name, "_alpha");
    part->depthWrite = !NameHas(part->name, "_nozw");
    // Corners are not shared: each triangle writes its own three vertices, and no index buffer is
    // needed.
    part->vertexCount = static_cast<u32>(triangles.size() * 3);
    part->vertexBuffer = MakeBuffer(part->vertexCount, sizeof(StaticVertex), kStaticFvf);
    if (part->vertexBuffer) {
        void* locked = nullptr;
        part->vertexBuffer->Lock(0, 0, &locked, 0);
        auto* out = static_cast<StaticVertex*>(locked);
        for (const ModelData::Triangle* t : triangles) {
            for (int c = 0; c < 3; ++c) {
                *out++ = CornerOf(mesh, *t, c);
            }
        }
        part->vertexBuffer->Unlock();
    }
    TakeFirstMaterial(data, mesh, part);
}

} // namespace

Model::Model(const ModelData* data, ID3DXEffect* effect)
    : mpData(data)
    , mpEffect(effect)
{
    MTX_Identity(&mInputWorld);
    MTX_Identity(&mWVP);
    MTX_Identity(&mPrevWVP);
    MTX_Identity(&mWorld);
    // A model with a single bone gets no skeleton and is treated as static.
    if (data->bones.size() > 1) {
        mpSkelton = new Skelton(data);
    }
    // One part per mesh in the same order; later code uses a part's position to find its mesh. The
    // list keeps its size until destruction, so pointers from FindPart stay valid.
    mParts.resize(data->meshes.size());
    for (MeshPart& part : mParts) {
        MTX_Identity(&part.uvMatrix);
    }
    // Decided once from the constructor's effect. It fixes the vertex format, so an effect set
    // later does not change the mode.
    if (mpSkelton) {
        mSkinMode = effect ? SKIN_EFFECT : SKIN_SOFTWARE;
    }
    switch (mSkinMode) {
    case SKIN_STATIC:
        createStaticMesh();
        break;
    case SKIN_SOFTWARE:
        createSoftSkinMesh();
        break;
    case SKIN_EFFECT:
        createSkinMesh();
        break;
    }
    if (mpSkelton) {
        mpSkelton->UpdateBone(nullptr);
    }
}

Model::~Model()
{
    // Runs while the parts still exist, as it compares their buffers with the bound one. The model
    // data and the effect are not deleted here; the skeleton is.
    ReleaseBuffers();
    mParts.clear();
    delete mpSkelton;
    mTextures.clear();
}

void Model::ReleaseBuffers()
{
    // A binding keeps a buffer, and the buffer the device, alive: the
    // device lets go of the model's buffers with the model.
    if (IDirect3DDevice9* device = OXDX_GetDevice()) {
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 0;
        UINT stride = 0;
        // GetStreamSource adds a reference, which the Release below gives back. It also keeps the
        // buffer alive while it is being unbound.
        if (SUCCEEDED(device->GetStreamSource(0, &stream, &offset, &stride)) && stream) {
            for (const MeshPart& part : mParts) {
                if (stream == part.vertexBuffer || stream == part.skinnedBuffer) {
                    device->SetStreamSource(0, nullptr, 0, 0);
                }
            }
            stream->Release();
        }
    }
    for (MeshPart& part : mParts) {
        Release(&part.vertexBuffer);
        Release(&part.skinnedBuffer);
    }
}

void Model::createStaticMesh()
{
    for (size_t i = 0; i < mParts.size(); ++i) {
        const ModelData::Mesh& mesh = mpData->meshes[i];
        BuildStaticPart(*mpData, mesh, WholeTriangles(mesh), &mParts[i]);
    }
}

void Model::createSoftSkinMesh()
{
    // Drawn like a static part: the rest pose stays in the vertex buffer,
    // each update blends it into the skinned buffer, which is drawn.
    for (size_t i = 0; i < mParts.size(); ++i) {
        const ModelData::Mesh& mesh = mpData->meshes[i];
        MeshPart& part = mParts[i];
        const auto triangles = WholeTriangles(mesh);
        BuildStaticPart(*mpData, mesh, triangles, &part);
        part.skinnedBuffer = MakeBuffer(part.vertexCount, sizeof(StaticVertex), kStaticFvf);
        // The mesh's bone list as skeleton bones.
        stl::sys::vector<u8, Memory::AREA_TYPE_SYS> bones;
        for (const std::string& name : mesh.boneNames) {
            // Bones are looked up once here, so the per-vertex loop in SkinVertices works with
            // skeleton indices and no names.
            bones.push_back(mpSkelton->GetBoneIndex(name.c_str()));
        }
        part.skin.clear();
        part.skin.reserve(part.vertexCount);
        for (const ModelData::Triangle* t : triangles) {
            // Null when the weights do not match the bone list; the corners then keep zero weights
            // and stay in the rest pose.
            const f32* weights = WeightsOf(mesh, *t);
            for (int c = 0; c < 3; ++c) {
                MeshPart::SkinWeights skin{};
                u32 taken = 0;
                // Takes the first four bones in list order that weigh enough, not the four
                // heaviest. With weights 0.1, 0, 0.2, 0.3, 0.1, 0.3 it takes bones 0, 2, 3 and 4.
                for (size_t b = 0; weights && b < bones.size() && taken < 4; ++b) {
                    const f32 w = weights[c * bones.size() + b];
                    if (w > kWeightEpsilon) {
                        skin.bone[taken] = bones[b];
                        skin.weight[taken] = w;
                        ++taken;
                    }
                }
                // Added for every corner, weighted or not, so entry i belongs to vertex i of the
                // buffer.
                part.skin.push_back(skin);
            }
        }
    }
}

void Model::createSkinMesh()
{
    for (size_t i = 0; i < mParts.size(); ++i) {
        const ModelData::Mesh& mesh = mpData->meshes[i];
        MeshPart& part = mParts[i];
        part.name = mesh.name;
        // Only this tag is read on the effect path; fog and depth writing keep the part's starting
        // values.
        part.alphaBlend = NameHas(part.name, "_alpha");
        // Bones past the palette are ignored, not remapped. The warning names 65 as the first one
        // that cannot be used.
        if (mesh.boneNames.size() > kPaletteSize) {
            Logger::Warning("Model::Model: メッシュ[%s]の骨%u本のうち%u本目以降は使えません", mesh.name.c_str(),
                            static_cast<u32>(mesh.boneNames.size()), kPaletteSize + 1);
        }
        const size_t boneCount = mesh.boneNames.size();
        const size_t usable = boneCount < kPaletteSize ? boneCount : kPaletteSize;
        const auto triangles = WholeTriangles(mesh);
        part.vertexCount = static_cast<u32>(triangles.size() * 3);
        part.vertexBuffer = MakeBuffer(part.vertexCount, sizeof(SkinVertex), kSkinFvf);
        if (part.vertexBuffer) {
            void* data = nullptr;
            part.vertexBuffer->Lock(0, 0, &data, 0);
            auto* out = static_cast<SkinVertex*>(data);
            for (size_t n = 0; n < triangles.size(); ++n) {
                const ModelData::Triangle& t = *triangles[n];
                const f32* weights = WeightsOf(mesh, t);
                for (int c = 0; c < 3; ++c) {
                    const StaticVertex corner = CornerOf(mesh, t, c);
                    SkinVertex v{};
                    v.x = corner.x;
                    v.y = corner.y;
                    v.z = corner.z;
                    v.nx = corner.nx;
                    v.ny = corner.ny;
                    v.nz = corner.nz;
                    v.u = corner.u;
                    v.v = corner.v;
                    u32 taken = 0;
                    std::string named;
                    for (size_t b = 0; weights && b < usable; ++b) {
                        // The step is the full bone count even when fewer are usable, because the
                        // weights are laid out for the whole list. With 70 bones, bone 3 of corner
                        // 1 is at 73; a step of 64 would read 67.
                        const f32 w = weights[c * boneCount + b];
                        if (w <= kWeightEpsilon) {
                            continue;
                        }
                        named += (named.empty() ? "" : ",") + mesh.boneNames[b];
                        if (taken < 4) {
                            v.weight[taken] = w;
                            // This is the bone's place in the mesh's own list, not in the
                            // skeleton. DrawParts fills the palette in that same order.
                            v.bone[taken] = static_cast<u8>(b);
                        }
                        // Counts on past four so that the warning below can tell there were too
                        // many.
                        ++taken;
                    }
                    if (taken > 4) {
                        // Data the effect cannot carry: the first four stay.
                        Logger::Warning("ウェイトの関連付けは一頂点骨4つまで[%s:%d番目のポリゴン 割り当てられてる骨:%s)]",
                                        mesh.name.c_str(), static_cast<int>(n), named.c_str());
                    }
                    *out++ = v;
                }
            }
            part.vertexBuffer->Unlock();
        }
        TakeFirstMaterial(*mpData, mesh, &part);
    }
}

// Call before Draw in each frame. The order matters: the skeleton moves first, because the bone
// display and processor skinning read its matrices.
void Model::Update(const D3DXMATRIX* world)
{
    mInputWorld = *world;
    // Scales within 0.0001 of 1 count as 1 and skip the multiplication.
    if (std::fabs(mScale - 1.0f) <= 0.0001f) {
        mWorld = *world;
    } else {
        D3DXMATRIX scaling;
        MTX_Identity(&scaling);
        scaling._11 = scaling._22 = scaling._33 = mScale;
        MTX_Multiply(&mWorld, world, &scaling);
        // Row 3 is the translation. Taking it from the input keeps the scale from moving the
        // model: at scale 2, a model at x 10 stays at x 10.
        MTX_CopyRow(&mWorld, 3, world, 3);
    }
    if (mpSkelton) {
        mpSkelton->UpdateBone(nullptr);
    }
    if (mBoneDisplay) {
        DrawBones();
    }
    if (mSkinMode == SKIN_SOFTWARE) {
        SkinVertices();
    }
    // Here mWVP still holds the matrix of the last effect draw. The next DrawParts overwrites it
    // and hands this copy over as the previous one.
    mPrevWVP = mWVP;
}

void Model::SkinVertices()
{
    for (MeshPart& part : mParts) {
        // Hidden parts are not blended, so a part shown again needs an Update before its vertices
        // match the pose.
        if (!part.visible || !part.vertexBuffer || !part.skinnedBuffer) {
            continue;
        }
        void* from = nullptr;
        void* to = nullptr;
        if (FAILED(part.vertexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY))) {
            continue;
        }
        // The first buffer is already locked here, so it must be unlocked before the part is
        // skipped.
        if (FAILED(part.skinnedBuffer->Lock(0, 0, &to, 0))) {
            part.vertexBuffer->Unlock();
            continue;
        }
        const auto* in = static_cast<const StaticVertex*>(from);
        auto* out = static_cast<StaticVertex*>(to);
        for (u32 i = 0; i < part.vertexCount; ++i) {
            // Copies colour and texture coordinates, which skinning leaves alone, and leaves
            // unweighted vertices in the rest pose.
            out[i] = in[i];
            const MeshPart::SkinWeights& skin = part.skin[i];
            // Weights are packed from slot 0, so an empty first slot means there are none. Written
            // as a negated test, it also skips a weight that is not a number.
            if (!(skin.weight[0] > kWeightEpsilon)) {
                continue;
            }
            D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
            D3DXVECTOR3 normal(0.0f, 0.0f, 0.0f);
            const D3DXVECTOR3 p(in[i].x, in[i].y, in[i].z);
            const D3DXVECTOR3 n(in[i].nx, in[i].ny, in[i].nz);
            // Adds up what each bone would do alone, scaled by its weight: bones that move a point
            // to x 2 and x 6 with weights 0.75 and 0.25 put it at 1.5 + 1.5 = 3. The first empty
            // slot ends the loop.
            for (int k = 0; k < 4 && skin.weight[k] > kWeightEpsilon; ++k) {
                const D3DXMATRIX& m = mpSkelton->GetBone(skin.bone[k])->mSkin;
                D3DXVECTOR3 moved;
                VEC3_Transform(&moved, &m, &p);
                position += moved * skin.weight[k];
                VEC3_TransformNormal(&moved, &m, &n);
                normal += moved * skin.weight[k];
            }
            // A blend of unit normals comes out shorter than 1; two at right angles, half each,
            // give about 0.71.
            D3DXVec3Normalize(&normal, &normal);
            out[i].x = position.x;
            out[i].y = position.y;
            out[i].z = position.z;
            out[i].nx = normal.x;
            out[i].ny = normal.y;
            out[i].nz = normal.z;
        }
        part.skinnedBuffer->Unlock();
        part.vertexBuffer->Unlock();
    }
}

// Null for a name that has no entry yet; such a part is drawn without a texture.
IDirect3DTexture9* Model::GetTexture(const std::string& name) const
{
    const auto found = mTextures.find(name);
    return found == mTextures.end() ? nullptr : found->second;
}

// The constructor leaves the texture table empty, so this has to run once the textures are loaded.
// Names the resource manager does not know are skipped and keep any earlier entry.
void Model::ResolveTextures()
{
    using namespace IO::Resource;
    if (!ResourceManager::GetInstance()) {
        return;
    }
    for (const std::string& name : mpData->textureNames) {
        if (!ResourceManager::IsExist(name, TYPE_ANY)) {
            continue;
        }
        if (auto* resource = ResourceManager::GetResource<TextureResource>(name, TYPE_ANY)) {
            mTextures[name] = resource->GetTexture();
        }
    }
}

// Without a part it refreshes all the model's textures and ignores the second argument. Without a
// texture it returns the part to its first material.
void Model::SetNodeTexture(const char* part, const char* texture)
{
    if (!part) {
        ResolveTextures();
        return;
    }
    MeshPart* found = FindPart(part, nullptr);
    if (!found) {
        return;
    }
    if (!texture) {
        // The distance from the first part is the part's index, and so its mesh's index.
        const ModelData::Mesh& mesh = mpData->meshes[found - mParts.data()];
        TakeFirstMaterial(*mpData, mesh, found);
        return;
    }
    using namespace IO::Resource;
    if (ResourceManager::GetInstance() && ResourceManager::IsExist(texture, TYPE_ANY)) {
        if (auto* resource = ResourceManager::GetResource<TextureResource>(texture, TYPE_ANY)) {
            mTextures[texture] = resource->GetTexture();
        }
    }
    // Stored even when the resource was not found. GetTexture then gives null for it until the
    // table gets an entry of that name.
    found->textureName = texture;
}

void Model::SetNodeVisible(const char* part, bool visible)
{
    MeshPart* found = FindPart(part, nullptr);
    // An unknown part fails a check here, while the fog and UV setters just leave it alone.
    ORB_ASSERT_MSG(found, "指定のノードは存在しない");
    if (found) {
        found->visible = visible;
    }
}

bool Model::IsNodeVisible(const char* part)
{
    MeshPart* found = FindPart(part, nullptr);
    ORB_ASSERT_MSG(found, "指定のノードは存在しない");
    return found && found->visible;
}

// A null part applies the setting to all parts.
void Model::SetNodeFog(const char* part, bool fog)
{
    if (!part) {
        for (MeshPart& each : mParts) {
            each.fog = fog;
        }
        return;
    }
    if (MeshPart* found = FindPart(part, nullptr)) {
        found->fog = fog;
    }
}

bool Model::SetNodeUVScroll(const char* part, const f32 v[2])
{
    MeshPart* found = FindPart(part, nullptr);
    if (!found) {
        return false;
    }
    found->uvScroll[0] = v[0];
    found->uvScroll[1] = v[1];
    const D3DXVECTOR2 scroll(v[0], v[1]);
    // A scroll of zero in both directions turns the part's scrolling off.
    found->uvScrollOn = !VEC2_IsZero(&scroll);
    return true;
}

void Model::SetNodeUVTransform(const char* part, const f32 offset[2], const f32 scale[2])
{
    if (MeshPart* found = FindPart(part, nullptr)) {
        // Replaces the earlier values instead of adding to them. For a row vector (u, v, 0, 1) the
        // result is u * scale + offset: 0.5 with scale 2 and offset 0.25 gives 1.25.
        found->uvMatrix._11 = scale[0];
        found->uvMatrix._22 = scale[1];
        found->uvMatrix._41 = offset[0];
        found->uvMatrix._42 = offset[1];
    }
}

// Compares whole names and returns the first match, so a later part with the same name cannot be
// reached. index may be null.
Model::MeshPart* Model::FindPart(const char* name, u32* index)
{
    for (size_t i = 0; i < mParts.size(); ++i) {
        if (mParts[i].name == name) {
            if (index) {
                *index = static_cast<u32>(i);
            }
            return &mParts[i];
        }
    }
    return nullptr;
}

bool Model::HasBone(const char* name)
{
    return mpSkelton && mpSkelton->FindBone(name);
}

// Null without a skeleton, but identity for an unknown bone, after the failed check. The pointer
// leads into the skeleton, so what it shows changes as the bones move; copy the matrix to keep a
// pose.
const D3DXMATRIX* Model::GetBoneLocalMatrix(const char* name)
{
    static const D3DXMATRIX s_identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    if (!mpSkelton) {
        return nullptr;
    }
    const Skelton::Bone* bone = mpSkelton->FindBone(name);
    ORB_ASSERT_MSG(bone, "指定名のボーンは取得できません。");
    return bone ? &bone->mWorld : &s_identity;
}

// Takes the bone from model space into the world with mWorld, which includes the model's scale and
// dates from the last Update. Without a skeleton or the bone the result is identity.
D3DXMATRIX Model::GetBoneWorldMatrix(const char* name)
{
    D3DXMATRIX out;
    MTX_Identity(&out);
    if (!mpSkelton) {
        return out;
    }
    const Skelton::Bone* bone = mpSkelton->FindBone(name);
    ORB_ASSERT_MSG(bone, "指定名のボーンは取得できません。");
    if (bone) {
        MTX_Multiply(&out, &bone->mWorld, &mWorld);
    }
    return out;
}

void Model::SelectBone(const std::string& name)
{
    if (mpSkelton) {
        for (u32 i = 0; i < mpSkelton->GetBoneCount(); ++i) {
            if (mpSkelton->GetBone(static_cast<u8>(i))->mName == name) {
                mSelectedBone = static_cast<s32>(i);
                return;
            }
        }
    }
    // Reached only when no bone matched; the earlier selection stays.
    Logger::Warning("そんな骨ないよ[%s]", name.c_str());
}

void Model::SetEffect(const char* name)
{
    using namespace IO::Resource;
    // The name is recorded even if no such effect is loaded. In that case, and for a null name,
    // the current effect stays in use.
    mEffectName = name ? name : "";
    if (!name || !ResourceManager::GetInstance() || !ResourceManager::IsExist(name, TYPE_ANY)) {
        return;
    }
    if (auto* resource = ResourceManager::GetResource<ShaderResource>(name, TYPE_ANY)) {
        if (resource->GetEffect()) {
            mpEffect = resource->GetEffect();
        }
    }
}

// The visibility flag is tested only here; a direct call of DrawWithEffect draws a hidden model
// too.
void Model::Draw()
{
    if (!mVisible) {
        return;
    }
    if (!mpEffect) {
        DrawParts(nullptr, true);
        OXDX_SetTexture(0, nullptr);
        return;
    }
    DrawWithEffect(mpEffect);
}

void Model::DrawWithEffect(ID3DXEffect* effect)
{
    if (!effect) {
        return;
    }
    // Parts skinned on the processor use the static technique, as their vertices arrive already
    // blended in the static format.
    effect->SetTechnique(mSkinMode == SKIN_EFFECT ? "SkiningShader" : "StaticShader");
    static const char* const kLightNames[2][3] = {
        {"LightDirection", "LightDiffuseColor", "LightAmbientColor"},
        {"LightDirection2", "LightDiffuseColor2", "LightAmbientColor2"},
    };
    for (u32 index = 0; index < 2; ++index) {
        // A light not in use is skipped, so the effect keeps the values it was last given.
        if (const D3DLIGHT9* light = OXLIGHT_Get(index)) {
            effect->SetFloatArray(kLightNames[index][0], &light->Direction.x, 3);
            SetColour(effect, kLightNames[index][1], light->Diffuse);
            SetColour(effect, kLightNames[index][2], light->Ambient);
        }
    }
    if (const _OXCAM_T* camera = RendererCamera()) {
        D3DXVECTOR3 eye;
        OXCAM_GetDirection(&eye, camera);
        effect->SetFloatArray("EyeDirection", &eye.x, 3);
    }
    effect->SetFloat("HighlightParam", *Debug::GetHighlightParam());
    UINT passes = 0;
    if (SUCCEEDED(effect->Begin(&passes, 0))) {
        for (UINT pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            // Only the first pass sets the base states and the textures. DrawParts clears
            // MeshTexture when it ends, so later passes run without it.
            DrawParts(effect, pass == 0);
            effect->EndPass();
        }
        effect->End();
    }
    OXDX_SetTexture(0, nullptr);
}

void Model::DrawParts(ID3DXEffect* effect, bool firstPass)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!device) {
        return;
    }
    // Models are drawn with the opposite culling to the device's usual one, which is put back at
    // the end.
    OXDX_SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    if (firstPass) {
        OXDX_SetRenderState(D3DRS_ZENABLE, TRUE);
        OXDX_SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        OXDX_SetRenderState(D3DRS_FOGENABLE, FALSE);
        OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
        OXDX_SetBlendMode(OXDX_BLEND_HALF);
    }
    if (!effect) {
        // The fixed path sets only the world matrix and relies on the view and projection already
        // in the device.
        device->SetTransform(D3DTS_WORLD, &mInputWorld);
    } else {
        // Without a renderer the device's own view and projection stand in.
        D3DXMATRIX view;
        D3DXMATRIX projection;
        if (const _OXCAM_T* camera = RendererCamera()) {
            view = camera->view;
            projection = camera->projection;
        } else {
            device->GetTransform(D3DTS_VIEW, &view);
            device->GetTransform(D3DTS_PROJECTION, &projection);
        }
        effect->SetMatrix("MatrixW", &mInputWorld);
        // Matrices act on row vectors, so they apply from left to right: world, then view, then
        // projection.
        mWVP = mInputWorld * view * projection;
        effect->SetMatrix("MatrixWVP", &mWVP);
        effect->SetMatrix("PreMatrixWVP", &mPrevWVP);
    }
    for (size_t i = 0; i < mParts.size(); ++i) {
        MeshPart& part = mParts[i];
        if (!part.visible || !part.vertexBuffer) {
            continue;
        }
        // The palette is filled again for each part, because every mesh numbers its bones by its
        // own list.
        if (effect && mSkinMode == SKIN_EFFECT) {
            const ModelData::Mesh& mesh = mpData->meshes[i];
            const u32 count = static_cast<u32>(mesh.boneNames.size() < kPaletteSize ? mesh.boneNames.size()
                                                                                     : kPaletteSize);
            D3DXMATRIX scale;
            MTX_Identity(&scale);
            // All four diagonal entries are set, so the whole bone matrix is multiplied, its
            // translation row included. The scale has to enter here, as MatrixW and MatrixWVP come
            // from the unscaled input matrix.
            scale._11 = scale._22 = scale._33 = scale._44 = mScale;
            for (u32 b = 0; b < count; ++b) {
                const u8 bone = mpSkelton->GetBoneIndex(mesh.boneNames[b].c_str());
                MTX_Multiply(&mPalette[b], &scale, &mpSkelton->GetBone(bone)->mSkin);
            }
            effect->SetMatrixArray("MatrixOffset", mPalette, count);
        }
        if (effect) {
            SetFloats(effect, "MaterialAmbientColor", 0.5f, 0.5f, 0.5f, 1.0f);
            SetFloats(effect, "MaterialDiffuseColor", 0.2f, 0.2f, 0.2f, 0.2f);
            SetFloats(effect, "MaterialSpecularColor", 0.0f, 0.0f, 0.0f, 1.0f);
            effect->SetMatrix("MatrixUV", &part.uvMatrix);
            // These give x + depth * y = 1 at any depth, which stands for no fog.
            f32 fogCoord[2] = {1.0f, 0.0f};
            D3DXVECTOR4 fogColour(1.0f, 1.0f, 1.0f, 1.0f);
            if (part.fog) {
                const OXFOG_T* fog = OXFOG_Get();
                const f32 near = fog->near.getCurrent();
                const f32 far = fog->far.getCurrent();
                // A fog without depth would divide by zero: it stays off.
                if (far != near) {
                    // Makes the same sum run from 1 at near to 0 at far. With near 10 and far 110
                    // the pair is 1.1 and -0.01: depth 10 gives 1, depth 110 gives 0.
                    fogCoord[0] = far / (far - near);
                    fogCoord[1] = -1.0f / (far - near);
                    fogColour = fog->colour.getCurrent();
                }
            }
            effect->SetFloatArray("FogCoord", fogCoord, 2);
            effect->SetFloatArray("FogColor", &fogColour.x, 4);
        }
        OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, part.alphaBlend);
        OXDX_SetRenderState(D3DRS_ZWRITEENABLE, part.depthWrite);
        if (firstPass) {
            IDirect3DTexture9* texture = GetTexture(part.textureName);
            if (effect) {
                effect->SetTexture("MeshTexture", texture);
            } else {
                OXDX_SetTexture(0, texture);
            }
        }
        if (mSkinMode == SKIN_EFFECT) {
            // The bone weights mean something only to the effect, so without one the part is not
            // drawn.
            if (!effect) {
                continue;
            }
            // Values set between BeginPass and EndPass reach the device only through this call, so
            // it has to come after the part's last parameter and before the draw.
            effect->CommitChanges();
            OXDX_SetFVF(kSkinFvf);
            device->SetStreamSource(0, part.vertexBuffer, 0, sizeof(SkinVertex));
        } else {
            if (effect) {
                effect->CommitChanges();
            }
            OXDX_SetFVF(kStaticFvf);
            // Processor skinning draws the blended buffer; static parts have none and draw the
            // original.
            device->SetStreamSource(0, part.skinnedBuffer ? part.skinnedBuffer : part.vertexBuffer, 0,
                                    sizeof(StaticVertex));
        }
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, part.vertexCount / 3);
    }
    if (effect) {
        effect->SetTexture("MeshTexture", nullptr);
    }
    OXDX_SetTexture(0, nullptr);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void Model::DrawBones()
{
    if (!mpSkelton) {
        return;
    }
    const u32 count = mpSkelton->GetBoneCount();
    DebugFont::Print("骨の数 : %d", static_cast<int>(count));
    // Bone matrices are relative to the model, so each needs mWorld before it can be drawn in the
    // scene.
    const auto worldOf = [this](const Skelton::Bone* bone) {
        D3DXMATRIX world;
        MTX_Multiply(&world, &bone->mWorld, &mWorld);
        return world;
    };
    for (u32 i = 0; i < count; ++i) {
        const Skelton::Bone* bone = mpSkelton->GetBone(static_cast<u8>(i));
        const bool selected = static_cast<s32>(i) == mSelectedBone;
        const D3DXMATRIX world = worldOf(bone);
        const D3DXVECTOR3 at(world._41, world._42 + 0.001f, world._43);
        OXPRIM_Circle(0, FALSE, &at, 0.01f, selected ? 0xFFFF0000u : 0xFFFFFFFFu);
        // A root bone gets only its circle, with no line or axes.
        if (bone->mpParent) {
            const D3DXMATRIX parentWorld = worldOf(bone->mpParent);
            const D3DXVECTOR3 parentAt(parentWorld._41, parentWorld._42 + 0.001f, parentWorld._43);
            const u32 alpha = selected ? 0xFF000000u : 0x80000000u;
            // Runs from white at the bone to magenta at its parent. The upper byte is opacity:
            // full for the selected bone, about half for the others, as in 0x80FFFFFF and
            // 0x80FF00FF.
            OXPRIM_Line(0, FALSE, &at, &parentAt, alpha | 0xFFFFFFu, alpha | 0xFF00FFu);
            OXPRIM_Axis(0, FALSE, &world, 0.1f);
        }
        const _OXCAM_T* camera = RendererCamera();
        // Only the selected bone is labelled, and only with a camera, which is needed to find its
        // place on the screen. The text sits 8 pixels right of that point and 7 above it.
        if (selected && camera) {
            D3DXVECTOR3 screen;
            OXCAM_Project(&screen, &at, camera);
            DebugFont::SetPosition(static_cast<int>(screen.x) + 8, static_cast<int>(screen.y) - 7);
            DebugFont::PrintEx(DebugFont::FORMAT_SHADOW, 0xFFFFFFFFu, "%s", bone->mName.c_str());
            DebugFont::RestorePosition();
        }
    }
}

} // namespace Orb
