// D3DX meshes over the device's vertex and index buffers. The attributes
// stay in memory; for drawing, the faces are gathered by subset (keeping
// their order) into a second index buffer, so each subset is one draw
// whatever order the faces lie in.
#include "../d3d9/hooks.h"
#include "fvf.h"
#include "port/d3dxmesh.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// The caller passes either the vertex or the index buffer's flags, so one function serves both.
// Managed wins if both bits are set.
D3DPOOL PoolOf(DWORD options, DWORD managed, DWORD systemMemory)
{
    if (options & managed) {
        return D3DPOOL_MANAGED;
    }
    if (options & systemMemory) {
        return D3DPOOL_SYSTEMMEM;
    }
    return D3DPOOL_DEFAULT;
}

DWORD UsageOf(DWORD options, DWORD writeOnly, DWORD dynamic)
{
    DWORD usage = 0;
    if (options & writeOnly) {
        usage |= D3DUSAGE_WRITEONLY;
    }
    if (options & dynamic) {
        usage |= D3DUSAGE_DYNAMIC;
    }
    return usage;
}

// Copies the components both layouts have; a colour only the destination
// has is opaque white, anything else it alone has stays zero.
void CopyVertex(const d3dx::FvfLayout& from, const unsigned char* source, const d3dx::FvfLayout& to,
                unsigned char* destination)
{
    // The position is at offset 0 in both layouts. Going from three floats to four copies 12 bytes
    // and leaves the fourth alone.
    std::memcpy(destination, source, 4 * std::min(from.positionFloats, to.positionFloats));
    if (from.blendOffset >= 0 && to.blendOffset >= 0) {
        std::memcpy(destination + to.blendOffset, source + from.blendOffset,
                    4 * std::min(from.blendCount, to.blendCount));
    }
    // A negative offset means the layout lacks the component, so it is copied only when both sides
    // have it.
    const auto copyComponent = [&](int fromOffset, int toOffset, size_t bytes) {
        if (fromOffset >= 0 && toOffset >= 0) {
            std::memcpy(destination + toOffset, source + fromOffset, bytes);
        }
    };
    copyComponent(from.normalOffset, to.normalOffset, 12);
    copyComponent(from.psizeOffset, to.psizeOffset, 4);
    copyComponent(from.diffuseOffset, to.diffuseOffset, 4);
    copyComponent(from.specularOffset, to.specularOffset, 4);
    // Direct3D draws vertices without a diffuse colour as white, so the clone keeps the look of
    // its source.
    if (from.diffuseOffset < 0 && to.diffuseOffset >= 0) {
        const D3DCOLOR white = 0xFFFFFFFFu;
        std::memcpy(destination + to.diffuseOffset, &white, sizeof(white));
    }
    // Sets are matched by number, and their sizes may differ: from two floats to three, 8 bytes
    // are copied.
    for (UINT set = 0; set < std::min(from.texCount, to.texCount); ++set) {
        std::memcpy(destination + to.texOffset[set], source + from.texOffset[set],
                    4 * std::min(from.texFloats[set], to.texFloats[set]));
    }
}

// A mesh is made by Create, filled through the Lock and Unlock pairs and drawn by DrawSubset,
// which regroups the faces first if they may have changed. The index buffer and mAttributes keep
// the caller's face order; mSubsetIndices is a sorted copy used for drawing alone. Counts, options
// and vertex layout stay fixed for the mesh's life.
class Mesh final : public ID3DXMesh {
public:
    static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          Mesh** mesh);

    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override
    {
        // The count is kept in a local because mRefs is gone once the object deletes itself.
        const long refs = --mRefs;
        if (refs == 0) {
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return mFaces; }
    DWORD GetNumVertices() override { return mVertices; }
    DWORD GetFVF() override { return mFvf; }
    DWORD GetNumBytesPerVertex() override { return mLayout.size; }
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override;
    HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override;

private:
    Mesh(IDirect3DDevice9* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
         const d3dx::FvfLayout& layout);
    ~Mesh() override;

    bool Uses32BitIndices() const { return (mOptions & D3DXMESH_32BIT) != 0; }
    HRESULT GroupSubsets();

    // A run of faces with one attribute. firstFace counts faces in mSubsetIndices, not in the
    // caller's index buffer, and must be multiplied by 3 to give an index position.
    struct Subset {
        DWORD attribute;
        DWORD firstFace;
        DWORD faceCount;
    };

    // Starts at 1: the reference that Create hands to its caller.
    std::atomic<long> mRefs{1};
    IDirect3DDevice9* mDevice;
    DWORD mFaces;
    DWORD mVertices;
    DWORD mOptions;
    DWORD mFvf;
    // Decoded from mFvf; its size is the vertex stride.
    d3dx::FvfLayout mLayout;
    // Either buffer can still be null when Create fails halfway, which is why the destructor tests
    // them.
    IDirect3DVertexBuffer9* mVertexBuffer = nullptr;
    IDirect3DIndexBuffer9* mIndexBuffer = nullptr;
    // One entry per face, in the order of mIndexBuffer.
    std::vector<DWORD> mAttributes;
    // Each flag allows one lock at a time and makes an unlock without a lock an error.
    bool mVerticesLocked = false;
    bool mIndicesLocked = false;
    bool mAttributesLocked = false;
    // The faces gathered by subset, rebuilt after indices or attributes
    // were written.
    IDirect3DIndexBuffer9* mSubsetIndices = nullptr;
    // Sorted by attribute with no attribute twice, as the binary search in DrawSubset needs.
    std::vector<Subset> mSubsets;
    // True from the start, so the first draw builds the subsets.
    bool mSubsetsStale = true;
};

