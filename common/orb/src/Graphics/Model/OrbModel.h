// A drawable model: parsed model data turned into mesh parts with vertex
// buffers of their own, a skeleton when the data has more than one bone,
// drawn with a compiled effect or with fixed-function state.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "port/d3d9.h"
#include "port/d3dxmath.h"

#include <string>

struct ID3DXEffect;

namespace Orb {

struct ModelData;
class Skelton;

class Model {
public:
    enum SKIN_MODE : u32 {
        SKIN_STATIC = 0,   // no skeleton
        SKIN_SOFTWARE = 1, // skeleton, no effect: skinned on the processor
        SKIN_EFFECT = 2,   // skeleton and effect: skinned by the effect
    };

    struct MeshPart {
        bool visible = true;
        // Three per triangle.
        u32 vertexCount = 0;
        IDirect3DVertexBuffer9* vertexBuffer = nullptr;
        // Processor skinning: the blended vertices, drawn in place of the
        // vertex buffer, which keeps the rest pose.
        IDirect3DVertexBuffer9* skinnedBuffer = nullptr;
        D3DXMATRIX uvMatrix;
        f32 uvScroll[2] = {0.0f, 0.0f};
        bool uvScrollOn = false;
        bool fog = false;
        bool alphaBlend = false;
        bool depthWrite = true;
        std::string name;
        std::string textureName;
        // Into the data's materials; -1 for none.
        s32 materialIndex = -1;
        // Processor skinning: per vertex up to four skeleton bones and
        // their weights (0 for unused slots).
        struct SkinWeights {
            u8 bone[4];
            f32 weight[4];
        };
        stl::sys::vector<SkinWeights, Memory::AREA_TYPE_SYS> skin;
    };

    // The data must outlive the model; the effect is not owned.
    Model(const ModelData* data, ID3DXEffect* effect);
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void Update(const D3DXMATRIX* world);
    void Draw();
    // All passes of the caller's effect.
    void DrawWithEffect(ID3DXEffect* effect);

    void SetEffect(const char* name);
    void ResolveTextures();
    // part null: ResolveTextures. texture null: the part's first
    // material's texture again.
    void SetNodeTexture(const char* part, const char* texture);
    void SetNodeVisible(const char* part, bool visible);
    bool IsNodeVisible(const char* part);
    // part null: every part.
    void SetNodeFog(const char* part, bool fog);
    bool SetNodeUVScroll(const char* part, const f32 v[2]);
    void SetNodeUVTransform(const char* part, const f32 offset[2], const f32 scale[2]);
    MeshPart* FindPart(const char* name, u32* index);

    bool HasBone(const char* name);
    const D3DXMATRIX* GetBoneLocalMatrix(const char* name);
    D3DXMATRIX GetBoneWorldMatrix(const char* name);
    void SetBoneDisplay(bool display) { mBoneDisplay = display; }
    void SelectBone(const std::string& name);

    // The scale the world matrix gets at each update (1.0 at first).
    void SetScale(f32 scale) { mScale = scale; }
    f32 GetScale() const { return mScale; }
    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    SKIN_MODE GetSkinMode() const { return mSkinMode; }
    // Null when the data has at most one bone. Bones changed through it
    // take effect at the next update.
    Skelton* GetSkelton() { return mpSkelton; }
    u32 GetPartCount() const { return static_cast<u32>(mParts.size()); }
    MeshPart* GetPart(u32 index) { return index < mParts.size() ? &mParts[index] : nullptr; }
    const D3DXMATRIX& GetWorldMatrix() const { return mWorld; }
    IDirect3DTexture9* GetTexture(const std::string& name) const;

private:
    void createStaticMesh();
    void createSoftSkinMesh();
    void createSkinMesh();
    void SkinVertices();
    void DrawParts(ID3DXEffect* effect, bool firstPass);
    void DrawBones();
    void ReleaseBuffers();

    stl::sys::vector<MeshPart, Memory::AREA_TYPE_SYS> mParts;
    Skelton* mpSkelton = nullptr;
    const ModelData* mpData;
    stl::sys::map<std::string, IDirect3DTexture9*> mTextures;
    ID3DXEffect* mpEffect;
    std::string mEffectName;
    D3DXMATRIX mInputWorld;
    D3DXMATRIX mWVP;
    D3DXMATRIX mPrevWVP;
    D3DXMATRIX mWorld;
    D3DXMATRIX mPalette[64];
    f32 mScale = 1.0f;
    SKIN_MODE mSkinMode = SKIN_STATIC;
    bool mVisible = true;
    bool mBoneDisplay = false;
    s32 mSelectedBone = 0;
};

} // namespace Orb
