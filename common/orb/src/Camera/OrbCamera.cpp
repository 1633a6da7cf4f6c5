#include "Camera/OrbCamera.h"

#include <cstddef>
#include <cstring>

namespace {

// The listener is often a record of another type that only shares the
// leading fields, so its fields are read as bytes, never through a typed
// _OXCAM_T access.
template <class T>
T ReadField(const _OXCAM_T* cam, std::size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(cam) + offset, sizeof(T));
    return value;
}

} // namespace

void OXCAM_GetPosition(D3DXVECTOR3* out, const _OXCAM_T* cam)
{
    *out = ReadField<D3DXVECTOR3>(cam, offsetof(_OXCAM_T, position));
}

void OXCAM_Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const _OXCAM_T* cam)
{
    const D3DVIEWPORT9 viewport = ReadField<D3DVIEWPORT9>(cam, offsetof(_OXCAM_T, viewport));
    const D3DXMATRIX projection = ReadField<D3DXMATRIX>(cam, offsetof(_OXCAM_T, projection));
    const D3DXMATRIX view = ReadField<D3DXMATRIX>(cam, offsetof(_OXCAM_T, view));
    D3DXVec3Project(out, v, &viewport, &projection, &view, nullptr);
}