// Makes no buffers: Create does that afterwards, where a failure can be returned as an HRESULT.
Mesh::Mesh(IDirect3DDevice9* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
           const d3dx::FvfLayout& layout)
    : mDevice(device)
    , mFaces(numFaces)
    , mVertices(numVertices)
    , mOptions(options)
    , mFvf(fvf)
    , mLayout(layout)
    , mAttributes(numFaces, 0)
{
    mDevice->AddRef();
}

Mesh::~Mesh()
{
    // A binding keeps a buffer, and the buffer the device, alive: the
    // device lets go of the mesh's buffers with the mesh.
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    // Only stream 0 is looked at, since DrawSubset binds no other. GetStreamSource adds a
    // reference to what it returns, hence the Release below, whether or not the buffer is ours.
    if (SUCCEEDED(mDevice->GetStreamSource(0, &stream, &offset, &stride)) && stream) {
        if (stream == mVertexBuffer) {
            mDevice->SetStreamSource(0, nullptr, 0, 0);
        }
        stream->Release();
    }
    IDirect3DIndexBuffer9* indices = nullptr;
    if (SUCCEEDED(mDevice->GetIndices(&indices)) && indices) {
        // DrawSubset binds mSubsetIndices and not mIndexBuffer, so this is the one to compare.
        if (indices == mSubsetIndices) {
            mDevice->SetIndices(nullptr);
        }
        indices->Release();
    }
    if (mSubsetIndices) {
        mSubsetIndices->Release();
    }
    if (mIndexBuffer) {
        mIndexBuffer->Release();
    }
    if (mVertexBuffer) {
        mVertexBuffer->Release();
    }
    // The device goes last, as the calls above still need it.
    mDevice->Release();
}

HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                     Mesh** mesh)
{
    *mesh = nullptr;
    const d3dx::FvfLayout layout = d3dx::DecodeFvf(fvf);
    if (!device || numFaces == 0 || numVertices == 0 || !layout.valid) {
        return D3DERR_INVALIDCALL;
    }
    // With 16-bit indices, 65535 vertices are accepted and 65536 refused. Code that narrows
    // indices to WORD depends on this limit.
    if (!(options & D3DXMESH_32BIT) && numVertices > 0xFFFFu) {
        return D3DERR_INVALIDCALL;
    }
    // Sized in 64 bits, because 200 million vertices of 32 bytes come to 6.4 billion and would
    // wrap a 32-bit UINT into a small buffer.
    const unsigned long long vertexBytes = static_cast<unsigned long long>(numVertices) * layout.size;
    const unsigned long long indexBytes =
        static_cast<unsigned long long>(numFaces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2);
    if (vertexBytes > 0x7FFFFFFFull || indexBytes > 0x7FFFFFFFull) {
        return E_OUTOFMEMORY;
    }
    Mesh* made = new Mesh(device, numFaces, numVertices, options, fvf, layout);
    HRESULT result = device->CreateVertexBuffer(
        static_cast<UINT>(vertexBytes), UsageOf(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC), fvf,
        PoolOf(options, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM), &made->mVertexBuffer, nullptr);
    if (SUCCEEDED(result)) {
        result = device->CreateIndexBuffer(
            static_cast<UINT>(indexBytes), UsageOf(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC),
            made->Uses32BitIndices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
            PoolOf(options, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM), &made->mIndexBuffer, nullptr);
    }
    // made still has its single reference, so Release deletes it, and the destructor frees
    // whichever buffer was created.
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *mesh = made;
    return D3D_OK;
}

// Builds mSubsetIndices and mSubsets from the index buffer and the attributes. Any failure returns
// with mSubsetsStale still set, so the next draw tries again.
HRESULT Mesh::GroupSubsets()
{
    // A caller holding either lock may still be writing, so the grouping would be taken from
    // half-finished data.
    if (mIndicesLocked || mAttributesLocked) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<DWORD> order(mFaces);
    for (DWORD face = 0; face < mFaces; ++face) {
        order[face] = face;
    }
    // Sorts face numbers, not faces. Attributes 1, 0, 1, 0 give the order 1, 3, 0, 2, and so the
    // subsets {0, 0, 2} and {1, 2, 2}. A plain sort could reorder faces within a subset, which
    // shows when they are blended.
    std::stable_sort(order.begin(), order.end(),
                     [this](DWORD a, DWORD b) { return mAttributes[a] < mAttributes[b]; });

    // Made once and reused: the face count and index format do not change, so the size still fits
    // after each regrouping.
    if (!mSubsetIndices) {
        D3DINDEXBUFFER_DESC desc{};
        mIndexBuffer->GetDesc(&desc);
        const HRESULT made =
            mDevice->CreateIndexBuffer(desc.Size, D3DUSAGE_WRITEONLY, desc.Format, desc.Pool, &mSubsetIndices, nullptr);
        if (FAILED(made)) {
            return made;
        }
    }
    void* from = nullptr;
    void* to = nullptr;
    if (FAILED(mIndexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY))) {
        return D3DERR_INVALIDCALL;
    }
    if (FAILED(mSubsetIndices->Lock(0, 0, &to, 0))) {
        mIndexBuffer->Unlock();
        return D3DERR_INVALIDCALL;
    }
    // Three indices of four or two bytes.
    const size_t faceBytes = Uses32BitIndices() ? 12 : 6;
    mSubsets.clear();
    DWORD slot = 0;
    DWORD dropped = 0;
    for (const DWORD face : order) {
        const unsigned char* corners = static_cast<const unsigned char*>(from) + face * faceBytes;
        // The device reads vertices by index from memory: a face naming a
        // vertex the mesh does not have is left out rather than read past
        // the buffer.
        bool inside = true;
        for (int corner = 0; corner < 3; ++corner) {
            DWORD index = 0;
            if (Uses32BitIndices()) {
                std::memcpy(&index, corners + 4 * corner, 4);
            } else {
                WORD index16 = 0;
                std::memcpy(&index16, corners + 2 * corner, 2);
                index = index16;
            }
            inside = inside && index < mVertices;
        }
        if (!inside) {
            // slot does not move for a dropped face, so the kept ones lie without gaps and every
            // subset stays one unbroken range.
            ++dropped;
            continue;
        }
        std::memcpy(static_cast<unsigned char*>(to) + slot * faceBytes, corners, faceBytes);
        // Sorting put equal attributes side by side, so a change of attribute starts a new subset.
        // One whose faces are all dropped gets no entry.
        if (mSubsets.empty() || mSubsets.back().attribute != mAttributes[face]) {
            mSubsets.push_back(Subset{mAttributes[face], slot, 0});
        }
        ++mSubsets.back().faceCount;
        ++slot;
    }
    mSubsetIndices->Unlock();
    mIndexBuffer->Unlock();
    mSubsetsStale = false;
    // Reported once per regrouping, not with every draw.
    if (dropped > 0) {
        lvd3d::Message("ID3DXMesh::DrawSubset: %u of %u faces name vertices beyond the mesh's %u and are not drawn",
                       dropped, mFaces, mVertices);
    }
    return D3D_OK;
}

HRESULT Mesh::DrawSubset(DWORD attribId)
{
    // Regrouping waits until a draw needs it, so several edits in a row cost one sort. While a
    // writing lock on indices or attributes is open, this fails and nothing is drawn.
    if (mSubsetsStale) {
        const HRESULT grouped = GroupSubsets();
        if (FAILED(grouped)) {
            return grouped;
        }
    }
    const auto subset = std::lower_bound(mSubsets.begin(), mSubsets.end(), attribId,
                                         [](const Subset& s, DWORD id) { return s.attribute < id; });
    // An attribute without faces is no error: callers may loop over all their materials.
    if (subset == mSubsets.end() || subset->attribute != attribId) {
        return D3D_OK;
    }
    // These bindings stay on the device after the draw; the destructor undoes those that hold the
    // mesh's buffers.
    mDevice->SetFVF(mFvf);
    mDevice->SetStreamSource(0, mVertexBuffer, 0, mLayout.size);
    mDevice->SetIndices(mSubsetIndices);
    return mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mVertices, subset->firstFace * 3,
                                         subset->faceCount);
}

// Makes a separate mesh, perhaps with another vertex layout, index width, pool or device, and
// copies vertices, indices and attributes into it.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone)
{
    if (!clone) {
        return D3DERR_INVALIDCALL;
    }
    *clone = nullptr;
    // The copy locks the source's buffers itself, so none may be held by the caller.
    if (mVerticesLocked || mIndicesLocked || mAttributesLocked) {
        return D3DERR_INVALIDCALL;
    }
    Mesh* copy = nullptr;
    const HRESULT made = Create(mFaces, mVertices, options, fvf, device, &copy);
    if (FAILED(made)) {
        return made;
    }
    void* from = nullptr;
    void* to = nullptr;
    if (FAILED(mVertexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY))) {
        copy->Release();
        return D3DERR_INVALIDCALL;
    }
    copy->mVertexBuffer->Lock(0, 0, &to, 0);
    for (DWORD vertex = 0; vertex < mVertices; ++vertex) {
        CopyVertex(mLayout, static_cast<const unsigned char*>(from) + vertex * mLayout.size, copy->mLayout,
                   static_cast<unsigned char*>(to) + vertex * copy->mLayout.size);
    }
    copy->mVertexBuffer->Unlock();
    mVertexBuffer->Unlock();

    mIndexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY);
    copy->mIndexBuffer->Lock(0, 0, &to, 0);
    const DWORD indexCount = mFaces * 3;
    for (DWORD i = 0; i < indexCount; ++i) {
        // Goes through a DWORD so that either width can be turned into the other. Create has
        // refused a 16-bit clone of more than 65535 vertices, so an index below mVertices fits a
        // WORD.
        const DWORD index = Uses32BitIndices() ? static_cast<const DWORD*>(from)[i]
                                               : static_cast<const WORD*>(from)[i];
        if (copy->Uses32BitIndices()) {
            static_cast<DWORD*>(to)[i] = index;
        } else {
            static_cast<WORD*>(to)[i] = static_cast<WORD>(index);
        }
    }
    copy->mIndexBuffer->Unlock();
    mIndexBuffer->Unlock();
    // The subsets are not copied: the clone begins stale and gathers its own on its first draw.
    copy->mAttributes = mAttributes;
    *clone = copy;
    return D3D_OK;
}

// Leaves the subsets alone, since grouping depends on indices, attributes and the vertex count but
// not on vertex contents.
HRESULT Mesh::LockVertexBuffer(DWORD flags, LPVOID* data)
{
    if (!data || mVerticesLocked) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT locked = mVertexBuffer->Lock(0, 0, data, flags);
    // Set only on success, so a failed lock can be tried again and needs no unlock.
    mVerticesLocked = SUCCEEDED(locked);
    return locked;
}

HRESULT Mesh::UnlockVertexBuffer()
{
    if (!mVerticesLocked) {
        return D3DERR_INVALIDCALL;
    }
    mVerticesLocked = false;
    return mVertexBuffer->Unlock();
}

HRESULT Mesh::LockIndexBuffer(DWORD flags, LPVOID* data)
{
    if (!data || mIndicesLocked) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT locked = mIndexBuffer->Lock(0, 0, data, flags);
    mIndicesLocked = SUCCEEDED(locked);
    // Marked when the lock is taken. GroupSubsets refuses to run until the unlock, so it still
    // sees the finished indices.
    if (mIndicesLocked && !(flags & D3DLOCK_READONLY)) {
        mSubsetsStale = true;
    }
    return locked;
}

HRESULT Mesh::UnlockIndexBuffer()
{
    if (!mIndicesLocked) {
        return D3DERR_INVALIDCALL;
    }
    mIndicesLocked = false;
    return mIndexBuffer->Unlock();
}

HRESULT Mesh::LockAttributeBuffer(DWORD flags, DWORD** data)
{
    if (!data || mAttributesLocked) {
        return D3DERR_INVALIDCALL;
    }
    // No device buffer is involved: the caller writes straight into the vector, which keeps its
    // size and so its address while the mesh is in use.
    mAttributesLocked = true;
    if (!(flags & D3DLOCK_READONLY)) {
        mSubsetsStale = true;
    }
    *data = mAttributes.data();
    return D3D_OK;
}

HRESULT Mesh::UnlockAttributeBuffer()
{
    if (!mAttributesLocked) {
        return D3DERR_INVALIDCALL;
    }
    mAttributesLocked = false;
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          LPD3DXMESH* mesh)
{
    if (!mesh) {
        return D3DERR_INVALIDCALL;
    }
    // Create clears made before its checks, so *mesh becomes null on failure.
    Mesh* made = nullptr;
    const HRESULT result = Mesh::Create(numFaces, numVertices, options, fvf, device, &made);
    *mesh = made;
    return result;
}
